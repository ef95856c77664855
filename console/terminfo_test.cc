// Tests of what a compiled terminfo entry tells of the terminal.
#include "console/terminfo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/test_files.h"

namespace {

namespace fs = std::filesystem;
using console::CursorAddressing;
using console::cursorAddressing;
using support::readFile;
using support::writeFile;

// Entries compiled by ncurses' own tic: one that places its cursor, a printing terminal without
// cup, one whose cup is cancelled, and one whose numbers need the 32-bit format.
constexpr const char* kSource =
    "hp48-cup|places its cursor,\n"
    "\tcols#80, lines#25, clear=\\E[H\\E[2J, cup=\\E[%i%p1%d;%p2%dH,\n"
    "hp48-nocup|a printing terminal,\n"
    "\tam, cols#80, bel=^G, cr=\\r, cud1=\\n,\n"
    "hp48-cancelled|cup cancelled,\n"
    "\tcup@, use=hp48-cup,\n"
    "hp48-wide|numbers of 32 bits,\n"
    "\tcolors#16777216, pairs#65536, use=hp48-cup,\n"
    "hp48-wide-nocup|numbers of 32 bits and no cup,\n"
    "\tcolors#16777216, pairs#65536, use=hp48-nocup,\n";

class Terminfo : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v tic >/dev/null 2>&1") != 0)
      GTEST_SKIP() << "ncurses' tic is not installed (Debian: ncurses-bin)";
    writeFile(dir_ / "hp48.src", kSource);
    const std::string command = "tic -x -o '" + compiled_.string() + "' '" +
                                (dir_ / "hp48.src").string() + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }

  support::TempDir tempDir_{"terminfo_test"};
  fs::path dir_ = tempDir_.path();
  fs::path compiled_ = dir_ / "compiled";
};

TEST_F(Terminfo, WhatTheEntrySaysOfTheCursor) {
  const std::vector<std::string> folders = {(dir_ / "empty").string(), compiled_.string()};
  // Columns: the terminal type, what its entry says.
  struct Case {
    const char* type;
    CursorAddressing addressing;
  };
  constexpr Case kCases[] = {
      {"hp48-cup", CursorAddressing::Yes},
      {"hp48-nocup", CursorAddressing::No},
      {"hp48-cancelled", CursorAddressing::No},
      {"hp48-wide", CursorAddressing::Yes},
      {"hp48-wide-nocup", CursorAddressing::No},
      {"dumb", CursorAddressing::No},
      {"hp48-unknown", CursorAddressing::Unknown},
      {"", CursorAddressing::Unknown},
      {"../compiled/h/hp48-nocup", CursorAddressing::Unknown},
  };
  static_assert(std::size(kCases) == 9);
  for (const Case& c : kCases)
    EXPECT_EQ(cursorAddressing(c.type, folders), c.addressing) << c.type;
}

// An entry is looked up in the first folder that holds one, under the name's first letter or its
// code in hexadecimal; bytes that are no entry say nothing.
TEST_F(Terminfo, WhereEntriesAreFound) {
  const fs::path hex = dir_ / "hex";
  fs::create_directories(hex / "68");
  fs::copy_file(compiled_ / "h" / "hp48-nocup", hex / "68" / "hp48-cup");
  EXPECT_EQ(cursorAddressing("hp48-cup", {hex.string(), compiled_.string()}),
            CursorAddressing::No);
  EXPECT_EQ(cursorAddressing("hp48-cup", {compiled_.string(), hex.string()}),
            CursorAddressing::Yes);

  const fs::path broken = dir_ / "broken";
  fs::create_directories(broken / "h");
  const std::string entry = readFile(compiled_ / "h" / "hp48-cup");
  ASSERT_GT(entry.size(), 40u);
  writeFile(broken / "h" / "hp48-short", entry.substr(0, 20));
  writeFile(broken / "h" / "hp48-text", "hp48-text|not compiled,\n\tcup=\\E[H,\n");
  for (const char* type : {"hp48-short", "hp48-text"})
    EXPECT_EQ(cursorAddressing(type, {broken.string()}), CursorAddressing::Unknown) << type;
}

// The system's own entries, where ncurses-base put them: the emulators place the cursor.
TEST(TerminfoOfTheSystem, KnownTerminals) {
  const std::vector<std::string> folders = console::terminfoFolders();
  for (const char* type : {"xterm", "linux", "vt100"}) {
    bool present = false;
    for (const std::string& folder : folders)
      present = present || fs::exists(fs::path(folder) / std::string(1, type[0]) / type);
    if (!present) continue;
    EXPECT_EQ(cursorAddressing(type, folders), CursorAddressing::Yes) << type;
  }
}

}  // namespace
