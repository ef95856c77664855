// A program run with its standard output a FIFO that the test reads, with a step of the test's own
// once the program's first byte has come: the program is then at work on its input, and it cannot
// get far, since the FIFO takes no more than its capacity until the test reads on.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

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

// A listing of `bytes` or more that changes while a program reads it: each way a writer changes a
// file under its reader, and the file as it was before each.
class ChangingListing {
 public:
  // The listing at `path`: a head marker, then lines of an escape and 60 x.
  ChangingListing(std::filesystem::path path, size_t bytes) : path_(std::move(path)) {
    listing_ = "/V BIG\r\n";
    while (listing_.size() < bytes) listing_ += kLine;
  }

  // Columns: the change, what it does to the file: cut short (as a file truncated by its
  // writer), grown, written over in place.
  std::vector<std::pair<const char*, std::function<void()>>> changes() const {
    const std::filesystem::path path = path_;
    return {
        {"cut short", [path] { std::filesystem::resize_file(path, 1000); }},
        {"grown", [path] { std::ofstream(path, std::ios::app) << kLine; }},
        {"written over in place",
         [path] {
           const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
           EXPECT_EQ(pwrite(fd, "y", 1, 100), 1);
           EXPECT_EQ(close(fd), 0);
         }},
    };
  }

  // The file written anew, an hour back in time, so that any write gives it another time of
  // change.
  void writeAnew() const {
    std::ofstream(path_, std::ios::binary | std::ios::trunc) << listing_;
    std::filesystem::last_write_time(
        path_, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
  }

 private:
  static constexpr const char* kLine =
      "\\<< 1 2 + \\>> xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\r\n";
  std::filesystem::path path_;  // where the listing lies
  std::string listing_;         // its bytes before any change
};

}  // namespace support
