// Tests of the calculator program file written from the display grid.
#include "display-writer/program_file.h"
#include "tests/support/grid_fixture.h"
#include "tests/support/test_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using display_writer::gridWith;
using display_writer::Placement;
using support::directoryEntries;
using support::readFile;

class ProgramFileTest : public ::testing::Test {
 protected:
  support::TempDir tempDir_{"program_file_test"};
  std::string dir_ = tempDir_.path();
};

// The calculator's header, « CLLCD, then the rows, 3 FREEZE and »: each line ends in CR LF.
const std::string kHead = "%%HP: T(1)A(R)F(.);\r\n\xAB CLLCD\r\n";
const std::string kTail = "3 FREEZE\r\n\xBB\r\n";

TEST_F(ProgramFileTest, WritesTheRowsThatHoldText) {
  struct Case {
    const char* what;
    std::vector<Placement> placements;
    std::string body;  // the lines between the opening and the freeze line
  };
  const Case cases[] = {
      {"empty box", {}, ""},
      {"HELLO on row 1, WORLD from column 3 of row 3",
       {{1, 1, "HELLO"}, {3, 3, "WORLD"}},
       "\"HELLO\"\r\n1 DISP\r\n\"  WORLD\"\r\n3 DISP\r\n"},
      {"one character in column 22", {{22, 2, "x"}}, "\"" + std::string(21, ' ') + "x\"\r\n2 DISP\r\n"},
      {"one character in column 1", {{1, 5, "y"}}, "\"y\"\r\n5 DISP\r\n"},
      {"only row 7", {{4, 7, "END"}}, "\"   END\"\r\n7 DISP\r\n"},
      {"byte 149 as a single byte", {{1, 1, "\x95"}}, "\"\x95\"\r\n1 DISP\r\n"},
      {"blanks before and between words kept, after them dropped",
       {{2, 4, "A  B"}}, "\" A  B\"\r\n4 DISP\r\n"},
      {"a full row of 22 characters", {{1, 6, "ABCDEFGHIJKLMNOPQRSTUV"}},
       "\"ABCDEFGHIJKLMNOPQRSTUV\"\r\n6 DISP\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = dir_ + "/PROG";
    display_writer::createProgramFile(path);
    display_writer::writeCalculatorProgram(gridWith(c.placements));
    display_writer::closeProgramFile();
    EXPECT_EQ(readFile(path), kHead + c.body + kTail);
    EXPECT_EQ(directoryEntries(dir_), std::set<std::string>{"PROG"});
  }
  display_writer::createProgramFile(dir_ + "/EMPTY");
  display_writer::writeCalculatorProgram(gridWith({}));
  display_writer::closeProgramFile();
  EXPECT_EQ(readFile(dir_ + "/EMPTY").size(), 43u);
}

// The file is put in place whole; what stood under the name before keeps its mode (or gets the
// usual one), and a link keeps pointing at the file it named.
TEST_F(ProgramFileTest, ReplacesWhatStoodUnderTheName) {
  mode_t oldMask = umask(022);
  struct Case {
    const char* what;
    int existingMode;  // -1: no file yet
    bool throughLink;  // the name is a symbolic link to the file
    mode_t expectedMode;
  };
  const Case cases[] = {
      {"new file", -1, false, 0644},
      {"existing file", 0640, false, 0640},
      {"existing file behind a link", 0604, true, 0604},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string target = dir_ + "/target";
    std::string name = c.throughLink ? dir_ + "/link" : target;
    if (c.existingMode >= 0) {
      {
        std::ofstream earlier(target);
        earlier << "an earlier program";
      }
      ASSERT_EQ(chmod(target.c_str(), static_cast<mode_t>(c.existingMode)), 0);
    }
    if (c.throughLink) {
      ASSERT_EQ(symlink("target", name.c_str()), 0);
    }
    display_writer::createProgramFile(name);
    display_writer::writeCalculatorProgram(gridWith({}));
    display_writer::closeProgramFile();
    struct stat st;
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.expectedMode);
    EXPECT_EQ(readFile(target), kHead + kTail);
    struct stat link;
    ASSERT_EQ(lstat(name.c_str(), &link), 0);
    EXPECT_EQ(S_ISLNK(link.st_mode), c.throughLink);
    unlink(target.c_str());
    unlink(name.c_str());
    EXPECT_EQ(directoryEntries(dir_), std::set<std::string>{});
  }
  umask(oldMask);
}

}  // namespace
