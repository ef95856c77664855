// Tests of the console's screen model: windows, the window-relative cursor, wrapping and scrolling.
#include "console/console.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using console::state;

// The text of a screen row (1-based), trailing blanks cut.
std::string screenRow(int row) {
  std::string text;
  for (const console::Cell& cell : state().cells[row - 1]) text += static_cast<char>(cell.ch);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

struct OutputCase {
  const char* name;
  console::Window window;
  std::string before;  // written at the window's top-left first
  int column, row;     // then the cursor goes here (window-relative)
  std::string text;    // and this is written
  int wantColumn, wantRow;
  std::vector<std::pair<int, std::string>> wantRows;  // screen row, its text
};

TEST(ConsoleOutput, WrapsScrollsAndObeysControlBytes) {
  const std::string full(80, 'x');
  const OutputCase cases[] = {
      {"text to the last column, then a line end, leaves an empty row", {1, 1, 80, 25}, "", 1, 1,
       full + "\r\n", 1, 3, {{1, full}, {2, ""}, {3, ""}}},
      {"a byte in the last cell scrolls at once", {1, 1, 80, 25}, "top\r\nsecond", 80, 25, "Z", 1,
       25, {{1, "second"}, {24, std::string(79, ' ') + "Z"}, {25, ""}}},
      {"a line feed on the last row scrolls", {1, 1, 80, 25}, "top\r\nsecond", 5, 25, "a\n", 6, 25,
       {{1, "second"}, {24, "    a"}, {25, ""}}},
      {"a window wraps and scrolls inside itself", {11, 3, 14, 4}, "", 1, 1, "abcdefghij", 3, 2,
       {{2, ""}, {3, "          efgh"}, {4, "          ij"}, {5, ""}}},
      {"backspace stops at the window's edge and erases nothing", {5, 2, 20, 3}, "", 3, 1,
       "ab\b\b\b\b\bc", 2, 1, {{2, "    c ab"}}},
      {"line feed keeps the column, carriage return goes to column 1", {1, 1, 80, 25}, "", 1, 1,
       "ab\ncd\rX", 2, 2, {{1, "ab"}, {2, "X cd"}}},
      {"the bell leaves the screen alone", {1, 1, 80, 25}, "", 1, 1, "a\ab", 3, 1, {{1, "ab"}}},
      {"other control bytes show as glyphs", {1, 1, 80, 25}, "", 1, 1, std::string("\1\0\x1b", 3),
       4, 1, {{1, std::string("\1\0\x1b", 3)}}},
  };
  for (const OutputCase& c : cases) {
    SCOPED_TRACE(c.name);
    console::setUpDetached();
    console::setWindow(c.window.left, c.window.top, c.window.right, c.window.bottom);
    console::writeField(c.before);
    console::moveCursor(c.column, c.row);
    console::writeField(c.text);
    EXPECT_EQ(console::cursorColumn(), c.wantColumn);
    EXPECT_EQ(console::cursorRow(), c.wantRow);
    for (const auto& [row, text] : c.wantRows) EXPECT_EQ(screenRow(row), text) << "row " << row;
  }
}

TEST(ConsoleOutput, ScrolledInRowIsBlankInTheCurrentAttribute) {
  console::setUpDetached();
  console::setWindow(1, 20, 80, 25);
  console::setForeground(14);
  console::moveCursor(1, 6);
  console::writeLineEnd();
  for (int column = 1; column <= 80; ++column) {
    const console::Cell& cell = state().cells[24][column - 1];
    EXPECT_EQ(cell.ch, ' ');
    EXPECT_EQ(cell.attr, 14);
    EXPECT_TRUE(cell.written);
  }
  EXPECT_FALSE(state().cells[18][0].written);  // above the window: untouched
}

// A character of another set takes its cell as a byte does: it wraps and scrolls with the window,
// in the current attribute, and a byte written over it is a code page 437 cell again.
TEST(ConsoleOutput, ACharacterOfAnotherSetTakesItsCellAsAByteDoes) {
  console::setUpDetached();
  console::setWindow(11, 3, 14, 4);
  console::setForeground(14);
  console::writeField("ab");
  console::writeCharacter(U'π');
  console::writeCharacter(U'x', U'\u0304');
  console::writeCharacter(U'θ');
  EXPECT_EQ(console::cursorColumn(), 2);
  EXPECT_EQ(console::cursorRow(), 2);
  const console::Cell& pi = state().cells[2][12];
  EXPECT_EQ(pi.unicode, U'π');
  EXPECT_EQ(pi.mark, 0u);
  EXPECT_EQ(pi.attr, 14);
  EXPECT_TRUE(pi.written);
  EXPECT_EQ(state().cells[2][13].unicode, U'x');
  EXPECT_EQ(state().cells[2][13].mark, U'\u0304');
  EXPECT_EQ(state().cells[3][10].unicode, U'θ');

  console::moveCursor(3, 1);
  console::writeField('c');
  EXPECT_EQ(state().cells[2][12].unicode, 0u);
  EXPECT_EQ(state().cells[2][12].ch, 'c');
  console::moveCursor(4, 2);
  console::writeCharacter(U'∞');  // the last cell: the window scrolls, θ with it
  EXPECT_EQ(state().cells[2][10].unicode, U'θ');
  EXPECT_EQ(state().cells[2][13].unicode, U'∞');
  EXPECT_EQ(state().cells[3][10].unicode, 0u);
  EXPECT_EQ(state().cells[3][10].ch, ' ');
}

TEST(ConsoleOutput, WriteFieldPadsOnTheLeft) {
  const struct {
    std::string text;
    int width;
    std::string want;
  } cases[] = {
      {"ab", 5, "   ab"},
      {"abcdef", 3, "abcdef"},
      {"", 2, ""},
  };
  for (const auto& c : cases) {
    console::setUpDetached();
    console::writeField(c.text, c.width);
    EXPECT_EQ(screenRow(1), c.want);
    EXPECT_EQ(console::cursorColumn(), 1 + std::max<int>(c.width, c.text.size()));
  }
  console::setUpDetached();
  console::writeField('q', 3);
  EXPECT_EQ(screenRow(1), "  q");
}

TEST(ConsoleCursor, MovesOnlyInsideTheWindow) {
  const struct {
    int column, row;
    bool taken;
  } cases[] = {
      {1, 1, true},  {20, 5, true},  {0, 1, false},  {1, 0, false},  {0, 0, false},
      {21, 1, false}, {1, 6, false}, {-1, 2, false}, {20, 6, false}, {7, 3, true},
  };
  for (const auto& c : cases) {
    console::setUpDetached();
    console::setWindow(11, 6, 30, 10);
    console::moveCursor(2, 2);
    console::moveCursor(c.column, c.row);
    EXPECT_EQ(console::cursorColumn(), c.taken ? c.column : 2) << c.column << "," << c.row;
    EXPECT_EQ(console::cursorRow(), c.taken ? c.row : 2) << c.column << "," << c.row;
    EXPECT_EQ(state().cursorX, 10 + console::cursorColumn());
    EXPECT_EQ(state().cursorY, 5 + console::cursorRow());
  }
}

TEST(ConsoleWindow, TakesOnlyValidWindows) {
  const struct {
    console::Window window;
    bool taken;
  } cases[] = {
      {{1, 1, 80, 25}, true},  {{30, 5, 51, 11}, true}, {{5, 5, 5, 5}, true},
      {{0, 1, 80, 25}, false}, {{1, 0, 80, 25}, false}, {{1, 1, 81, 25}, false},
      {{1, 1, 80, 26}, false}, {{6, 1, 5, 25}, false},  {{1, 9, 80, 8}, false},
  };
  for (const auto& c : cases) {
    console::setUpDetached();
    console::setWindow(2, 3, 40, 20);
    console::moveCursor(4, 4);
    console::setWindow(c.window.left, c.window.top, c.window.right, c.window.bottom);
    console::Window want = c.taken ? c.window : console::Window{2, 3, 40, 20};
    const console::Window& got = state().window;
    EXPECT_EQ(got.left, want.left);
    EXPECT_EQ(got.top, want.top);
    EXPECT_EQ(got.right, want.right);
    EXPECT_EQ(got.bottom, want.bottom);
    EXPECT_EQ(state().cursorX, c.taken ? want.left : 5);
    EXPECT_EQ(state().cursorY, c.taken ? want.top : 6);
  }
}

TEST(ConsoleWindow, ClearBlanksOnlyTheWindowInTheCurrentAttribute) {
  console::setUpDetached();
  console::writeField(std::string(80 * 3, '#'));
  console::setWindow(3, 2, 6, 2);
  console::setForeground(1);
  console::writeField("zz");
  console::clearWindow();
  EXPECT_EQ(screenRow(2), "##    " + std::string(74, '#'));
  EXPECT_EQ(state().cells[1][2].attr, 1);
  EXPECT_EQ(console::cursorColumn(), 1);
  EXPECT_EQ(state().cursorX, 3);
}

TEST(ConsoleAttributes, ForegroundKeepsTheBackground) {
  const struct {
    console::Attribute start;
    int colour;
    console::Attribute want;
  } cases[] = {
      {0x07, 14, 0x0E},  {0x07, 142, 0x8E}, {0x17, 142, 0x9E}, {0x17, 14, 0x1E},
      {0x70, 0, 0x70},   {0x07, 16, 0x80},  {0x47, 31, 0xCF},  {0x07, 7, 0x07},
  };
  for (const auto& c : cases) {
    console::setUpDetached({}, c.start);
    console::setForeground(c.colour);
    EXPECT_EQ(state().attr, c.want) << "colour " << c.colour;
    console::writeField("w");
    EXPECT_EQ(state().cells[0][0].attr, c.want);
    console::restoreColors();
    EXPECT_EQ(state().attr, c.start);
  }
  console::setUpDetached({}, 0x9F);  // blink is not part of the start-up attribute
  EXPECT_EQ(state().startAttr, 0x1F);
}

struct LineCase {
  const char* name;
  std::string keys;
  int capacity;
  std::string want;
  std::string wantRow1;  // the echo
};

TEST(ConsoleReadLine, EditsAndCutsTheLine) {
  std::string typed130;
  for (int i = 0; i < 130; ++i) typed130 += static_cast<char>('A' + i % 26);
  const LineCase cases[] = {
      {"130 typed characters keep 126", typed130 + "\r", 255, typed130.substr(0, 126),
       typed130.substr(0, 80)},
      {"capacity cuts what is returned, not what is echoed", "abcdef\r", 3, "abc", "abcdef"},
      {"backspace erases the last", "abc\x7f" "d\r", 255, "abd", "abd"},
      {"backspace on an empty line does nothing", "\x7f\x7f" "a\r", 255, "a", "a"},
      {"escape erases everything", "abc\x1b", 255, "xy", "xy"},
      {"extended and control keys do nothing", "a\x1b[A\x01\x1b[3~\tb\r", 255, "ab", "ab"},
      {"code page 437 characters from UTF-8", "\xc3\xbc\xc3\xb2\r", 255, "\x81\x95", "\x81\x95"},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    console::setUpDetached(c.keys);
    if (c.keys.back() == '\x1b') console::typeDetached("xy\r");
    EXPECT_EQ(console::readLine(c.capacity), c.want);
    EXPECT_EQ(screenRow(1), c.wantRow1);
    EXPECT_EQ(console::cursorColumn(), 1);  // Enter echoed a line end
  }
  console::setUpDetached(typed130 + "\r");
  console::readLine(255);
  EXPECT_EQ(screenRow(2), typed130.substr(80, 46));
  EXPECT_EQ(console::cursorRow(), 3);
}

TEST(ConsoleReadLine, CtrlBreakIsIgnoredWithTheCheckOff) {
  console::setUpDetached("a\x03" "b\r");
  console::setBreakCheck(false);
  EXPECT_EQ(console::readLine(255), "ab");
}

TEST(ConsoleKeys, ExtendedKeysGiveZeroThenTheScanCode) {
  const struct {
    std::string bytes;
    std::vector<int> codes;
  } cases[] = {
      {"\x1b[A", {0, 72}},  {"\x1b[D", {0, 75}},  {"\x1b[C", {0, 77}}, {"\x1b[B", {0, 80}},
      {"\x1bOA", {0, 72}},  {"\x1b[3~", {0, 83}}, {"a", {97}},         {"\r", {13}},
      {"\x7f", {8}},        {"\x1b", {27}},       {"\xc3\xbc", {129}},
  };
  for (const auto& c : cases) {
    console::setUpDetached(c.bytes);
    for (int code : c.codes) {
      EXPECT_TRUE(console::keyAvailable());
      EXPECT_EQ(console::getKey(), code) << testing::PrintToString(c.bytes);
    }
    EXPECT_FALSE(console::keyAvailable());
  }
}

// A set of the test's own: A and B are 200 and 201, x with a combining macron 202.
int testCode(char32_t character, char32_t mark) {
  if (mark != 0) return character == U'x' && mark == U'\u0304' ? 202 : -1;
  return character == U'A' || character == U'B' ? 200 + static_cast<int>(character - U'A') : -1;
}
bool testTakesMark(char32_t character) { return character == U'x'; }
constexpr console::TypedCharacterSet kTestSet{testCode, testTakesMark};

// With a typed set, getKey gives its codes, and a character it lacks as 0 and the scan code 255;
// without one, code page 437's.
TEST(ConsoleKeys, TypedCharactersTakeTheirCodesInTheSetGiven) {
  const struct {
    const console::TypedCharacterSet* set;
    std::string typed;
    std::vector<int> codes;
  } cases[] = {
      {&kTestSet, "ABx\u0304", {200, 201, 202}},
      {&kTestSet, "ü\r", {0, 255, 13}},
      {&kTestSet, "\x1b" "1\x1b" "2\x1b" "9", {129}},
      {nullptr, "ABü€\r", {'A', 'B', 129, 13}},
  };
  for (const auto& c : cases) {
    console::setUpDetached(c.typed);
    console::setTypedCharacters(c.set);
    for (int code : c.codes) EXPECT_EQ(console::getKey(), code) << testing::PrintToString(c.typed);
    EXPECT_FALSE(console::keyAvailable());
  }
}

TEST(ConsoleKeys, CtrlBreakIsAKeyWithTheCheckOff) {
  console::setUpDetached("\x03x");
  console::setBreakCheck(false);
  EXPECT_EQ(console::getKey(), 3);
  EXPECT_EQ(console::getKey(), 'x');
}

TEST(ConsoleKeysDeathTest, CtrlBreakEndsTheProgramWithTheCheckOn) {
  const std::function<void()> nextOperations[] = {
      [] { console::writeField("x"); },
      [] { console::getKey(); },
      [] { console::keyAvailable(); },
      [] { console::readLine(10); },
  };
  for (const auto& operation : nextOperations) {
    EXPECT_EXIT(
        {
          console::setUpDetached("ab\x03");
          operation();
        },
        testing::ExitedWithCode(255), "");
  }
}

}  // namespace
