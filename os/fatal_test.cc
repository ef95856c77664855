// Tests of the ways a program ends: exit codes, the fatal error report and its code location.
#include "os/fatal.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <stdlib.h>

#include "tests/support/test_files.h"

namespace {

TEST(FatalIoError, ReportsOnStandardOutputAndExitsWithTheErrorNumber) {
  EXPECT_EXIT(
      {
        os::setProgramName("tester");
        os::fatalIoError(101, "cannot write to out.txt", ENOSPC, os::codeLocation("out.cc", 0x00C3));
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
        os::fatalIoError(3, "cannot create x", ENOENT, os::codeLocation("src/x.cc", 0x0010));
      },
      testing::ExitedWithCode(3), "");
  FILE* f = fopen(path, "rb");
  ASSERT_NE(f, nullptr);
  char buf[64] = {};
  size_t n = fread(buf, 1, sizeof buf - 1, f);
  fclose(f);
  close(fd);
  unlink(path);
  EXPECT_EQ(std::string(buf, n), "Runtime error 003 at 6D7F:0010.\r\n");
}

TEST(FatalIoError, CleanupHookRunsFirst) {
  EXPECT_EXIT(
      {
        os::setCleanupHook([] { fputs("restored\n", stderr); });
        os::fatalIoError(5, "x", 0, os::codeLocation());
      },
      testing::ExitedWithCode(5), "restored\n.*x");
}

// The message is one line on standard error after the program's name, once the cleanup hook has
// given the terminal back; standard output gets no DOS report.
TEST(FatalError, RestoresFirstThenNamesTheProgramAndEndsWithTheCode) {
  // The death test's child writes to files that the parent then reads.
  support::TempDir dir("fatal_test");
  const std::string outPath = (dir.path() / "stdout").string();
  const std::string errPath = (dir.path() / "stderr").string();
  const int out = open(outPath.c_str(), O_WRONLY | O_CREAT, 0600);
  const int err = open(errPath.c_str(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(out, 0);
  ASSERT_GE(err, 0);
  EXPECT_EXIT(
      {
        if (dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(99);
        os::setProgramName("tester");
        os::setCleanupHook([] { fputs("restored\n", stderr); });
        os::fatalError(7, "the font X is not installed\nsecond line");
      },
      testing::ExitedWithCode(7), "");
  EXPECT_EQ(support::readFile(outPath), "");
  EXPECT_EQ(support::readFile(errPath),
            "restored\ntester: the font X is not installed\nsecond line\n");
  close(out);
  close(err);
}

TEST(CodeLocation, NamesTheLineAndAStableUnitNumber) {
  os::CodeLocation a = os::codeLocation("dir/file.cc", 42);
  os::CodeLocation b = os::codeLocation("other/file.cc", 43);
  os::CodeLocation c = os::codeLocation("dir/else.cc", 42);
  EXPECT_EQ(a.line, 42);
  EXPECT_EQ(os::unitNumber(a), os::unitNumber(b));
  EXPECT_NE(os::unitNumber(a), os::unitNumber(c));
}

// As the checked operations take it: a default argument names the caller's line and file.
os::CodeLocation calledFrom(os::CodeLocation where = os::codeLocation()) { return where; }

TEST(CodeLocation, AsADefaultArgumentNamesTheCaller) {
  const int line = __LINE__ + 1;
  const os::CodeLocation where = calledFrom();
  EXPECT_EQ(where.line, line);
  EXPECT_STREQ(where.file, __FILE__);
}

}  // namespace
