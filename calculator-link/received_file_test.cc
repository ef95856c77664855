// Fetched files on this side, made both ways (with no name, and named): whole under their name,
// never over a file that is there unless asked, never through a planted link, nothing left when
// discarded; what killed runs left removed, and nothing else.
#include "calculator-link/received_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>

#include "tests/support/test_files.h"

namespace calculator_link {
namespace {

namespace fs = std::filesystem;
using support::readFile;
using support::writeFile;

class ReceivedFiles : public ::testing::TestWithParam<Naming> {
 protected:
  void SetUp() override {
    fs::create_directory(folder_);
    dirFd_ = open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(dirFd_, 0);
  }
  void TearDown() override { close(dirFd_); }

  // A file received whole: its bytes written through the descriptor, as C-Kermit writes them.
  ReceivedFile received(const std::string& bytes) {
    ReceivedFile file;
    EXPECT_TRUE(openReceived(dirFd_, file, GetParam()));
    EXPECT_EQ(write(file.fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    return file;
  }
  std::set<std::string> entries() { return support::directoryEntries(folder_); }

  support::TempDir temp_{"received_file_test"};
  fs::path folder_ = temp_.path() / "out";  // the folder the files go to
  fs::path outside_ = temp_.path() / "outside";  // a file of someone else's, outside it
  int dirFd_ = -1;
};

TEST_P(ReceivedFiles, WholeUnderItsNameWithANewFilesPermissions) {
  ReceivedFile file = received("the listing");
  // While it comes, only a hidden temporary name (or none) stands in the folder.
  for (const std::string& name : entries()) EXPECT_TRUE(name.starts_with(".hp48link-")) << name;
  EXPECT_EQ(entries().empty(), file.tempName.empty());
  ASSERT_EQ(keepReceived(dirFd_, file, "PROG.APP", false), 0);
  discardReceived(dirFd_, file);
  EXPECT_EQ(entries(), std::set<std::string>{"PROG.APP"});
  EXPECT_EQ(readFile(folder_ / "PROG.APP"), "the listing");
  const mode_t mask = umask(022);
  umask(mask);
  struct stat st;
  ASSERT_EQ(stat((folder_ / "PROG.APP").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

// A file, or a link planted under the name: kept, unless asked to replace; a link is replaced
// itself, and what it points at stays as it was.
TEST_P(ReceivedFiles, WhatIsThereStaysUnlessReplacedAndNoLinkIsFollowed) {
  writeFile(outside_, "not yours");
  for (bool link : {false, true}) {
    SCOPED_TRACE(link ? "a link" : "a file");
    fs::remove(folder_ / "PROG.APP");
    if (link)
      fs::create_symlink(outside_, folder_ / "PROG.APP");
    else
      writeFile(folder_ / "PROG.APP", "old");
    ReceivedFile file = received("new");
    EXPECT_EQ(keepReceived(dirFd_, file, "PROG.APP", false), EEXIST);
    EXPECT_EQ(readFile(folder_ / "PROG.APP"), link ? "not yours" : "old");
    ASSERT_EQ(keepReceived(dirFd_, file, "PROG.APP", true), 0);
    discardReceived(dirFd_, file);
    EXPECT_FALSE(fs::is_symlink(folder_ / "PROG.APP"));
    EXPECT_EQ(readFile(folder_ / "PROG.APP"), "new");
    EXPECT_EQ(readFile(outside_), "not yours");
    EXPECT_EQ(entries(), std::set<std::string>{"PROG.APP"});
  }
}

TEST_P(ReceivedFiles, DiscardedLeavesNothing) {
  ReceivedFile file = received("half a listing");
  discardReceived(dirFd_, file);
  discardReceived(dirFd_, file);
  EXPECT_TRUE(entries().empty());
}

TEST(ReceivedFile, NamedOnesHaveNamesNoOneKnowsBefore) {
  support::TempDir temp("received_file_test");
  const int dirFd = open(temp.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ReceivedFile a, b;
  ASSERT_TRUE(openReceived(dirFd, a, Naming::Named));
  ASSERT_TRUE(openReceived(dirFd, b, Naming::Named));
  EXPECT_NE(a.tempName, b.tempName);
  EXPECT_TRUE(a.tempName.starts_with(".hp48link-" + std::to_string(getpid()) + "-"));
  discardReceived(dirFd, a);
  discardReceived(dirFd, b);
  close(dirFd);
}

INSTANTIATE_TEST_SUITE_P(BothWays, ReceivedFiles,
                         ::testing::Values(Naming::UnnamedIfPossible, Naming::Named));

// Only this user's temporary files of programs that run no more go.
TEST(ReceivedFile, LeftoversOfKilledRunsRemoved) {
  support::TempDir temp("received_file_test");
  const fs::path dir = temp.path();
  const pid_t dead = fork();
  if (dead == 0) _exit(0);
  waitpid(dead, nullptr, 0);
  const std::string deadPart = ".hp48link-" + std::to_string(dead) + "-0123abcd.part";
  const std::string oldStyle = ".hp48link-" + std::to_string(dead) + "-0.part";
  const std::string livePart = ".hp48link-" + std::to_string(getpid()) + "-0123abcd.part";
  const std::string planted = ".hp48link-" + std::to_string(dead) + "-link.part";
  for (const std::string& name : {deadPart, oldStyle, livePart, std::string("PROG.APP"),
                                  std::string(".hp48link-x.part")})
    writeFile(dir / name, "x");
  writeFile(dir / "target", "not a leftover");
  fs::create_symlink(dir / "target", dir / planted);
  std::set<std::string> kept = {livePart, "PROG.APP", ".hp48link-x.part", "target", planted};
  if (geteuid() == 0) {
    // Another user's file, though its program is gone.
    const std::string theirs = ".hp48link-" + std::to_string(dead) + "-ffff.part";
    writeFile(dir / theirs, "x");
    ASSERT_EQ(chown((dir / theirs).c_str(), 65534, 65534), 0);
    kept.insert(theirs);
  }
  const int dirFd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  removeLeftovers(dirFd);
  close(dirFd);
  EXPECT_EQ(support::directoryEntries(dir), kept);
  EXPECT_EQ(readFile(dir / "target"), "not a leftover");
}

}  // namespace
}  // namespace calculator_link
