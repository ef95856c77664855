// A child process run to its end: a script to read, channels to write lines on and open files,
// each on a descriptor of its own; a pseudo-terminal of its own as its console, whose lines are
// read back as they come and on which keys are typed to interrupt it; a signal that would end
// this program interrupts the child first. The child never outlives this program: it dies with
// it, however it ends. The only code that starts a process.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace calculator_link {

using LineHandler = std::function<void(std::string_view)>;

struct ChildRun {
  std::string program;                 // looked up on PATH
  std::vector<std::string> arguments;  // after the program's name
  std::string workingDir;              // the child's current folder ("" for ours)
  std::string script;                  // what the child reads at scriptPath()
  std::vector<LineHandler> channels;   // where the lines it writes at channelPath(i) go
  std::vector<int> files;              // open files, found at filePath(run, i)
  LineHandler output;                  // the lines it writes on its console
  // Typed on its console to interrupt it (C-Kermit's "E": cancel the transfer and tell the far
  // end); a child that has not ended `interruptGraceMs` later is killed.
  std::string interruptKeys;
  int interruptGraceMs = 5000;
  // Asked after every line and every quarter of a second: true when the child is to be
  // interrupted (once), as a signal would, but for a reason of the caller's own.
  std::function<bool()> interruptWanted;
  // Asked while an interrupt is due: true when the child may take the keys now (C-Kermit: not
  // while its error packet would follow a packet the far end has not answered yet). They are
  // typed `interruptWaitMs` after it fell due in any case.
  std::function<bool()> interruptReady;
  int interruptWaitMs = 3000;
};

// Where the child finds what it is given, as names it can open: the script on descriptor 3, the
// channels after it, the files after them ("/dev/fd/3", "/dev/fd/4", ...).
std::string scriptPath();
std::string channelPath(size_t channel);
std::string filePath(const ChildRun& run, size_t file);

struct ChildResult {
  int spawnError = 0;    // errno of a child that could not be started (ENOENT: no such program)
  std::string failure;   // a system call of the run's own that failed, in words ("" for none)
  int exitCode = -1;     // the child's exit code, or 128 + the signal that ended it
  int endingSignal = 0;  // a signal that came to this program and interrupted the child
  bool interrupted = false;  // the child was interrupted, for a signal or for the caller
  int pid = -1;              // the child's pid, once it ran
};

// Starts the child, reports its lines until it ends, and waits for it. After an ending signal the
// signals stay blocked, for the caller's clean-up before it ends.
ChildResult runChild(const ChildRun& run);

}  // namespace calculator_link
