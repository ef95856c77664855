// Tests of the renderer: what a terminal emulator shows after the console's frames are drawn.
#include "console/render.h"

#include <gtest/gtest.h>
#include <iconv.h>
#include <vterm.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <random>
#include <string>

#include "console/console.h"

namespace {

using console::state;

// A real terminal emulator, to see what the renderer's bytes show.
struct Emulator {
  VTerm* vt;
  VTermScreen* screen;
  bool cursorVisible = true;  // as the last DECTCEM left it
  Emulator(int columns, int rows) : vt(vterm_new(rows, columns)) {
    vterm_set_utf8(vt, 1);
    screen = vterm_obtain_screen(vt);
    static VTermScreenCallbacks callbacks{};
    callbacks.settermprop = [](VTermProp prop, VTermValue* value, void* self) {
      if (prop == VTERM_PROP_CURSORVISIBLE)
        static_cast<Emulator*>(self)->cursorVisible = value->boolean != 0;
      return 1;
    };
    vterm_screen_set_callbacks(screen, &callbacks, this);
    vterm_screen_reset(screen, 1);
  }
  ~Emulator() { vterm_free(vt); }
  Emulator(const Emulator&) = delete;
  Emulator& operator=(const Emulator&) = delete;

  void feed(const std::string& bytes) { vterm_input_write(vt, bytes.data(), bytes.size()); }
  VTermScreenCell cell(int column, int row) const {  // 1-based
    VTermScreenCell c{};
    vterm_screen_get_cell(screen, VTermPos{row - 1, column - 1}, &c);
    return c;
  }
  VTermPos cursor() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt), &pos);
    return pos;
  }
  // What the terminal writes next in: true for its own colours without blink.
  bool penIsPlain() const {
    VTermValue fg{}, bg{}, blink{};
    VTermState* state = vterm_obtain_state(vt);
    vterm_state_get_penattr(state, VTERM_ATTR_FOREGROUND, &fg);
    vterm_state_get_penattr(state, VTERM_ATTR_BACKGROUND, &bg);
    vterm_state_get_penattr(state, VTERM_ATTR_BLINK, &blink);
    return VTERM_COLOR_IS_DEFAULT_FG(&fg.color) && VTERM_COLOR_IS_DEFAULT_BG(&bg.color) &&
           !blink.boolean;
  }
};

// The glyph of a code page 437 byte, from glibc's own table (control bytes have none there).
char32_t oracleGlyph(uint8_t byte) {
  iconv_t cd = iconv_open("UTF-32LE", "IBM437");
  char in = static_cast<char>(byte);
  char32_t out = 0;
  char* inp = &in;
  char* outp = reinterpret_cast<char*>(&out);
  size_t inLeft = 1, outLeft = sizeof out;
  iconv(cd, &inp, &inLeft, &outp, &outLeft);
  iconv_close(cd);
  return out;
}

// The xterm palette index a DOS colour must show as (-1: the terminal's default).
int paletteForeground(int dos) {
  // DOS black, blue, green, cyan, red, magenta, brown, grey.
  constexpr int kAnsi[] = {0, 4, 2, 6, 1, 5, 3, 7};
  if (dos == 7) return -1;
  return dos < 8 ? kAnsi[dos] : 8 + kAnsi[dos - 8];
}
int paletteBackground(int dos) {
  constexpr int kAnsi[] = {0, 4, 2, 6, 1, 5, 3, 7};
  return dos == 0 ? -1 : kAnsi[dos];
}
int palette(const VTermColor& colour, bool foreground) {
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour))
    return -1;
  return VTERM_COLOR_IS_INDEXED(&colour) ? colour.indexed.idx : -2;
}

// The console drawn on an emulated terminal by the driver's own renderer.
struct Rig {
  Emulator emulator;
  console::Placement placement;
  console::Shown shown;
  bool noColor = false;
  std::string last;  // the bytes of the last update
  int fill;          // what the terminal showed before (0: nothing)

  // A terminal of the size whose cursor stands at (1, cursorRow), showing `fill` everywhere.
  Rig(int columns, int rows, int cursorRow, char fill = 0, std::string_view keys = {})
      : emulator(columns, rows), fill(fill) {
    if (fill) {
      for (int row = 1; row <= rows; ++row)
        emulator.feed("\x1b[" + std::to_string(row) + "H" + std::string(columns, fill));
    }
    emulator.feed("\x1b[" + std::to_string(cursorRow) + "H");
    int consoleRow = 0;
    placement = console::placeConsole(columns, rows, cursorRow, consoleRow);
    shown.cursorRow = cursorRow;
    shown.cursorColumn = 1;
    console::setUpDetached(keys);
    console::moveCursor(1, consoleRow);
  }

  size_t update() {
    last.clear();
    console::renderUpdate(shown, placement, state(), console::takeChanges(), noColor, last);
    emulator.feed(last);
    return last.size();
  }

  // Every visible cell the console wrote shows its glyph and attribute; the others show what the
  // terminal had; the cursor stands where the console's is.
  void expectShowsState() const {
    for (int row = placement.viewTop; row < placement.viewTop + placement.rows; ++row) {
      int termRow = placement.firstRow + row - placement.viewTop;
      for (int column = 1; column <= placement.columns; ++column) {
        const console::Cell& want = state().cells[row - 1][column - 1];
        VTermScreenCell got = emulator.cell(column, termRow);
        SCOPED_TRACE("console cell " + std::to_string(column) + "," + std::to_string(row));
        if (!want.written) {
          if (fill) {
            ASSERT_TRUE(got.chars[0] == char32_t(fill) || got.chars[0] == ' ' || got.chars[0] == 0);
          }
          continue;
        }
        if (want.unicode != 0) {
          ASSERT_EQ(got.chars[0], want.unicode);
          ASSERT_EQ(got.chars[1], want.mark);  // a mark in the cell, or none
        } else if (want.ch >= 32 && want.ch != 127) {
          char32_t shownGlyph = got.chars[0] == 0 ? U' ' : got.chars[0];
          ASSERT_EQ(shownGlyph, oracleGlyph(want.ch));
          ASSERT_EQ(got.chars[1], 0u);  // no mark left of a character drawn there before
        }
        int fg = noColor ? -1 : paletteForeground(want.attr & 0x0F);
        int bg = noColor ? -1 : paletteBackground((want.attr >> 4) & 7);
        ASSERT_EQ(palette(got.fg, true), fg);
        ASSERT_EQ(palette(got.bg, false), bg);
        ASSERT_EQ(got.attrs.blink != 0, (want.attr & 0x80) != 0);
      }
    }
    VTermPos cursor = emulator.cursor();
    EXPECT_EQ(cursor.row + 1, placement.firstRow + state().cursorY - placement.viewTop);
    EXPECT_EQ(cursor.col + 1, std::min(state().cursorX, placement.termColumns));
  }
};

TEST(ConsoleRender, ShowsGlyphsAndColoursAsTheTerminalDraws) {
  Rig rig(80, 25, 1);
  for (int colour = 0; colour < 32; ++colour) {
    console::setForeground(colour);
    console::writeField(static_cast<char>('A' + colour % 26));
  }
  console::restoreColors();
  console::writeLineEnd();
  for (int byte = 32; byte < 256; ++byte)
    if (byte != 127) console::writeField(static_cast<char>(byte));
  rig.update();
  rig.expectShowsState();
}

// Characters of another set than code page 437 (here some of the calculator's, x̄ with its
// combining macron among them) show as themselves beside code page 437's, and each overwrite of a
// cell, a mark added or taken away included, shows the new character alone.
TEST(ConsoleRender, CharactersOfAnotherSetShowAsThemselves) {
  Rig rig(80, 25, 1);
  console::writeField("\xC9=");  // ╔ of code page 437
  for (char32_t ch : {U'π', U'θ', U'▒', U'∡', U'≠', U'→', U'«', U'é'}) console::writeCharacter(ch);
  console::writeCharacter(U'x', U'\u0304');
  console::writeField("\xE3");  // π of code page 437
  rig.update();
  rig.expectShowsState();
  EXPECT_EQ(rig.emulator.cell(3, 1).chars[0], U'π');
  EXPECT_EQ(rig.emulator.cell(11, 1).chars[0], U'x');
  EXPECT_EQ(rig.emulator.cell(11, 1).chars[1], U'\u0304');
  EXPECT_EQ(rig.emulator.cell(12, 1).chars[0], U'π');
  EXPECT_EQ(rig.emulator.cursor().col + 1, 13);

  const struct {
    const char* what;
    char32_t character, mark;  // 0: a code page 437 blank
  } overwrites[] = {
      {"the mark taken away", U'x', 0},
      {"the mark given back", U'x', U'\u0304'},
      {"another mark", U'x', U'\u0305'},
      {"a code page 437 blank", 0, 0},
      {"a character again", U'θ', 0},
  };
  for (const auto& o : overwrites) {
    SCOPED_TRACE(o.what);
    console::moveCursor(11, 1);
    if (o.character == 0)
      console::writeField(' ');
    else
      console::writeCharacter(o.character, o.mark);
    EXPECT_LE(rig.update(), 10u);
    rig.expectShowsState();
  }
}

TEST(ConsoleRender, BackgroundsComeFromTheStartAttribute) {
  for (int background = 0; background < 8; ++background) {
    Rig rig(80, 25, 3);
    console::setUpDetached({}, static_cast<console::Attribute>(background << 4 | 7));
    console::moveCursor(1, 3);
    console::writeField("back");
    console::setForeground(142);
    console::writeField("ground");
    rig.update();
    rig.expectShowsState();
  }
}

TEST(ConsoleRender, NoColorKeepsOnlyTheBlink) {
  Rig rig(80, 25, 1);
  rig.noColor = true;
  console::setForeground(142);
  console::writeField("Warning !");
  console::restoreColors();
  console::writeField(" plain");
  rig.update();
  rig.expectShowsState();
  EXPECT_EQ(rig.last.find("93"), std::string::npos);
}

// A row that ends in blinking blanks shows them blinking: a terminal that erases to the end of the
// row gives the erased cells the pen's colours only.
TEST(ConsoleRender, BlinkingBlanksToTheRowsEndBlink) {
  Rig rig(80, 25, 1);
  console::setForeground(142);
  console::writeField("Warning !" + std::string(71, ' '));
  console::restoreColors();
  console::writeField(std::string(80, ' '));
  rig.update();
  rig.expectShowsState();
}

TEST(ConsoleRender, CellsNeverWrittenKeepWhatTheTerminalShowed) {
  Rig rig(90, 30, 12, 'Q');
  console::writeField("hello");
  console::moveCursor(70, 25);
  console::writeField("end");
  rig.update();
  rig.expectShowsState();
  EXPECT_EQ(rig.emulator.cell(6, 12).chars[0], U'Q');
  EXPECT_EQ(rig.emulator.cell(1, 30).chars[0], U'Q');
  EXPECT_EQ(rig.emulator.cell(85, 1).chars[0], U'Q');
}

TEST(ConsoleRender, TypingInSequenceCostsTheCharacter) {
  const struct {
    const char* name;
    console::Window window;
    int cursorRow;
  } cases[] = {
      {"a prompt on a full screen", {1, 1, 80, 25}, 10},
      {"a box's inside", {30, 9, 51, 15}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(80, 25, c.cursorRow);
    console::setWindow(c.window.left, c.window.top, c.window.right, c.window.bottom);
    console::writeField("Name : ");
    rig.update();
    for (char ch : std::string("abcdefghijklm")) {
      console::writeField(ch);
      EXPECT_LE(rig.update(), 2u) << ch;
    }
    rig.expectShowsState();
  }
}

TEST(ConsoleRender, ScrollingMovesRowsInsteadOfDrawingThem) {
  const struct {
    const char* name;
    int termRows, cursorRow;
    console::Window window;
    size_t maxBytes;  // for one scroll and a short new line
  } cases[] = {
      {"full screen, terminal of 25 rows", 25, 25, {1, 1, 80, 25}, 40},
      {"full screen at the foot of a taller terminal", 40, 40, {1, 1, 80, 25}, 40},
      {"full screen at the top of a taller terminal", 40, 3, {1, 1, 80, 25}, 40},
      {"lower half of the screen", 25, 25, {1, 13, 80, 25}, 40},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(80, c.termRows, c.cursorRow, '.');
    console::setWindow(c.window.left, c.window.top, c.window.right, c.window.bottom);
    for (int line = 0; line < 30; ++line) {
      console::writeField("line " + std::to_string(line) + std::string(60, '-'));
      console::writeLineEnd();
    }
    rig.update();
    rig.expectShowsState();
    console::writeField("next");
    console::writeLineEnd();
    EXPECT_LE(rig.update(), c.maxBytes);
    rig.expectShowsState();
  }
}

TEST(ConsoleRender, ClearingErasesRowsButNotBeyondTheConsole) {
  const struct {
    int columns;
    size_t maxBytes;
  } cases[] = {{80, 250}, {100, 2200}};
  for (const auto& c : cases) {
    Rig rig(c.columns, 25, 25, '.');
    console::setUpDetached({}, 0x17);
    console::clearWindow();
    EXPECT_LE(rig.update(), c.maxBytes) << c.columns;
    rig.expectShowsState();
    if (c.columns > 80) {
      EXPECT_EQ(rig.emulator.cell(81, 1).chars[0], U'.');
    }
  }
}

TEST(ConsoleRender, AShortTerminalShowsWhatFitsAroundTheCursor) {
  Rig rig(60, 15, 15);
  console::moveCursor(1, 1);
  console::writeField(std::string(70, 'a') + "\r\n" + "top rows");
  rig.update();
  rig.expectShowsState();
  EXPECT_EQ(rig.placement.viewTop, 1);  // both rows written above the cursor are in sight
  console::moveCursor(5, 25);
  console::writeField("bottom row");
  rig.update();
  rig.expectShowsState();
  EXPECT_EQ(rig.placement.viewTop, 11);
}

TEST(ConsolePlacement, KeepsTheCursorWhereTheTerminalHasIt) {
  const struct {
    const char* name;
    int termRows, cursorRow, consoleRow;  // consoleRow 0: a fresh start
    int wantFirstRow, wantViewTop, wantConsoleRow;
  } cases[] = {
      {"25 rows: the console covers them", 25, 10, 0, 1, 1, 10},
      {"taller, cursor within the first 25 rows", 50, 25, 0, 1, 1, 25},
      {"taller, cursor below: the console at the foot", 50, 30, 0, 26, 1, 5},
      {"shorter: the view shows the console's foot", 15, 15, 0, 1, 11, 25},
      {"shorter, cursor at the top", 15, 1, 0, 1, 11, 11},
      {"resized taller: the cursor's row stays", 40, 20, 12, 9, 1, 12},
      {"resized, the console cannot stand that high", 40, 3, 12, 1, 1, 12},
      {"resized shorter: the view holds the cursor's row", 10, 4, 12, 1, 9, 12},
      {"resized shorter near the top", 10, 8, 3, 1, 1, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int consoleRow = c.consoleRow;
    console::Placement p = console::placeConsole(80, c.termRows, c.cursorRow, consoleRow);
    EXPECT_EQ(p.firstRow, c.wantFirstRow);
    EXPECT_EQ(p.viewTop, c.wantViewTop);
    EXPECT_EQ(consoleRow, c.wantConsoleRow);
    EXPECT_EQ(p.rows, std::min(c.termRows, 25));
    EXPECT_LE(p.firstRow + p.rows - 1, c.termRows);
  }
}

// A terminal under 80 x 25 in either direction hides part of the console: the note says how
// large it must be; one that shows it all gets none.
TEST(ConsolePlacement, OutOfViewNoteSaysHowLargeTheTerminalMustBe) {
  // Columns: the terminal's columns and rows, whether part of the console is out of view.
  constexpr struct {
    int columns, rows;
    bool hidden;
  } kCases[] = {
      {80, 25, false}, {132, 50, false}, {60, 20, true},
      {79, 25, true},  {80, 24, true},   {200, 10, true},
  };
  static_assert(std::size(kCases) == 6);
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.columns) + " x " + std::to_string(c.rows));
    int consoleRow = 0;
    const std::string note =
        console::outOfViewNote(console::placeConsole(c.columns, c.rows, 1, consoleRow), "lcdpage");
    if (!c.hidden) {
      EXPECT_EQ(note, "");
      continue;
    }
    EXPECT_EQ(note, "lcdpage: the screen is 80 x 25, the terminal " + std::to_string(c.columns) +
                        " x " + std::to_string(c.rows) +
                        ": parts of the screen were out of view; make the terminal at least 80 "
                        "columns by 25 rows\n");
  }
}

// Random console work drawn at random moments: the terminal always shows the state.
TEST(ConsoleRender, RandomWorkIsShownExactly) {
  const struct {
    int columns, rows, cursorRow;
  } terminals[] = {{80, 25, 1}, {80, 25, 20}, {100, 40, 33}, {120, 30, 2}, {50, 12, 6}};
  for (const auto& t : terminals) {
    SCOPED_TRACE(std::to_string(t.columns) + "x" + std::to_string(t.rows));
    std::mt19937 random(t.columns * 100 + t.rows);
    Rig rig(t.columns, t.rows, t.cursorRow, '~');
    for (int step = 0; step < 1000; ++step) {
      switch (random() % 8) {
        case 0: {
          // Whole rows half of the time: those scroll on the terminal itself.
          bool wide = random() % 2 == 0;
          int left = wide ? 1 : 1 + random() % 80, top = 1 + random() % 25;
          int right = wide ? 80 : left + random() % (81 - left);
          console::setWindow(left, top, right, top + random() % (26 - top));
          break;
        }
        case 1:
          console::moveCursor(1 + random() % 30, 1 + random() % 25);
          break;
        case 2:
          console::setForeground(random() % 32);
          break;
        case 3:
          if (random() % 4 == 0) console::clearWindow();
          break;
        case 4: {
          // Characters of another set, some with a combining mark, among code page 437's.
          constexpr char32_t kOthers[] = {U'π', U'x', U'▒', U'θ', U'≠', U'A', U' '};
          constexpr char32_t kMarks[] = {0, 0, U'\u0304', U'\u0305'};
          for (int n = random() % 6; n > 0; --n)
            console::writeCharacter(kOthers[random() % std::size(kOthers)],
                                    kMarks[random() % std::size(kMarks)]);
          break;
        }
        default: {
          std::string text;
          for (int n = random() % 40; n > 0; --n) {
            int pick = random() % 20;
            text += pick == 0 ? '\n' : pick == 1 ? '\r' : pick == 2 ? '\b'
                    : pick < 8    ? ' '  // blanks, so that rows look alike
                                  : static_cast<char>(32 + random() % 224);
          }
          console::writeField(text);
        }
      }
      if (random() % 3 == 0) {
        rig.update();
        ASSERT_NO_FATAL_FAILURE(rig.expectShowsState()) << "step " << step;
      }
    }
  }
}

// The bytes that give the terminal back, sent even while an update had the cursor hidden: the
// shell's prompt comes in the terminal's own attribute with its cursor, at the start of the line
// the console's cursor is on, or of the next line when that one has text before the cursor.
TEST(ConsoleRender, RestoreLeavesTheShellALineOfItsOwn) {
  // Columns: the terminal's size and its cursor row at start, the console's cursor, the Linux
  // console, where the terminal's cursor must end (1-based).
  const struct {
    int columns, rows, startRow;
    int column, row;
    bool linuxConsole;
    int wantColumn, wantRow;
  } cases[] = {
      {80, 25, 1, 1, 5, false, 1, 5},     {80, 25, 1, 10, 5, false, 1, 6},
      {80, 25, 1, 2, 5, true, 1, 6},      {80, 25, 25, 30, 25, false, 1, 25},
      {100, 40, 40, 1, 25, false, 1, 40}, {60, 15, 15, 70, 25, false, 1, 15},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.rows) + " at " +
                 std::to_string(c.column) + "," + std::to_string(c.row));
    Rig rig(c.columns, c.rows, c.startRow);
    console::moveCursor(1, 1);
    console::setForeground(142);
    console::writeField("Warning !");
    console::moveCursor(c.column, c.row);
    rig.update();
    rig.emulator.feed("\x1b[?25l");
    rig.emulator.feed(console::restoreBytes(rig.placement, state(), c.linuxConsole));
    EXPECT_EQ(rig.emulator.cursor().col + 1, c.wantColumn);
    EXPECT_EQ(rig.emulator.cursor().row + 1, c.wantRow);
    EXPECT_TRUE(rig.emulator.cursorVisible);
    EXPECT_TRUE(rig.emulator.penIsPlain());
  }
}

}  // namespace
