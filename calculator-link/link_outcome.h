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
  bool done = false;      // it went across (get: and is kept under its final name)
};

// The failure that ended the run, as it was reported.
struct RunFailure {
  enum class Kind {
    None,      // nothing failed
    Line,      // C-Kermit could not use the port
    Keep,      // get: a whole file could not be kept under its name
    Transfer,  // a transfer failed
  } kind = Kind::None;
  size_t file = 0;            // Keep, Transfer: which file
  std::string reason;         // Line, Transfer: C-Kermit's reason (else its last line of its own)
  int error = 0;              // Keep: the errno of the rename
  bool answered = false;      // Transfer: a packet had come from the calculator
  long long dataPackets = 0;  // Transfer: the file's data packets so far
  long long bytes = 0;        // Transfer: their bytes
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
  RunFailure failure;              // the last failure C-Kermit or the keeping of a file reported
  std::string lastOutput;          // C-Kermit's last line of its own
};

struct Outcome {
  int exitCode = 0;   // kExitDone when every file went across
  std::string words;  // what went wrong, in plain words ("" when nothing did)
};

Outcome outcomeOf(const RunReport& report);

}  // namespace calculator_link
