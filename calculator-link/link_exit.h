// hp48link's exit codes, one for each failure a user meets.
#pragma once

namespace calculator_link {

constexpr int kExitDone = 0;            // every file went across
constexpr int kExitBrokeOff = 1;        // a transfer broke off, or the calculator refused it
constexpr int kExitUsage = 2;           // a bad command line, or a name the calculator refuses
constexpr int kExitNoPort = 3;          // the port does not exist or cannot be opened
constexpr int kExitPermission = 4;      // the port may not be opened (the dialout group)
constexpr int kExitNoAnswer = 5;        // the calculator does not answer
constexpr int kExitFileExists = 6;      // get: a file of that name is there (without --force)
constexpr int kExitNoKermit = 7;        // C-Kermit is not installed
constexpr int kExitLocalFile = 8;       // a file or folder on this side cannot be read or written
constexpr int kExitNoPrinter = 9;       // --print: qaxprint cannot be started; print --once: the
                                        // printer did not take the printout

}  // namespace calculator_link
