// The DOS error numbers for errno values, by the kind of operation that failed.
#include "os/doserror.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "tests/support/test_files.h"

namespace {

TEST(DosError, MapsSystemErrorsByKindOfOperation) {
  struct Row {
    int systemError;
    os::IoKind kind;
    int dos;
  };
  const Row rows[] = {
      {ENOENT, os::IoKind::Open, 2},      {ENOTDIR, os::IoKind::Open, 3},
      {EMFILE, os::IoKind::Open, 4},      {ENFILE, os::IoKind::Open, 4},
      {EACCES, os::IoKind::Open, 5},      {EPERM, os::IoKind::Open, 5},
      {EROFS, os::IoKind::Write, 150},    {ENOSPC, os::IoKind::Write, 101},
      {ENOSPC, os::IoKind::Printer, 159}, {EIO, os::IoKind::Printer, 160},
      {EPIPE, os::IoKind::Printer, 160},  {ECONNRESET, os::IoKind::Printer, 160},
      {ETIMEDOUT, os::IoKind::Printer, 152}, {EIO, os::IoKind::Read, 161},
      {EFBIG, os::IoKind::Write, 101},    {EFBIG, os::IoKind::Printer, 101},
      {EINVAL, os::IoKind::Write, 162},
  };
  for (const Row& row : rows)
    EXPECT_EQ(os::dosError(row.systemError, row.kind), row.dos) << "errno " << row.systemError;
}

TEST(DosError, MissingDirectoryIsPathNotFound) {
  const support::TempDir temp("doserror");
  const std::string dir = temp.path();
  std::string existing = dir + "/absent.txt";
  std::string missing = dir + "/nodir/absent.txt";
  EXPECT_EQ(os::dosErrorForPath(ENOENT, existing.c_str()), 2);
  EXPECT_EQ(os::dosErrorForPath(ENOENT, missing.c_str()), 3);
  EXPECT_EQ(os::dosErrorForPath(ENOENT, "absent-here.txt"), 2);
  EXPECT_EQ(os::dosErrorForPath(EACCES, missing.c_str()), 5);
}

}  // namespace
