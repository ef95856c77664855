// C-Kermit run as a child process: its script on a pipe, its result lines and packet log read
// back as they come, the files it sends handed over open. A signal that would end this program
// ends the child first. The only code that starts a process.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace calculator_link {

// The descriptors the child finds: the script to read, the status channel and the packet log to
// write, and from kFirstFileFd on the files it sends, in their order.
constexpr int kScriptFd = 3;
constexpr int kStatusFd = 4;
constexpr int kPacketLogFd = 5;
constexpr int kFirstFileFd = 6;

struct ChildRun {
  std::string program = "kermit";  // looked up on PATH
  std::string workingDir;          // the child's current folder ("" for ours)
  std::string script;              // what the child reads on kScriptFd
  std::vector<int> files;          // open files, the child's kFirstFileFd and on
};

struct ChildEvents {
  std::function<void(std::string_view)> statusLine;  // a line on the status channel
  std::function<void(std::string_view)> packetLine;  // a line of the packet log
  std::function<void(std::string_view)> outputLine;  // a line C-Kermit wrote on its own
};

struct ChildResult {
  int spawnError = 0;    // errno of a child that could not be started (ENOENT: not installed)
  int exitCode = -1;     // the child's exit code, or 128 + the signal that ended it
  int endingSignal = 0;  // a signal that came to this program and ended the child
};

// Starts the child, reports its lines until it ends, and waits for it. After an ending signal the
// signals stay blocked, for the caller's clean-up before it ends.
ChildResult runKermit(const ChildRun& run, const ChildEvents& events);

}  // namespace calculator_link
