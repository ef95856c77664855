// The child process with the shell as the child: its script, its channels, the files handed to
// it, its folder and its exit code; a program that is not there; an ending signal that ends the
// child first, and one that ignores it.
#include "calculator-link/child_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/test_files.h"

namespace calculator_link {
namespace {

namespace fs = std::filesystem;

// The shell, its script given as the child's script; what it writes, line by line.
struct ShellRun {
  ChildRun run;
  std::vector<std::string> channel0, channel1, output;

  explicit ShellRun(const std::string& script) {
    run.program = "sh";
    run.arguments = {scriptPath()};
    run.script = script;
    run.channels = {[this](std::string_view l) { channel0.emplace_back(l); },
                    [this](std::string_view l) { channel1.emplace_back(l); }};
    run.output = [this](std::string_view l) { output.emplace_back(l); };
  }
};

TEST(ChildProcess, WhatTheChildIsGivenAndWhatItSays) {
  support::TempDir dir("child_process_test");
  support::writeFile(dir.path() / "first", "one\n");
  support::writeFile(dir.path() / "second", "two");
  std::vector<int> files;
  for (const char* name : {"first", "second"})
    files.push_back(open((dir.path() / name).c_str(), O_RDONLY | O_CLOEXEC));
  ShellRun shell("");
  shell.run.files = files;
  shell.run.workingDir = dir.path().string();
  const std::string c0 = channelPath(0), c1 = channelPath(1);
  shell.run.script = "echo begun >" + c0 + "\n" +
                     "cat " + filePath(shell.run, 0) + " " + filePath(shell.run, 1) + " >" + c1 +
                     "\n" + "pwd >" + c0 + "\n" + "echo said; echo and this >&2\n" +
                     "printf 'no line end' >" + c0 + "\n" + "read x && echo read $x\n" +
                     "exit 3\n";
  const ChildResult result = runChild(shell.run);
  for (int fd : files) close(fd);
  EXPECT_EQ(result.spawnError, 0);
  EXPECT_EQ(result.failure, "");
  EXPECT_EQ(result.endingSignal, 0);
  EXPECT_EQ(result.exitCode, 3);
  EXPECT_EQ(shell.channel0, (std::vector<std::string>{"begun", dir.path().string(),
                                                      "no line end"}));
  EXPECT_EQ(shell.channel1, (std::vector<std::string>{"one", "two"}));
  // Its standard input is empty: it reads no keyboard.
  EXPECT_EQ(shell.output, (std::vector<std::string>{"said", "and this"}));
}

TEST(ChildProcess, AProgramThatIsNotThere) {
  ShellRun shell("");
  shell.run.program = "no-such-program-of-hp48tools";
  const ChildResult result = runChild(shell.run);
  EXPECT_EQ(result.spawnError, ENOENT);
  EXPECT_TRUE(shell.output.empty());
}

// A signal that comes while the child runs ends the child, and stays blocked for the caller's
// clean-up. Columns: the child's script, the exit code that ends it.
TEST(ChildProcess, AnEndingSignalEndsTheChildFirst) {
  struct Case {
    const char* script;
    int exitCode;
  };
  const Case cases[] = {
      {"echo $$ >CHANNEL\nexec sleep 60\n", 128 + SIGTERM},
      // A child deaf to SIGTERM is killed after its grace, though its own child keeps its pipes.
      {"trap '' TERM\nsleep 60 &\necho $$ >CHANNEL\nwait\n", 128 + SIGKILL},
  };
  for (const Case& c : cases) {
    std::string script = c.script;
    script.replace(script.find("CHANNEL"), 7, channelPath(0));
    ShellRun shell(script);
    pid_t child = -1;
    shell.run.channels[0] = [&child](std::string_view pid) {
      child = std::stoi(std::string(pid));
      kill(getpid(), SIGTERM);
    };
    const ChildResult result = runChild(shell.run);
    EXPECT_EQ(result.endingSignal, SIGTERM);
    EXPECT_EQ(result.exitCode, c.exitCode) << script;
    sigset_t blocked;
    ASSERT_EQ(sigprocmask(SIG_BLOCK, nullptr, &blocked), 0);
    EXPECT_TRUE(sigismember(&blocked, SIGTERM));
    sigset_t term;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    ASSERT_EQ(sigprocmask(SIG_UNBLOCK, &term, nullptr), 0);
    ASSERT_GT(child, 0);
    kill(-child, SIGKILL);  // what is left of its process group
  }
}

}  // namespace
}  // namespace calculator_link
