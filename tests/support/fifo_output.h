// A program run with its standard output a FIFO that the test reads, with a step of the test's own
// once the program's first byte has come: the program is then at work on its input, and it cannot
// get far, since the FIFO takes no more than its capacity until the test reads on.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "tests/e2e/harness.h"

namespace support {

struct FifoRun {
  e2e::DetachedResult result;  // its exit code and standard error; standard output is `output`
  std::string output;          // everything the program wrote
};

// Runs `options` with standard output the new FIFO `fifo`; `between` runs once the first byte has
// been read, then the rest is read to its end.
inline FifoRun runReadingOutput(e2e::RunOptions options, const std::filesystem::path& fifo,
                                const std::function<void()>& between,
                                std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
  FifoRun run;
  EXPECT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  options.stdoutPath = fifo.string();
  std::thread program([&run, &options, timeout] {
    run.result = e2e::runWithoutTerminal(options, timeout);
  });
  // The open waits for the program's side, which its start opens.
  const int fd = open(fifo.c_str(), O_RDONLY | O_CLOEXEC);
  EXPECT_GE(fd, 0);
  char buffer[64 * 1024];
  ssize_t n = read(fd, buffer, 1);
  if (n == 1) {
    run.output.append(buffer, 1);
    between();
  }
  while ((n = read(fd, buffer, sizeof buffer)) > 0) run.output.append(buffer, static_cast<size_t>(n));
  EXPECT_EQ(n, 0);
  close(fd);
  program.join();
  return run;
}

}  // namespace support
