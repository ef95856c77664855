// Tests of the checked system calls that every program makes.
#include "os/system.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>

#include "tests/support/test_files.h"

namespace {

std::atomic<int> interruptions{0};
void countInterruption(int) { ++interruptions; }

// A FIFO's open waits for the other end; signals that come meanwhile, with no SA_RESTART, make
// each open(2) fail with EINTR. The open is made again until the writer comes.
TEST(OpenRetrying, OpensThroughSignalsThatInterruptIt) {
  support::TempDir dir("system_test");
  const std::string fifo = (dir.path() / "fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct sigaction action = {};
  action.sa_handler = countInterruption;
  struct sigaction saved;
  ASSERT_EQ(sigaction(SIGUSR1, &action, &saved), 0);
  interruptions = 0;
  const pthread_t opener = pthread_self();
  int writer = -1;
  std::thread other([&] {
    for (int i = 0; i < 20; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      pthread_kill(opener, SIGUSR1);
    }
    // Without blocking, so that a failed open on the other side cannot hang the test.
    auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while ((writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK)) < 0 && errno == ENXIO &&
           std::chrono::steady_clock::now() < giveUp)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  const int reader = os::openRetrying(fifo.c_str(), O_RDONLY | O_CLOEXEC);
  const int err = errno;
  other.join();
  ASSERT_EQ(sigaction(SIGUSR1, &saved, nullptr), 0);
  EXPECT_GE(reader, 0) << "errno " << err;
  EXPECT_GE(writer, 0);
  EXPECT_GT(interruptions, 0);
  if (reader >= 0) close(reader);
  if (writer >= 0) close(writer);
}

TEST(OpenRetrying, FailureLeavesTheErrno) {
  errno = 0;
  EXPECT_EQ(os::openRetrying("/nonexistent-dir-xyz/file", O_RDONLY), -1);
  EXPECT_EQ(errno, ENOENT);
}

TEST(IgnoreSigpipe, WriteToAPipeWithoutReaderFailsInsteadOfEndingTheProgram) {
  EXPECT_EXIT(
      {
        os::ignoreSigpipe();
        int ends[2];
        if (pipe(ends) != 0 || close(ends[0]) != 0) std::_Exit(2);
        std::_Exit(write(ends[1], "x", 1) < 0 && errno == EPIPE ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST(IgnoreSigxfsz, AWritePastTheFileSizeLimitFailsInsteadOfEndingTheProgram) {
  support::TempDir dir("system_test");
  const std::string path = (dir.path() / "limited").string();
  EXPECT_EXIT(
      {
        os::ignoreSigxfsz();
        rlimit limit;
        limit.rlim_cur = limit.rlim_max = 4;
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0 || setrlimit(RLIMIT_FSIZE, &limit) != 0) std::_Exit(2);
        // The first write stops at the limit, the second finds none of it left.
        bool cut = write(fd, "12345678", 8) == 4;
        std::_Exit(cut && write(fd, "9", 1) < 0 && errno == EFBIG ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

// What the kernel itself does with the signal at its default action, seen in a child that raises
// it: true when the child ends by the signal. A signal that the child may not set to its default
// action (SIGKILL, SIGSTOP, those of the C library) counts as not ending it.
bool childEndsBy(int signal) {
  pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_DUMPABLE, 0);  // no core dump of the signals that would make one
    struct sigaction defaultAction {};
    defaultAction.sa_handler = SIG_DFL;
    if (sigaction(signal, &defaultAction, nullptr) != 0) _exit(3);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    raise(signal);
    _exit(0);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, WUNTRACED) != pid) return false;
  if (WIFSTOPPED(status)) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return false;
  }
  return WIFSIGNALED(status) && WTERMSIG(status) == signal;
}

// The list is the kernel's own: every signal from 1 to SIGRTMAX that ends a process by default and
// can be caught, and no other.
TEST(EndingSignals, AreTheSignalsThatEndAProcessByDefault) {
  std::vector<int> ending;
  for (int signal = 1; signal <= SIGRTMAX; ++signal)
    if (childEndsBy(signal)) ending.push_back(signal);
  EXPECT_EQ(os::endingSignals(), ending);
  for (int signal : {SIGPWR, SIGIO, SIGSTKFLT, SIGRTMIN, SIGRTMAX, SIGTERM, SIGSEGV})
    EXPECT_NE(std::find(ending.begin(), ending.end(), signal), ending.end()) << signal;
}

TEST(MonotonicMs, CountsTheMillisecondsThatPass) {
  const int64_t before = os::monotonicMs();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_GE(os::monotonicMs() - before, 50);
}

}  // namespace
