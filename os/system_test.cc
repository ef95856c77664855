#include "os/system.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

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
  testsupport::TempDir dir("system_test");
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

TEST(MonotonicMs, CountsTheMillisecondsThatPass) {
  const int64_t before = os::monotonicMs();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_GE(os::monotonicMs() - before, 50);
}

}  // namespace
