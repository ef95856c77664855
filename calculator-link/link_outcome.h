// The outcome of a run, its exit code and its words, worked out from what C-Kermit reported of
// it and nothing else.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "calculator-link/link_command.h"

namespace calculator_link {

// One file of the run, as the outcome tells of it.
struct FileReport {
  std::string shown;      // send: the file as given; get: the variable
  std::string variable;   // the calculator's name
  std::string finalPath;  // get: the file it becomes
  long long size = 0;     // send: its bytes
  bool done = false;      // it went across (get: and is kept under its final name)
};

// What the packet log showed of a transfer that failed.
struct TransferView {
  bool answered = false;      // a packet came from the calculator that C-Kermit took
  long long garbled = 0;      // packets that came garbled
  std::string farEndError;    // the text of the calculator's error packet
  bool refused = false;       // it refused the file (its answer to the file's attributes)
  std::string refusal;        // the reason it gave with that, if any
  bool cancelled = false;     // it cancelled the file (an ACK with X or Z)
  int filesOffered = 0;       // get: the files it sent for the one asked for
  long long dataPackets = 0;  // the file's data packets so far
  long long bytes = 0;        // their bytes
};

// A program that holds the serial port, as its lock file or its open files show it.
struct PortHolder {
  std::string who;        // "minicom (pid 812)", "" for none known
  bool ending = false;    // it has ended, and the system has not yet taken it away
  std::string staleLock;  // else: a lock file a program that ended left, which is not ours to
                          // remove ("/var/lock/LCK..ttyUSB0"), "" for none
};

// The words for a port that is in use.
std::string portInUse(const std::string& port, const PortHolder& holder);

// The first failure of the run, as it was reported.
struct RunFailure {
  enum class Kind {
    None,      // nothing failed
    Line,      // C-Kermit could not use the port
    Keep,      // get: a whole file could not be kept under its name
    Report,    // the line that tells of a file could not be written
    Transfer,  // a transfer failed, or went across not as asked
  } kind = Kind::None;
  size_t file = 0;        // Keep, Report, Transfer: which file
  std::string reason;     // Line, Transfer: C-Kermit's reason (else its last line of its own)
  int error = 0;          // Keep, Report: the errno
  PortHolder holder;      // Line: the program that holds the port, if one is known
  bool saidDone = false;  // Transfer: C-Kermit called it a success
  TransferView transfer;  // Transfer: what the packet log showed
};

// Everything the outcome depends on.
struct RunReport {
  Verb verb = Verb::Send;          // send or get
  std::string port;                // the serial port
  int speed = 9600;                // its bps
  std::vector<FileReport> files;   // in the order they go
  int spawnError = 0;              // errno of a C-Kermit that could not be started
  std::string childFailure;        // a system call of the run that failed, in words
  int endingSignal = 0;            // a signal that stopped the run
  RunFailure failure;              // the first failure
  std::string lastOutput;          // C-Kermit's last line of its own
};

struct Outcome {
  int exitCode = 0;   // kExitDone when every file went across
  std::string words;  // what went wrong, in plain words ("" when nothing did)
};

Outcome outcomeOf(const RunReport& report);

// The words of a failed transfer, and whether it failed: a transfer C-Kermit called a success
// fails when the calculator refused the file, sent more than one file, or took none of its bytes.
bool transferFailed(Verb verb, const FileReport& file, const TransferView& view);

}  // namespace calculator_link
