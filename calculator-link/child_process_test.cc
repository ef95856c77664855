// The child process with the shell as the child: its script, its channels, the files handed to
// it, its folder, its console and its exit code; a program that is not there; an interrupt typed
// on its console for an ending signal or for the caller, a child deaf to it, and a child that
// does not outlive the program that ran it.
#include "calculator-link/child_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/test_files.h"

namespace calculator_link {
namespace {

namespace fs = std::filesystem;

// The shell, its script given as the child's script; what it writes, line by line.
struct ShellRun {
  ChildRun run;
  std::vector<std::string> channel0, channel1, output;

  explicit ShellRun(std::string script) {
    run.program = "sh";
    run.arguments = {scriptPath()};
    // CHANNEL0 and CHANNEL1 stand for the channels' names.
    for (const auto& [mark, path] : {std::pair{"CHANNEL0", channelPath(0)},
                                     std::pair{"CHANNEL1", channelPath(1)}})
      for (size_t at; (at = script.find(mark)) != std::string::npos;)
        script.replace(at, std::strlen(mark), path);
    run.script = script;
    run.channels = {[this](std::string_view l) { channel0.emplace_back(l); },
                    [this](std::string_view l) { channel1.emplace_back(l); }};
    run.output = [this](std::string_view l) { output.emplace_back(l); };
    run.interruptKeys = "E";
  }
};

// Whether the process is gone (a zombie counts as gone: it runs no more).
bool gone(pid_t pid) {
  std::string stat = support::readFile("/proc/" + std::to_string(pid) + "/stat");
  return stat.empty() || stat.find(") Z ") != std::string::npos;
}

bool eventuallyGone(pid_t pid) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!gone(pid) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return gone(pid);
}

TEST(ChildProcess, WhatTheChildIsGivenAndWhatItSays) {
  support::TempDir dir("child_process_test");
  support::writeFile(dir.path() / "first", "one\n");
  support::writeFile(dir.path() / "second", "two");
  std::vector<int> files;
  for (const char* name : {"first", "second"})
    files.push_back(open((dir.path() / name).c_str(), O_RDONLY | O_CLOEXEC));
  ShellRun shell("echo begun >CHANNEL0\n"
                 "cat FILE0 FILE1 >CHANNEL1\n"
                 "pwd >CHANNEL0\n"
                 "[ -t 0 ] && [ -t 1 ] && [ -t 2 ] && echo on a console; echo and this >&2\n"
                 "printf 'no line end' >CHANNEL0\n"
                 "exit 3\n");
  shell.run.files = files;
  for (size_t i = 0; i < 2; ++i) {
    const std::string mark = "FILE" + std::to_string(i);
    shell.run.script.replace(shell.run.script.find(mark), mark.size(), filePath(shell.run, i));
  }
  shell.run.workingDir = dir.path().string();
  const ChildResult result = runChild(shell.run);
  for (int fd : files) close(fd);
  EXPECT_EQ(result.spawnError, 0);
  EXPECT_EQ(result.failure, "");
  EXPECT_EQ(result.endingSignal, 0);
  EXPECT_FALSE(result.interrupted);
  EXPECT_EQ(result.exitCode, 3);
  EXPECT_EQ(shell.channel0, (std::vector<std::string>{"begun", dir.path().string(),
                                                      "no line end"}));
  EXPECT_EQ(shell.channel1, (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(shell.output, (std::vector<std::string>{"on a console", "and this"}));
}

TEST(ChildProcess, AProgramThatIsNotThere) {
  ShellRun shell("");
  shell.run.program = "no-such-program-of-hp48tools";
  EXPECT_EQ(runChild(shell.run).spawnError, ENOENT);
  shell.run.program = "/nonexistent/sh";
  EXPECT_EQ(runChild(shell.run).spawnError, ENOENT);
  EXPECT_TRUE(shell.output.empty());
}

// An ending signal, or the caller, interrupts the child with its keys; a child deaf to them is
// killed after the grace, its own children with it, though they keep its pipes open.
TEST(ChildProcess, InterruptedByItsKeysElseKilled) {
  // Columns: what interrupts, the child's script, its exit code, the keys it read.
  struct Case {
    bool bySignal;
    const char* script;
    int exitCode;
    std::vector<std::string> keys;
  };
  const Case cases[] = {
      {true, "echo $$ >CHANNEL0\nhead -c1 >CHANNEL1\n", 0, {"E"}},
      {false, "echo $$ >CHANNEL0\nhead -c1 >CHANNEL1\n", 0, {"E"}},
      {true, "echo $$ >CHANNEL0\nexec sleep 60\n", 128 + SIGKILL, {}},
      {false, "sleep 60 &\necho $! >CHANNEL0\nwait\n", 128 + SIGKILL, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    ShellRun shell(c.script);
    shell.run.interruptGraceMs = 300;
    pid_t child = -1;
    bool wanted = false;
    shell.run.channels[0] = [&](std::string_view pid) {
      child = std::stoi(std::string(pid));
      if (c.bySignal) kill(getpid(), SIGTERM);
      wanted = !c.bySignal;
    };
    shell.run.interruptWanted = [&wanted] { return wanted; };
    const ChildResult result = runChild(shell.run);
    EXPECT_TRUE(result.interrupted);
    EXPECT_EQ(result.endingSignal, c.bySignal ? SIGTERM : 0);
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_EQ(shell.channel1, c.keys);
    // After a signal it stays blocked, for the caller's clean-up.
    sigset_t blocked;
    ASSERT_EQ(sigprocmask(SIG_BLOCK, nullptr, &blocked), 0);
    EXPECT_EQ(sigismember(&blocked, SIGTERM), c.bySignal ? 1 : 0);
    sigset_t term;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    ASSERT_EQ(sigprocmask(SIG_UNBLOCK, &term, nullptr), 0);
    ASSERT_GT(child, 0);
    EXPECT_TRUE(eventuallyGone(child));
  }
}

// The program that runs the child is killed outright: the child dies with it.
TEST(ChildProcess, DiesWithTheProgramThatRanIt) {
  int pids[2];
  ASSERT_EQ(pipe(pids), 0);
  const pid_t program = fork();
  ASSERT_GE(program, 0);
  if (program == 0) {
    close(pids[0]);
    ShellRun shell("echo $$ >CHANNEL0\nexec sleep 60\n");
    shell.run.channels[0] = [&pids](std::string_view pid) {
      const int child = std::stoi(std::string(pid));
      (void)!write(pids[1], &child, sizeof child);
    };
    runChild(shell.run);
    _exit(0);
  }
  close(pids[1]);
  int child = -1;
  ASSERT_EQ(read(pids[0], &child, sizeof child), ssize_t(sizeof child));
  close(pids[0]);
  EXPECT_FALSE(gone(child));
  kill(program, SIGKILL);
  int status;
  waitpid(program, &status, 0);
  EXPECT_TRUE(eventuallyGone(child));
}

}  // namespace
}  // namespace calculator_link
