#include "os/fatal.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <stdlib.h>

namespace {

TEST(FatalIoError, ReportsOnStandardOutputAndExitsWithTheErrorNumber) {
  EXPECT_EXIT(
      {
        os::setProgramName("tester");
        os::fatalIoError(101, "cannot write to out.txt", ENOSPC, os::CodeLocation{0x1A2B, 0x00C3});
      },
      testing::ExitedWithCode(101), "tester: cannot write to out.txt: No space left on device");
}

TEST(FatalIoError, StandardOutputLineIsExact) {
  // The death test's child writes to a file that the parent then reads.
  char path[] = "/tmp/fataloutXXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  EXPECT_EXIT(
      {
        if (dup2(fd, 1) < 0) _exit(99);
        os::fatalIoError(3, "cannot create x", ENOENT, os::CodeLocation{0x00FF, 0x0010});
      },
      testing::ExitedWithCode(3), "");
  FILE* f = fopen(path, "rb");
  ASSERT_NE(f, nullptr);
  char buf[64] = {};
  size_t n = fread(buf, 1, sizeof buf - 1, f);
  fclose(f);
  close(fd);
  unlink(path);
  EXPECT_EQ(std::string(buf, n), "Runtime error 003 at 00FF:0010.\r\n");
}

TEST(FatalIoError, CleanupHookRunsFirst) {
  EXPECT_EXIT(
      {
        os::setCleanupHook([] { fputs("restored\n", stderr); });
        os::fatalIoError(5, "x", 0, os::codeLocation());
      },
      testing::ExitedWithCode(5), "restored\n.*x");
}

TEST(CodeLocation, NamesTheLineAndAStableUnitNumber) {
  os::CodeLocation a = os::codeLocation("dir/file.cc", 42);
  os::CodeLocation b = os::codeLocation("other/file.cc", 43);
  os::CodeLocation c = os::codeLocation("dir/else.cc", 42);
  EXPECT_EQ(a.line, 42);
  EXPECT_EQ(a.unit, b.unit);
  EXPECT_NE(a.unit, c.unit);
}

}  // namespace
