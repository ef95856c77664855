// The serial port looked at before C-Kermit takes it, so that each reason it cannot be used is
// told in plain words: not there, no serial port, the permission it lacks and whose it is, the
// folder on its path that is closed, the program that holds it.
#pragma once

#include <string>

#include "calculator-link/link_outcome.h"

namespace calculator_link {

// What this side found of the port.
struct PortFacts {
  std::string port;           // as the user named it
  int openError = 0;          // errno of opening it for reading and writing, 0 when it opened
  bool isTerminal = true;     // it opened, and is a terminal
  std::string closedFolder;   // a folder of its path this user may not enter ("" for none)
  std::string owner;          // the port's (or the closed folder's) owner, by name
  std::string group;          // and its group
  unsigned mode = 0;          // and its permission bits (0660)
  bool inGroup = false;       // this session has that group
  bool groupListed = false;   // this user is listed in that group, though not in this session
  PortHolder holder;          // a program that holds the port, if one is known
};

// Opens the port once and, when it cannot be used, finds out why.
PortFacts examinePort(const std::string& port);

// The program that holds the port by its lock file (C-Kermit's, minicom's, cu's), or, when
// `openedBy` is true, any other process that has it open; none when there is none.
PortHolder portHolder(const std::string& port, bool openedBy);

// Removes the port's lock file when it names `pid`: a C-Kermit killed before it could remove it.
void removeLockOf(const std::string& port, int pid);

// Why the port cannot be used, in words, with the exit code; kExitDone when it can.
Outcome portOutcome(const PortFacts& facts);

}  // namespace calculator_link
