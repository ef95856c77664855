// The application file list: which names it shows, in which order, and how it fits the screen.
#include "listing-printer/file_list.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "console/console.h"
#include "tests/support/test_files.h"

namespace {

namespace fs = std::filesystem;

// A fresh directory that is the current one while the test runs.
class InTempDir : public support::InFreshDirectory {
 protected:
  InTempDir() : InFreshDirectory("file_list_test") {}
  void SetUp() override {
    InFreshDirectory::SetUp();
    console::setUpDetached();
  }
  static void touch(const std::string& name) { std::ofstream(name) << "@ x\r\n"; }
};

std::string screenRow(int row) {
  std::string text;
  for (const console::Cell& c : console::state().cells[row - 1]) text += static_cast<char>(c.ch);
  return text;
}

// The names of `wanted` in the order the directory yields them: the order the list must keep.
std::vector<std::string> directoryOrder(const std::set<std::string>& wanted) {
  std::vector<std::string> order;
  DIR* dir = opendir(".");
  EXPECT_NE(dir, nullptr);
  while (const dirent* e = readdir(dir))
    if (wanted.count(e->d_name)) order.push_back(e->d_name);
  closedir(dir);
  return order;
}

// Rows 16 to 23 as the list lays the names out: 12 columns right-aligned, 5 blanks, four a row.
std::vector<std::string> expectedNameRows(const std::vector<std::string>& names) {
  std::vector<std::string> rows(8, std::string(80, ' '));
  for (size_t i = 0; i < names.size(); ++i) {
    size_t end = 17 * (i % 4) + 12;
    rows[i / 4].replace(end - names[i].size(), names[i].size(), names[i]);
  }
  return rows;
}

void expectHeaderAndWindow() {
  EXPECT_EQ(screenRow(14),
            std::string(11, ' ') +
                "These applikations files are in the current path:" + std::string(20, ' '));
  EXPECT_EQ(screenRow(15), std::string(80, ' '));
  const console::ConsoleState& s = console::state();
  EXPECT_EQ(s.window.top, 1);
  EXPECT_EQ(s.window.bottom, 13);
  EXPECT_EQ(s.window.left, 1);
  EXPECT_EQ(s.window.right, 80);
  EXPECT_EQ(s.cursorX, 1);
  EXPECT_EQ(s.cursorY, 1);
  EXPECT_EQ(s.attr, s.startAttr);
}

TEST_F(InTempDir, NoApplicationFileBlinksTheMessage) {
  touch("README.TXT");
  touch("APP");
  fs::create_directory("SUB.APP");
  touch(".HIDDEN.APP");
  listing_printer::listApplicationFiles();
  expectHeaderAndWindow();
  EXPECT_EQ(screenRow(16), std::string(80, ' '));
  std::string message = "No existings applikations-files in the current path !";
  EXPECT_EQ(screenRow(17), "  " + message + std::string(25, ' '));
  const console::ConsoleState& s = console::state();
  const console::Attribute blinkingYellow =
      static_cast<console::Attribute>(0x80 | (s.startAttr & 0x70) | 14);
  for (int col = 3; col <= 55; ++col) EXPECT_EQ(s.cells[16][col - 1].attr, blinkingYellow) << col;
  EXPECT_EQ(s.cells[16][55].attr, s.startAttr);
}

struct ListCase {
  const char* what;
  std::vector<std::string> files;      // regular files created
  std::vector<std::string> notListed;  // created too, but never listed
  std::set<std::string> listed;
};

TEST_F(InTempDir, NamesFourToARowAsOnDisk) {
  const std::vector<ListCase> cases = {
      {"one", {"TEST.APP"}, {}, {"TEST.APP"}},
      {"three", {"A.APP", "BB.APP", "CCCCCCCC.APP"}, {}, {"A.APP", "BB.APP", "CCCCCCCC.APP"}},
      {"four", {"W.APP", "X.APP", "Y.APP", "Z.APP"}, {}, {"W.APP", "X.APP", "Y.APP", "Z.APP"}},
      {"five",
       {"P1.APP", "P2.APP", "P3.APP", "P4.APP", "P5.APP"},
       {},
       {"P1.APP", "P2.APP", "P3.APP", "P4.APP", "P5.APP"}},
      {"any letter case",
       {"low.app", "Mixed.App", "UP.APP"},
       {},
       {"low.app", "Mixed.App", "UP.APP"}},
      {"only ordinary files",
       {"REAL.APP", "NOTE.TXT", "APP"},
       {"DIR.APP", ".DOT.APP", "PIPE.APP"},
       {"REAL.APP"}},
  };
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.what);
    fs::current_path(old_);
    fs::remove_all(dir_);
    fs::create_directory(dir_);
    fs::current_path(dir_);
    for (const std::string& f : c.files) touch(f);
    for (const std::string& f : c.notListed) {
      if (f[0] == '.')
        touch(f);
      else if (f == "PIPE.APP")
        ASSERT_EQ(mkfifo(f.c_str(), 0600), 0);
      else
        fs::create_directory(f);
    }
    console::setUpDetached();
    listing_printer::listApplicationFiles();
    expectHeaderAndWindow();
    std::vector<std::string> order = directoryOrder(c.listed);
    ASSERT_EQ(order.size(), c.listed.size());
    std::vector<std::string> rows = expectedNameRows(order);
    for (int row = 16; row <= 23; ++row) EXPECT_EQ(screenRow(row), rows[row - 16]) << "row " << row;
  }
}

TEST_F(InTempDir, ExtensionsStandInFixedColumns) {
  for (const char* f : {"A.APP", "BCDEFGHI.APP", "JK.APP", "LMN.APP"}) touch(f);
  listing_printer::listApplicationFiles();
  std::string row = screenRow(16);
  for (int col : {9, 26, 43, 60}) EXPECT_EQ(row.substr(col - 1, 4), ".APP") << col;
  EXPECT_EQ(row.substr(68), std::string(12, ' '));
}

// Eight full rows fill rows 16 to 23; the line end after the last one scrolls the names' window
// (never the header). A partial last row has no line end, so 31 names do not scroll.
TEST_F(InTempDir, ManyNamesScrollOnlyTheNameRows) {
  for (int count : {31, 32}) {
    SCOPED_TRACE(count);
    fs::current_path(old_);
    fs::remove_all(dir_);
    fs::create_directory(dir_);
    fs::current_path(dir_);
    std::set<std::string> names;
    for (int i = 0; i < count; ++i) {
      std::string name = "F" + std::to_string(100 + i) + ".APP";
      touch(name);
      names.insert(name);
    }
    console::setUpDetached();
    listing_printer::listApplicationFiles();
    expectHeaderAndWindow();
    std::vector<std::string> order = directoryOrder(names);
    std::vector<std::string> rows;
    if (count == 31) {
      rows = expectedNameRows(order);
    } else {
      std::vector<std::string> after(order.begin() + 4, order.end());
      rows = expectedNameRows(after);
    }
    for (int row = 16; row <= 23; ++row) EXPECT_EQ(screenRow(row), rows[row - 16]) << "row " << row;
  }
}

// Names are UTF-8: each character takes one cell, as its code page 437 glyph, in the same
// right-aligned field; a name that DOS wrote in code page 437 bytes shows as those bytes' glyphs,
// and a character the code page lacks as '?'.
TEST_F(InTempDir, NamesShowByTheirCharacters) {
  // Columns: the file's name, its cells.
  const std::vector<std::pair<std::string, std::string>> names = {
      {"\u00e9.APP", "\x82.APP"},
      {"Gr\u00fc\u00dfe.APP", "Gr\x81\xe1" "e.APP"},
      {"\x82t.APP", "\x82t.APP"},
      {"z\u0142.APP", "z?.APP"},
  };
  std::set<std::string> files;
  for (const auto& [name, cells] : names) {
    touch(name);
    files.insert(name);
  }
  listing_printer::listApplicationFiles();
  expectHeaderAndWindow();
  std::vector<std::string> shown;
  for (const std::string& name : directoryOrder(files))
    for (const auto& [file, cells] : names)
      if (file == name) shown.push_back(cells);
  ASSERT_EQ(shown.size(), names.size());
  EXPECT_EQ(screenRow(16), expectedNameRows(shown)[0]);
}

}  // namespace
