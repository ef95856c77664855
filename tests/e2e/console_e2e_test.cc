// The console on a real pseudo-terminal, through console_probe: what the terminal shows, the keys
// as codes, resizing, the ways out, and the terminal given back as it was.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/support/fatal_report.h"
#include "tests/support/test_files.h"

namespace e2e {
namespace {

using std::chrono::milliseconds;

RunOptions probe(const std::vector<std::string>& steps, const std::vector<std::string>& env = {}) {
  RunOptions options;
  options.argv = {programPath("console_probe")};
  options.argv.insert(options.argv.end(), steps.begin(), steps.end());
  options.env = env;
  return options;
}

std::string padded(const std::string& utf8, int glyphs, int width = 80) {
  return utf8 + std::string(size_t(width - glyphs), ' ');
}

// The cells from `column` on, `width` of them, as UTF-8 with trailing blanks cut.
std::string region(const Session& s, int column, int row, int width) {
  std::string text;
  for (int c = column; c < column + width; ++c) text += s.cell(c, row).text;
  return text.erase(text.find_last_not_of(' ') + 1);
}

// The rows the step "draw" leaves on an 80 x 25 screen, trailing blanks cut.
std::vector<std::string> drawnRows() {
  std::vector<std::string> rows(25);
  rows[0] = "Default";
  rows[1] = "Yellow";
  rows[2] = "Warning !";
  rows[4] = padded("╔═══╗", 5, 40) + "Window text wraps at";
  rows[5] = padded("║☺⌂ü║", 5, 40) + " column sixty";
  rows[6] = "╚═══╝";
  rows[23] = std::string(68, ' ') + "Bottom right";
  return rows;
}

std::string joined(const std::vector<std::string>& rows) {
  std::string text;
  for (size_t i = 0; i < rows.size(); ++i) text += (i > 0 ? "\n" : "") + rows[i];
  return text;
}

bool brightYellow(const ScreenCell& c) { return c.fg == 11 || (c.fg == 3 && c.bold); }

// The terminal as the shell gets it back: its settings, a visible cursor, plain attributes.
void expectTerminalGivenBack(const Session& s) {
  EXPECT_TRUE(s.terminalRestored());
  EXPECT_TRUE(s.cursorVisible());
  const ScreenCell pen = s.pen();
  EXPECT_EQ(pen.fg, -1);
  EXPECT_EQ(pen.bg, -1);
  EXPECT_FALSE(pen.blink);
  EXPECT_FALSE(pen.bold);
  EXPECT_FALSE(pen.reverse);
}

TEST(ConsoleE2e, ScreenAfterDrawing) {
  Session s(probe({"draw", "keys:1"}));
  ASSERT_TRUE(s.waitForText("Keys:")) << s.screenText() << s.stderrText();
  std::vector<std::string> rows = drawnRows();
  rows[9] = "Keys:";
  EXPECT_EQ(s.screenText(), joined(rows));
  EXPECT_EQ(s.rowText(1), padded("Default", 7));
  EXPECT_EQ(s.cursorColumn(), 6);
  EXPECT_EQ(s.cursorRow(), 10);

  s.type("q");
  EXPECT_EQ(s.waitExit(), 0) << s.stderrText();
  // The normal screen: what the program drew stays, the prompt comes at the console's cursor.
  rows[9] = "Keys: 113";
  rows[10] = "Done";
  EXPECT_EQ(s.screenText(), joined(rows));
  EXPECT_EQ(s.cursorColumn(), 1);
  EXPECT_EQ(s.cursorRow(), 12);
  EXPECT_EQ(s.stdoutText(), "");
  expectTerminalGivenBack(s);
}

TEST(ConsoleE2e, Colours) {
  enum Look { kPlain, kBrightYellow };
  struct Row {
    const char* env;  // nullptr: none
    int row;          // of the draw: 1 "Default", 2 "Yellow", 3 "Warning !", 6 the box
    Look look;
    bool blink;
  };
  const Row rows[] = {
      {nullptr, 1, kPlain, false},
      {nullptr, 2, kBrightYellow, false},
      {nullptr, 3, kBrightYellow, true},
      {nullptr, 6, kPlain, false},
      {"NO_COLOR=1", 1, kPlain, false},
      {"NO_COLOR=1", 2, kPlain, false},
      {"NO_COLOR=1", 3, kPlain, true},
      {"NO_COLOR=", 2, kBrightYellow, false},
      {"NO_COLOR=", 3, kBrightYellow, true},
  };
  for (const Row& row : rows) {
    Session s(probe({"draw"}, row.env ? std::vector<std::string>{row.env} : std::vector<std::string>{}));
    ASSERT_EQ(s.waitExit(), 0) << s.stderrText();
    const std::string what = std::string(row.env ? row.env : "colours") + ", row " +
                             std::to_string(row.row);
    for (int column : {1, 2}) {
      const ScreenCell c = s.cell(column, row.row);
      if (row.look == kPlain) {
        EXPECT_EQ(c.fg, -1) << what;
        EXPECT_FALSE(c.bold) << what;
      } else {
        EXPECT_TRUE(brightYellow(c)) << what << ": fg " << c.fg;
      }
      EXPECT_EQ(c.bg, -1) << what;  // black behind: the terminal's own background
      EXPECT_EQ(c.blink, row.blink) << what;
      EXPECT_FALSE(c.reverse) << what;
    }
    expectTerminalGivenBack(s);
  }
}

TEST(ConsoleE2e, KeysArriveAsCodes) {
  struct Row {
    std::vector<std::string> typed;  // each written on its own after the last one's output settled
    const char* codes;
    const char* env;  // nullptr: none
  };
  const Row rows[] = {
      {{"a", "Z", "~"}, "97 90 126", nullptr},
      {{"\x1b[A", "\x1bOB", "\x1b[D", "\x1b[C"}, "0 72 0 80 0 75 0 77", nullptr},
      {{"\x1b[3~", "\x1bOP"}, "0 83 0 59", nullptr},
      {{"\xc3\xbc", "\xc3\xb2", "\xe2\x98\xba"}, "129 149 1", nullptr},
      {{"\r", "\x7f", "\t"}, "13 8 9", nullptr},
      {{"\x1b"}, "27", nullptr},
      {{"\x1b" "1" "\x1b" "4" "\x1b" "9"}, "149", nullptr},
      {{"\x1b" "6" "\x1b" "5"}, "65", nullptr},  // half a second without a key ends it
      {{"\x1b" "6" "\x1b" "5" "x"}, "65 120", nullptr},
      {{"\x1b[1;2A", "\x1b[5~"}, "0 72 0 73", "TERM=screen"},
      // xterm's Shift+F3 and Ctrl+F3 look like a cursor report, which came long before.
      {{"\x1b[1;2R", "\x1b[1;5R"}, "0 86 0 96", nullptr},
      {{"\xc2\x95"}, "149", "TERM=linux"},
  };
  for (const Row& row : rows) {
    const std::string expected = std::string("Keys: ") + row.codes;
    const int count = int(std::count(expected.begin(), expected.end(), ' '));
    Session s(probe({"keys:" + std::to_string(count)},
                    row.env ? std::vector<std::string>{row.env} : std::vector<std::string>{}));
    ASSERT_TRUE(s.waitForText("Keys:")) << s.stderrText();
    for (const std::string& bytes : row.typed) {
      s.type(bytes);
      s.settle(milliseconds(150));
    }
    EXPECT_TRUE(s.waitForText(expected)) << expected << "\n" << s.screenText();
    EXPECT_EQ(s.waitExit(), 0) << expected;
    EXPECT_EQ(s.rowText(1), padded(expected, int(expected.size())));
    expectTerminalGivenBack(s);
  }
}

TEST(ConsoleE2e, LineInput) {
  struct Row {
    std::vector<std::string> typed;
    const char* shown;
  };
  const Row rows[] = {
      {{"hello", "\r"}, "[hello]"},
      {{"ab", "\x7f", "cd\r"}, "[acd]"},  // Backspace is the terminal's erase character
      {{"abc", "\x1b", "xy\r"}, "[xy]"},   // Escape erases it all
      {{"a", "\x1b[A", "\x03", "b\r"}, "[ab]"},
      {{"\xc3\xbc" "ber\r"}, "[über]"},
  };
  for (const Row& row : rows) {
    Session s(probe({"break-off", "line"}));
    ASSERT_TRUE(s.waitForText("Line: ")) << s.stderrText();
    for (const std::string& bytes : row.typed) {
      s.type(bytes);
      s.settle(milliseconds(150));
    }
    ASSERT_EQ(s.waitExit(), 0) << row.shown;
    EXPECT_EQ(s.rowText(2).substr(0, std::string(row.shown).size()), row.shown) << s.screenText();
    expectTerminalGivenBack(s);
  }
}

// The console starts at the terminal's cursor and leaves what it never wrote as it was.
TEST(ConsoleE2e, StartsAtTheCursorBelowEarlierOutput) {
  RunOptions options = probe({"line"});
  options.initialScreen = "$ console_probe line\r\n";
  Session s(options);
  ASSERT_TRUE(s.waitForText("Line: ")) << s.stderrText();
  EXPECT_EQ(s.cursorColumn(), 7);
  EXPECT_EQ(s.cursorRow(), 2);
  s.type("hi\r");
  ASSERT_EQ(s.waitExit(), 0);
  const char* shown[] = {"$ console_probe line", "Line: hi", "[hi]", "Done", ""};
  for (int row = 1; row <= 5; ++row) EXPECT_EQ(region(s, 1, row, 80), shown[row - 1]);
  EXPECT_EQ(s.cursorColumn(), 1);
  EXPECT_EQ(s.cursorRow(), 5);
  expectTerminalGivenBack(s);
}

// At the terminal's last row the console's scrolling is the terminal's own: earlier output moves
// up into the terminal's history, as with any command's output.
TEST(ConsoleE2e, ScrollsAtTheBottomLikeCommandOutput) {
  for (int rows : {25, 40}) {
    RunOptions options = probe({"line"});
    options.rows = rows;
    std::vector<std::string> expected;
    for (int i = 1; i < rows; ++i) {
      options.initialScreen += "old " + std::to_string(i) + "\r\n";
      if (i > 3) expected.push_back("old " + std::to_string(i));
    }
    for (const char* line : {"Line: x", "[x]", "Done", ""}) expected.push_back(line);
    Session s(options);
    ASSERT_TRUE(s.waitForText("Line: ")) << s.stderrText();
    EXPECT_EQ(s.cursorRow(), rows);
    s.type("x\r");
    ASSERT_EQ(s.waitExit(), 0);
    EXPECT_EQ(s.screenText(), joined(expected)) << rows << " rows";
    EXPECT_EQ(s.scrollbackText(), "old 1\nold 2\nold 3") << rows << " rows";
    EXPECT_EQ(s.cursorColumn(), 1);
    EXPECT_EQ(s.cursorRow(), rows);
    expectTerminalGivenBack(s);
  }
}

// The top-left corner of the 80 x 25 console on a larger terminal: where "Default" stands.
bool findConsole(const Session& s, int columns, int& left, int& top) {
  for (top = 1; top <= 25; ++top) {
    for (left = 1; left + 6 <= columns; ++left) {
      if (region(s, left, top, 7) == "Default") return true;
    }
  }
  return false;
}

TEST(ConsoleE2e, ResizeDrawsTheWholeScreenAgain) {
  Session s(probe({"draw", "keys:2"}));
  ASSERT_TRUE(s.waitForText("Keys:")) << s.stderrText();
  std::vector<std::string> rows = drawnRows();
  rows[9] = "Keys:";

  // A terminal that lost its picture on resizing gets it all back.
  s.feedEmulator("\x1b[2J");
  s.resize(100, 30);
  ASSERT_TRUE(s.waitForText("Bottom right")) << s.screenText();
  s.settle();
  int left = 0, top = 0;
  ASSERT_TRUE(findConsole(s, 100, left, top)) << s.screenText();
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(region(s, left, top + row - 1, 80), rows[size_t(row - 1)]) << "row " << row;
  }
  EXPECT_TRUE(brightYellow(s.cell(left, top + 1)));

  // Smaller than the console: it keeps working, and shows it all once there is room again.
  s.resize(50, 15);
  s.settle();
  s.type("A");
  s.settle();
  s.resize(80, 25);
  rows[9] = "Keys: 65";
  ASSERT_TRUE(s.waitUntil([&] { return s.screenText() == joined(rows); }))
      << s.screenText();
  EXPECT_TRUE(brightYellow(s.cell(1, 3)));
  EXPECT_TRUE(s.cell(1, 3).blink);
  EXPECT_EQ(s.cursorColumn(), 9);
  EXPECT_EQ(s.cursorRow(), 10);
  s.type("B");
  EXPECT_EQ(s.waitExit(), 0);
  expectTerminalGivenBack(s);
}

TEST(ConsoleE2e, StartsOnATerminalSmallerThanTheConsole) {
  RunOptions options = probe({"draw", "keys:1"});
  options.columns = 50;
  options.rows = 15;
  Session s(options);
  // What fits around the cursor is shown, from the console's top.
  ASSERT_TRUE(s.waitForText("Keys:")) << s.stderrText();
  s.settle();
  const char* shown[] = {"Default", "Yellow", "Warning !", "", "╔═══╗", "║☺⌂ü║", "╚═══╝", "", "",
                         "Keys:"};
  for (int row = 1; row <= 10; ++row) EXPECT_EQ(region(s, 1, row, 20), shown[row - 1]) << row;
  EXPECT_EQ(s.cursorRow(), 10);
  s.resize(80, 25);
  std::vector<std::string> rows = drawnRows();
  rows[9] = "Keys:";
  EXPECT_TRUE(s.waitUntil([&] { return s.screenText() == joined(rows); })) << s.screenText();
  s.type("q");
  EXPECT_EQ(s.waitExit(), 0);
  expectTerminalGivenBack(s);
}

// A terminal too small for the console keeps its screen undisturbed while the program runs; as
// the program ends, whichever way, one line on standard error below the screen says how large the
// terminal must be. A terminal that shows all of the console at the end gets none.
TEST(ConsoleE2e, ATerminalTooSmallIsToldAtTheEnd) {
  // Columns: the terminal's size at start, its size before the end (0: the same), how the program
  // ends (typed keys, or a signal when empty), whether the line comes.
  struct Row {
    int columns, rows;
    int laterColumns, laterRows;
    const char* typed;
    int signal;
    bool told;
  };
  const Row rows[] = {
      {80, 25, 0, 0, "q", 0, false},
      {100, 30, 0, 0, "q", 0, false},
      {60, 20, 0, 0, "q", 0, true},
      {80, 24, 0, 0, "q", 0, true},
      {60, 20, 80, 25, "q", 0, false},
      {80, 25, 70, 25, "q", 0, true},
      {60, 20, 0, 0, "\x03", 0, true},  // Ctrl-Break, exit code 255
      {60, 20, 0, 0, "", SIGTERM, true},
  };
  for (const Row& row : rows) {
    const int columns = row.laterColumns ? row.laterColumns : row.columns;
    const int lines = row.laterRows ? row.laterRows : row.rows;
    const std::string what = std::to_string(row.columns) + " x " + std::to_string(row.rows) +
                             " then " + std::to_string(columns) + " x " + std::to_string(lines) +
                             (row.signal ? std::string(", ") + strsignal(row.signal) : "");
    RunOptions options = probe({"draw", "break-on", "keys:1"});
    options.columns = row.columns;
    options.rows = row.rows;
    Session s(options);
    ASSERT_TRUE(s.waitForText("Keys:")) << what << s.stderrText();
    s.settle();
    if (row.laterColumns) {
      s.resize(row.laterColumns, row.laterRows);
      s.settle();
    }
    EXPECT_EQ(s.stderrText(), "") << what;
    if (row.signal) {
      s.sendSignal(row.signal);
    } else {
      s.type(row.typed);
    }
    EXPECT_NE(s.waitExit(), -1) << what;
    const std::string note = "console_probe: the screen is 80 x 25, the terminal " +
                             std::to_string(columns) + " x " + std::to_string(lines) +
                             ": parts of the screen were out of view; make the terminal at least "
                             "80 columns by 25 rows\n";
    EXPECT_EQ(s.stderrText(), row.told ? note : "") << what;
    expectTerminalGivenBack(s);
  }
}

TEST(ConsoleE2e, WaysOut) {
  constexpr int kAnyFailure = -2;  // ended, with a code other than 0
  struct Row {
    const char* breakStep;
    const char* typed;  // nullptr: the signal instead
    int signal;
    int exitCode;
    const char* row10;  // what the row shows afterwards
    int cursorColumn, cursorRow;
  };
  const Row rows[] = {
      {"break-on", "q", 0, 0, "Keys: 113", 1, 12},
      {"break-on", "\x03", 0, 255, "Keys:^C", 1, 11},
      {"break-on", nullptr, SIGINT, 255, "Keys:^C", 1, 11},
      {"break-off", "\x03", 0, 0, "Keys: 3", 1, 12},
      {"break-off", nullptr, SIGINT, 0, "Keys: 3", 1, 12},
      // An ending signal leaves the prompt at the start of the line below the console's cursor.
      {"break-on", nullptr, SIGTERM, kAnyFailure, "Keys:", 1, 11},
      {"break-on", nullptr, SIGHUP, kAnyFailure, "Keys:", 1, 11},
      {"break-on", nullptr, SIGQUIT, kAnyFailure, "Keys:", 1, 11},
      {"break-on", nullptr, SIGSEGV, kAnyFailure, "Keys:", 1, 11},
      {"break-on", nullptr, SIGABRT, kAnyFailure, "Keys:", 1, 11},
      // Standard output into a pipe whose reader has gone, and a signal sent by a user.
      {"break-on", nullptr, SIGPIPE, kAnyFailure, "Keys:", 1, 11},
      {"break-on", nullptr, SIGUSR1, kAnyFailure, "Keys:", 1, 11},
      // Signals that few programs think of, which end a program all the same.
      {"break-on", nullptr, SIGSTKFLT, kAnyFailure, "Keys:", 1, 11},
      {"break-on", nullptr, SIGPWR, kAnyFailure, "Keys:", 1, 11},
      {"break-on", nullptr, SIGRTMAX, kAnyFailure, "Keys:", 1, 11},
  };
  for (const Row& row : rows) {
    const std::string what = std::string(row.breakStep) + ", " +
                             (row.typed ? "typed" : strsignal(row.signal));
    Session s(probe({"draw", row.breakStep, "keys:1"}));
    ASSERT_TRUE(s.waitForText("Keys:")) << what << s.stderrText();
    if (row.typed) {
      s.type(row.typed);
    } else {
      s.sendSignal(row.signal);
    }
    const int code = s.waitExit();
    if (row.exitCode == kAnyFailure) {
      EXPECT_NE(code, 0) << what;
      EXPECT_NE(code, -1) << what;
    } else {
      EXPECT_EQ(code, row.exitCode) << what;
    }
    EXPECT_EQ(s.rowText(10), padded(row.row10, int(std::string(row.row10).size()))) << what;
    EXPECT_EQ(s.rowText(1), padded("Default", 7)) << what;
    EXPECT_EQ(s.cursorColumn(), row.cursorColumn) << what;
    EXPECT_EQ(s.cursorRow(), row.cursorRow) << what;
    expectTerminalGivenBack(s);
  }
}

// A terminal whose window is closed: the program ends, whether the hang-up signal reaches it (it
// leads its session) or not (a shell that ignores the signal runs it, or started it with the
// signal ignored, as nohup does), waiting for a key or polling for one. It never spins on a
// terminal that only reports its end.
TEST(ConsoleE2e, AHungUpTerminalEndsTheProgram) {
  struct Row {
    const char* step;
    const char* shell;  // nullptr: run directly; else how `sh -c` that ignores SIGHUP runs it
    int exitCode;
  };
  const Row rows[] = {
      {"keys:1", nullptr, 128 + SIGHUP},
      {"poll", nullptr, 128 + SIGHUP},
      {"keys:1", "", 161},  // the read fault on the terminal, as a fatal I/O error
      {"poll", "", 161},
      {"keys:1", "exec", 161},
  };
  for (const Row& row : rows) {
    const std::string what = std::string(row.step) + (row.shell ? " under a shell " : "") +
                             (row.shell ? row.shell : "");
    RunOptions options = probe({"draw", row.step});
    if (row.shell) {
      const std::string script = std::string("trap '' HUP; ") + row.shell + " \"$0\" draw " +
                                 row.step + "; exit $?";
      options.argv = {"/bin/sh", "-c", script, programPath("console_probe")};
    }
    Session s(options);
    ASSERT_TRUE(s.waitForText(row.step[0] == 'k' ? "Keys:" : "Poll:")) << what << s.stderrText();
    s.settle();
    s.hangUp();
    EXPECT_EQ(s.waitExit(), row.exitCode) << what << "\n" << s.stderrText();
    if (row.exitCode == 161) {
      EXPECT_TRUE(support::isFatalReport(s.stdoutText(), 161)) << what;
      EXPECT_NE(s.stderrText().find("/dev/tty"), std::string::npos) << what << s.stderrText();
    }
  }
}

// With the hang-up switch on, a program at work goes on when its terminal goes away, whether the
// hang-up signal reaches it or only the failed writes tell (its shell ignores the signal), and ends
// with its own exit code once its work is done; with the switch off the hang-up ends it.
TEST(ConsoleE2e, AHangUpLetsWorkFinishWhenSwitchedOn) {
  struct Row {
    const char* step;
    bool ignoredByShell;  // run by `sh -c` that ignores SIGHUP
    int exitCode;
  };
  const Row rows[] = {
      {"hangup-finishes", false, 0},
      {"hangup-finishes", true, 0},
      {"hangup-ends", false, 128 + SIGHUP},
      {"hangup-ends", true, 161},  // the break check reads the hung-up terminal: a read fault
  };
  support::TempDir folder("console_e2e");
  const std::string done = (folder.path() / "done").string();
  for (const Row& row : rows) {
    const std::string what = std::string(row.step) + (row.ignoredByShell ? " under a shell" : "");
    unlink(done.c_str());
    RunOptions options = probe({"draw", row.step, "work:" + done});
    if (row.ignoredByShell) {
      options.argv = {"/bin/sh", "-c", "trap '' HUP; exec \"$0\" draw " + std::string(row.step) +
                                           " work:" + done,
                      programPath("console_probe")};
    }
    Session s(options);
    ASSERT_TRUE(s.waitForText("Work:")) << what << s.stderrText();
    s.hangUp();
    if (row.exitCode == 0) {
      // Still at work after the hang-up: it ends only once its work is done.
      EXPECT_EQ(s.waitExit(milliseconds(300)), -1) << what << s.stderrText();
      support::writeFile(done, "");
    }
    EXPECT_EQ(s.waitExit(), row.exitCode) << what << "\n" << s.stderrText();
    if (row.exitCode == 0) {
      EXPECT_EQ(s.stdoutText(), "") << what;
      EXPECT_EQ(s.stderrText(), "") << what;
    }
  }
}

// A terminal that never says where its cursor is: the console starts after a short wait, at the
// terminal's foot, as after a shell prompt.
TEST(ConsoleE2e, StartsWhenTheTerminalDoesNotAnswer) {
  RunOptions options = probe({"draw", "keys:1"});
  options.answerQueries = false;
  Session s(options);
  ASSERT_TRUE(s.waitForText("Keys:", milliseconds(3000))) << s.screenText() << s.stderrText();
  s.type("q");
  EXPECT_TRUE(s.waitForText("Keys: 113")) << s.screenText();
  EXPECT_EQ(s.waitExit(), 0);
  EXPECT_EQ(s.rowText(1), padded("Default", 7));
  expectTerminalGivenBack(s);
}

TEST(ConsoleE2e, ToneRingsTheBell) {
  struct Row {
    const char* term;
    bool pitch;  // the Linux console's own pitch and duration sequences
  };
  const Row rows[] = {{"TERM=xterm-256color", false}, {"TERM=linux", true}};
  for (const Row& row : rows) {
    Session s(probe({"tone"}, {row.term}));
    ASSERT_EQ(s.waitExit(), 0) << s.stderrText();
    EXPECT_GE(s.bellCount(), 1) << row.term;
    EXPECT_EQ(s.terminalOutput().find("\x1b[10;880]") != std::string::npos, row.pitch) << row.term;
    EXPECT_EQ(s.rowText(1).substr(0, 4), "Tone");
    expectTerminalGivenBack(s);
  }
}

TEST(ConsoleE2e, WithoutATerminalSaysSoInOneLine) {
  const DetachedResult r = runWithoutTerminal(probe({"draw", "keys:1"}));
  EXPECT_NE(r.exitCode, 0);
  EXPECT_NE(r.exitCode, -1) << "still running";
  EXPECT_EQ(r.stdoutText, "");
  ASSERT_FALSE(r.stderrText.empty());
  EXPECT_EQ(r.stderrText.find('\n'), r.stderrText.size() - 1) << r.stderrText;
}

// The programs name themselves in that line, before they touch the printer or any file.
TEST(ConsoleE2e, ProgramsWithoutATerminalNameThemselves) {
  ASSERT_TRUE(support::isCharacterDevice("/dev/null"));
  for (const std::string name : {"qaxprint", "lcdpage"}) {
    RunOptions o;
    o.argv = {programPath(name), "NAME"};
    o.env = {"LPT1=/dev/null"};
    const DetachedResult r = runWithoutTerminal(o);
    EXPECT_NE(r.exitCode, 0) << name;
    EXPECT_EQ(r.stderrText.rfind(name + ": ", 0), 0u) << r.stderrText;
    EXPECT_EQ(r.stdoutText, "") << name;
  }
}

// A terminal whose type says it cannot place the cursor (an editor's shell buffer has TERM=dumb,
// an entry without cup says so too) gets nothing: one plain line on standard error, exit code 1,
// before the printer or any file is touched. A type terminfo does not know is taken as an ANSI
// terminal, as the emulators without an entry on this machine are.
TEST(ConsoleE2e, ATerminalThatCannotPlaceTheCursorIsRefused) {
  ASSERT_TRUE(support::isCharacterDevice("/dev/null"));
  support::TempDir dir("console_e2e_term");
  const std::string folder = dir.path().string();
  support::writeFile(dir.path() / "entry.src",
                         "hp48-glass|a glass teletype,\n\tam, cols#80,\n");
  const bool tic = std::system(("tic -o '" + folder + "' '" + folder +
                                "/entry.src' >/dev/null 2>&1").c_str()) == 0;
  // Columns: the environment, whether the program is refused.
  struct Case {
    std::vector<std::string> env;
    bool refused;
  };
  const Case cases[] = {
      {{"TERM=dumb"}, true},
      {{"TERM=hp48-glass", "TERMINFO=" + folder}, tic},
      {{"TERM=hp48-unknown-emulator", "TERMINFO=" + folder}, false},
  };
  for (const std::string name : {"qaxprint", "lcdpage"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(name + " with " + c.env.front());
      RunOptions o;
      o.argv = {programPath(name), "NAME"};
      o.env = c.env;
      o.env.push_back("LPT1=/dev/null");
      o.cwd = folder;
      Session s(o);
      if (!c.refused) {
        ASSERT_TRUE(s.waitForText(name == "qaxprint" ? "Wrong file parameter"
                                                     : "Creating HP program NAME..."))
            << s.screenText();
        s.sendSignal(SIGTERM);
        s.waitExit();
        continue;
      }
      ASSERT_EQ(s.waitExit(), 1) << s.screenText();
      const std::string type = c.env.front().substr(5);
      EXPECT_EQ(s.stderrText(), name + ": the terminal (TERM=" + type +
                                    ") cannot place the cursor, which the screen needs; run " +
                                    name + " in a terminal emulator or on the Linux console\n");
      EXPECT_EQ(s.terminalOutput(), "");
      EXPECT_FALSE(std::filesystem::exists(dir.path() / "NAME"));
    }
  }
}

// Figures, not assertions: what the terminal gets for each character typed into a line and for
// the full redraw after a resize.
TEST(ConsoleE2e, BytesSentPerTypedCharacter) {
  Session s(probe({"draw", "line"}));
  ASSERT_TRUE(s.waitForText("Line: ")) << s.stderrText();
  s.settle();
  const std::string typed = "abcdefghijklmnopqrst";
  const uint64_t before = s.bytesFromProgram();
  for (size_t i = 0; i < typed.size(); ++i) {
    s.type(typed.substr(i, 1));
    ASSERT_TRUE(s.waitForText("Line: " + typed.substr(0, i + 1)));
  }
  s.settle();
  const uint64_t typing = s.bytesFromProgram() - before;
  s.resize(81, 25);
  s.settle(milliseconds(300));
  const uint64_t redraw = s.bytesFromProgram() - before - typing;
  std::printf("bytes per typed character: %.2f (%llu for %zu characters)\n",
              double(typing) / double(typed.size()), static_cast<unsigned long long>(typing),
              typed.size());
  std::printf("bytes for the redraw after a resize: %llu\n",
              static_cast<unsigned long long>(redraw));
  s.type("\r");
  EXPECT_EQ(s.waitExit(), 0);
}

}  // namespace
}  // namespace e2e
