// Tests of the display box editor: typing, cursor keys, the grid it fills and what the box shows.
#include "display-writer/box_editor.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/console.h"
#include "console/cp437.h"
#include "listing/calculator_characters.h"
#include "os/text.h"
#include "tests/support/grid_fixture.h"

namespace {

// Keys as a terminal sends them.
const std::string kUp = "\x1b[A";
const std::string kDown = "\x1b[B";
const std::string kRight = "\x1b[C";
const std::string kLeft = "\x1b[D";
const std::string kDelete = "\x1b[3~";
const std::string kBackspace = "\x7f";
const std::string kCtrlBackspace = "\x08";
const std::string kEscape = "\x1b";

std::string times(const std::string& keys, int n) {
  std::string all;
  for (int i = 0; i < n; ++i) all += keys;
  return all;
}

// From cell (1, 1) to cell (22, 7).
const std::string kToLastCell = times(kDown, 6) + times(kRight, 21);

using display_writer::gridWith;
using display_writer::Placement;

// The screen's cells as UTF-8: a character of another set with its mark, or code page 437's glyph.
std::string screenRow(int row, int fromColumn, int count) {
  std::string text;
  for (int c = fromColumn; c < fromColumn + count; ++c) {
    const console::Cell& cell = console::state().cells[row - 1][c - 1];
    if (cell.unicode == 0) {
      console::appendCp437AsUtf8(cell.ch, text);
      continue;
    }
    os::appendUtf8(text, cell.unicode);
    if (cell.mark != 0) os::appendUtf8(text, cell.mark);
  }
  return text;
}

const std::string kHorizontal = [] {
  std::string line;
  for (int i = 0; i < display_writer::kGridColumns; ++i) line += "═";
  return line;
}();

// Runs the editor on the keys (Escape is added) in a box from row 2.
void edit(const std::string& keys) {
  console::setUpDetached(keys + kEscape);
  display_writer::typeCalculatorCharacters();
  console::clearWindow();
  display_writer::drawBox(nullptr);
  display_writer::editDisplay();
}

TEST(BoxEditor, KeysChangeTheGridAndMoveTheCursor) {
  struct Case {
    const char* what;
    std::string keys;  // Escape is added
    std::vector<Placement> grid;
    int column, row;  // the cursor afterwards, in the box
  };
  const std::string row3Full = "ABCDEFGHIJKLMNOPQRSTUV";
  const Case cases[] = {
      {"nothing typed", "", {}, 1, 1},
      {"typing moves right", "AB", {{1, 1, "AB"}}, 3, 1},
      {"22 characters go on to row 2", row3Full, {{1, 1, row3Full}}, 1, 2},
      {"typing overwrites", "AB" + kLeft + kLeft + "C", {{1, 1, "CB"}}, 2, 1},
      {"the last cell typed into twice keeps the cursor there", kToLastCell + "XY",
       {{22, 7, "Y"}}, 22, 7},
      {"Right in column 22 of row 7 stays", kToLastCell + kRight, {}, 22, 7},
      {"Right in column 22 goes to the next row", times(kRight, 22), {}, 1, 2},
      {"Left in column 1 goes to the row above", kDown + kDown + kLeft, {}, 22, 2},
      {"Left in column 1 of row 1 stays", kLeft, {}, 1, 1},
      {"Up on row 1 stays", "A" + kUp, {{1, 1, "A"}}, 2, 1},
      {"Up and Down keep the column", "AB" + kDown + kDown + kUp, {{1, 1, "AB"}}, 3, 2},
      {"Down on row 7 stays", times(kDown, 7), {}, 1, 7},
      {"Enter in column 10 of row 3", kDown + kDown + "ABCDEFGHI\r", {{1, 3, "ABCDEFGHI"}}, 1, 4},
      {"Enter on row 7 does nothing", times(kDown, 6) + "ab\r", {{1, 7, "ab"}}, 3, 7},
      {"Backspace in column 5 of row 2", kDown + "ABCD" + kBackspace, {{1, 2, "ABC"}}, 4, 2},
      {"Backspace in column 1 of row 4 clears the end of row 3",
       kDown + kDown + row3Full + kBackspace, {{1, 3, row3Full.substr(0, 21)}}, 22, 3},
      {"Delete in column 1 of row 4 clears the end of row 3", kDown + kDown + row3Full + kDelete,
       {{1, 3, row3Full.substr(0, 21)}}, 22, 3},
      {"Delete in column 10 blanks it in place", "ABCDEFGHIJ" + kLeft + kDelete,
       {{1, 1, "ABCDEFGHI"}}, 10, 1},
      {"Delete in column 22 of row 1 keeps the cursor there", times(kRight, 21) + "X" + kLeft +
       kDelete + "Y", {{22, 1, "Y"}}, 1, 2},
      {"Delete in the last cell, then typing fills it again", kToLastCell + "X" + kDelete + "Y",
       {{22, 7, "Y"}}, 22, 7},
      {"Backspace in the first cell blanks it", "A" + kLeft + kBackspace, {}, 1, 1},
      {"Delete in the first cell blanks it", "A" + kLeft + kDelete, {}, 1, 1},
      {"the double quote is refused", "A\"B", {{1, 1, "AB"}}, 3, 1},
      {"Tab and control letters do nothing", "A\tB\x01\x1a", {{1, 1, "AB"}}, 3, 1},
      {"a function key does nothing", "A\x1bOP\x1b[15~B", {{1, 1, "AB"}}, 3, 1},
      {"Alt 1 4 9 stores 149", "\x1b" "1\x1b" "4\x1b" "9", {{1, 1, "\x95"}}, 2, 1},
      {"a UTF-8 u umlaut stores 252, Ctrl+Backspace 127", "\xc3\xbc" + kCtrlBackspace,
       {{1, 1, "\xfc\x7f"}}, 3, 1},
      {"a character the calculator lacks is refused", "A€B", {{1, 1, "AB"}}, 3, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    edit(c.keys);
    EXPECT_EQ(display_writer::displayGrid(), gridWith(c.grid));
    EXPECT_EQ(console::cursorColumn(), c.column);
    EXPECT_EQ(console::cursorRow(), c.row);
    // The box stands from row 2: its frame stays whole and its inside shows the grid, each code
    // as the calculator's character.
    EXPECT_EQ(screenRow(2, 1, 24), "╔" + kHorizontal + "╗");
    EXPECT_EQ(screenRow(10, 1, 24), "╚" + kHorizontal + "╝");
    for (int row = 1; row <= display_writer::kGridRows; ++row) {
      std::string inside;
      for (uint8_t code : display_writer::displayGrid()[row - 1])
        inside += listing::calculatorCharacterUtf8(code);
      EXPECT_EQ(screenRow(2 + row, 1, 24), "║" + inside + "║") << "row " << row;
    }
  }
}

// What is typed shows as the calculator shows it (the glyphs of HP's character table), and the
// grid holds the calculator's codes; ASCII stays as typed.
TEST(BoxEditor, TypedCharactersShowAsTheCalculatorShowsThem) {
  struct Case {
    const char* what;
    std::string keys;   // Escape is added
    std::string codes;  // row 1 of the grid from column 1
    std::string shown;  // what the box's row 1 shows from its first cell
  };
  const std::string alt149 = "\x1b" "1\x1b" "4\x1b" "9";
  const Case cases[] = {
      {"ASCII", "Hi, 1+2=3 {x}", "Hi, 1+2=3 {x}", "Hi, 1+2=3 {x}"},
      {"pi, program brackets, arrow, e acute", "π«»→é", "\x87\xab\xbb\x8d\xe9", "π«»→é"},
      {"Alt 1 4 9 is theta, Alt 1 3 5 pi", alt149 + "\x1b" "1\x1b" "3\x1b" "5", "\x95\x87", "θπ"},
      {"u umlaut, one half, blank, pi", "ü½ π", "\xfc\xbd \x87", "ü½ π"},
      {"x bar typed, and by Alt 1 2 9", "x\u0304\x1b" "1\x1b" "2\x1b" "9", "\x81\x81",
       "x\u0304x\u0304"},
      {"look-alikes", "≪∆►", "\xab\x9b\x86", "«Δ▶"},
      {"Ctrl+Backspace is the grey box", kCtrlBackspace, "\x7f", "▒"},
      {"Alt 1 2 8 is the measured angle", "\x1b" "1\x1b" "2\x1b" "8", "\x80", "∡"},
      {"refused: the euro, a lone mark, typographic quotes", "a€\u0304“”b", "ab", "ab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    edit(c.keys);
    EXPECT_EQ(display_writer::displayGrid(), gridWith({{1, 1, c.codes}}));
    const int length = static_cast<int>(c.codes.size());
    EXPECT_EQ(console::cursorColumn(), 1 + length);
    EXPECT_EQ(screenRow(3, 2, length), c.shown);
  }
}

}  // namespace
