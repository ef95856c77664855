// lcdpage end to end: the real program in a pseudo-terminal, its screen read back cell by cell.
#include <fcntl.h>
#include <sys/stat.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/harness.h"
#include "tests/support/fatal_report.h"
#include "tests/support/ordinary_user.h"
#include "tests/support/test_files.h"

namespace {

using support::directoryEntries;
using support::isFatalReport;
using support::readFile;
using support::writeFile;

const std::string kTopBorder = "╔" + [] {
  std::string s;
  for (int i = 0; i < 22; ++i) s += "═";
  return s;
}() + "╗";
const std::string kBottomBorder = "╚" + kTopBorder.substr(3, 22 * 3) + "╝";
const std::string kTextRow = "║" + std::string(22, ' ') + "║";

const std::string kHead = "%%HP: T(1)A(R)F(.);\r\n\xAB CLLCD\r\n";
const std::string kTail = "3 FREEZE\r\n\xBB\r\n";

// A row of the screen: `left` (as many cells as `leftCells` says), then blanks up to column 80.
std::string row(const std::string& left, int leftCells) {
  return left + std::string(80 - leftCells, ' ');
}

// The box from its left edge, then an instruction line from column 26.
std::string boxRow(const std::string& box, const std::string& instruction) {
  return box + " " + instruction + std::string(80 - 25 - instruction.size(), ' ');
}

class LcdpageTest : public ::testing::Test {
 protected:
  e2e::RunOptions lcdpage(std::vector<std::string> params) const {
    e2e::RunOptions options;
    options.argv = {e2e::programPath("lcdpage")};
    options.argv.insert(options.argv.end(), params.begin(), params.end());
    options.cwd = dir_;
    return options;
  }

  support::TempDir tempDir_{"lcdpage_e2e"};
  std::string dir_ = tempDir_.path();
  support::OrdinaryUser ordinaryUser_;  // runs the program where permissions apply
};

TEST_F(LcdpageTest, OneParameterLayoutAndTheEmptyBox) {
  e2e::Session s(lcdpage({"abc"}));
  ASSERT_TRUE(s.waitForText("Hit escape when finished"));
  s.settle();
  const std::string expected[] = {
      row("Creating HP program ABC...", 26),
      row("", 0),
      row("Hit escape when finished", 24),
      row("", 0),
      row(kTopBorder, 24),
  };
  for (int r = 1; r <= 5; ++r) EXPECT_EQ(s.rowText(r), expected[r - 1]) << "row " << r;
  for (int r = 6; r <= 12; ++r) EXPECT_EQ(s.rowText(r), row(kTextRow, 24)) << "row " << r;
  EXPECT_EQ(s.rowText(13), row(kBottomBorder, 24));
  for (int r = 14; r <= 25; ++r) EXPECT_EQ(s.rowText(r), row("", 0)) << "row " << r;
  EXPECT_EQ(s.cursorColumn(), 2);
  EXPECT_EQ(s.cursorRow(), 6);

  s.type("\x1b");
  EXPECT_EQ(s.waitExit(), 0);
  EXPECT_EQ(s.cursorColumn(), 1);
  EXPECT_EQ(s.cursorRow(), 16);
  EXPECT_TRUE(s.terminalRestored());
  std::string file = readFile(dir_ + "/abc");
  EXPECT_EQ(file, kHead + kTail);
  EXPECT_EQ(file.size(), 43u);
  EXPECT_EQ(directoryEntries(dir_), std::set<std::string>{"abc"});
}

TEST_F(LcdpageTest, PromptLayoutWithTheInstructions) {
  e2e::Session s(lcdpage({}));
  ASSERT_TRUE(s.waitForText("What do you want"));
  s.type("abcdefghijk\r");
  ASSERT_TRUE(s.waitForText("=)"));
  s.settle();
  const std::string top[] = {
      row("", 0),
      row("What do you want the HP program to be called?  (4 or 5 chars is best)", 69),
      row("abcdefghijk", 11),
      row("Creating HP program ABCDEFGHIJK...", 34),
      row("", 0),
      row("Hit escape when finished", 24),
      row("", 0),
  };
  for (int r = 1; r <= 7; ++r) EXPECT_EQ(s.rowText(r), top[r - 1]) << "row " << r;
  const std::string instructions[] = {
      "To get special characters, you have to give their code.",
      "Find the HP charachter codes 128-255. (p 696 in my",
      "manual) Now, hold down the alt key and type the char-",
      "acter's code that you want.  i.e. to get THETA, hold",
      "down alt, type 149, release alt. The box shows THETA",
      "as the HP48sx will; its characters can be typed too.",
      "When done, transfer with kermit (use defaults).",
      "To make these instructions dissapear, next time you",
      "run this, use \"lcdpage abcdefgh\", or whatever.      =)",
  };
  EXPECT_EQ(s.rowText(8), boxRow(kTopBorder, instructions[0]));
  for (int r = 9; r <= 15; ++r)
    EXPECT_EQ(s.rowText(r), boxRow(kTextRow, instructions[r - 8])) << "row " << r;
  EXPECT_EQ(s.rowText(16), boxRow(kBottomBorder, instructions[8]));
  EXPECT_EQ(s.cursorColumn(), 2);
  EXPECT_EQ(s.cursorRow(), 9);

  s.type("\x1b");
  EXPECT_EQ(s.waitExit(), 0);
  EXPECT_EQ(s.cursorColumn(), 1);
  EXPECT_EQ(s.cursorRow(), 17);  // under the box's bottom border on row 16
  EXPECT_EQ(readFile(dir_ + "/abcdefghijk"), kHead + kTail);
}

// A help option, anywhere on the command line, shows how to use the program at the cursor and
// ends it with exit code 2; no file is made, the name of none is asked for.
// The help options, and an option lcdpage does not know, show the usage and make no file.
TEST_F(LcdpageTest, HelpOptionShowsUsage) {
  const std::string path = std::filesystem::canonical(e2e::programPath("lcdpage")).string();
  const std::vector<std::vector<std::string>> asks = {
      {"/?"}, {"--help"}, {"/HELP"}, {"a", "/h"}, {"-h"}, {"-H"}, {"--version", "a"}};
  for (const auto& params : asks) {
    SCOPED_TRACE(params.back());
    e2e::RunOptions o = lcdpage(params);
    o.initialScreen = "\x1b[4;1H$ lcdpage\r\n";
    e2e::Session s(o);
    ASSERT_EQ(s.waitExit(), 2) << s.screenText();
    EXPECT_EQ(s.rowText(4), row("$ lcdpage", 9));
    EXPECT_EQ(s.rowText(5), row("", 0));
    EXPECT_EQ(s.rowText(6).rfind("LCD-PAGE: a display page for the HP48SX", 0), 0u) << s.rowText(6);
    // The path may make the line wrap.
    const std::string syntax = "Syntax:     " + path + " [Name]";
    std::string shown;
    for (int r = 8; shown.size() < syntax.size(); ++r) shown += s.rowText(r);
    EXPECT_EQ(shown.substr(0, syntax.size()), syntax);
    EXPECT_EQ(shown.find_first_not_of(' ', syntax.size()), std::string::npos) << shown;
    EXPECT_NE(s.screenText().find("Keys are read from the terminal"), std::string::npos);
    EXPECT_TRUE(s.terminalRestored());
    EXPECT_EQ(directoryEntries(dir_), std::set<std::string>{});
  }
}

// The version needs no terminal.
TEST_F(LcdpageTest, VersionWithoutATerminal) {
  e2e::DetachedResult r = e2e::runWithoutTerminal(lcdpage({"--version"}));
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_TRUE(r.stdoutText.starts_with("lcdpage ") && r.stdoutText.ends_with("\n"))
      << r.stdoutText;
  EXPECT_EQ(directoryEntries(dir_), std::set<std::string>{});
}

// One parameter is one name, blanks and all; a name that begins with "-" is given as ./-NAME.
TEST_F(LcdpageTest, ANameWithBlanksOrALeadingDash) {
  for (const std::string& name : {std::string("My Prog"), std::string("./-h")}) {
    SCOPED_TRACE(name);
    e2e::Session s(lcdpage({name}));
    ASSERT_TRUE(s.waitForText("Hit escape when finished")) << s.screenText();
    s.type("\x1b");
    EXPECT_EQ(s.waitExit(), 0);
    EXPECT_EQ(readFile(dir_ + "/" + name), kHead + kTail);
  }
  EXPECT_EQ(directoryEntries(dir_), (std::set<std::string>{"My Prog", "-h"}));
}

TEST_F(LcdpageTest, TwoParametersAskWithoutInstructions) {
  e2e::Session s(lcdpage({"a", "b"}));
  ASSERT_TRUE(s.waitForText("What do you want"));
  s.type(" x y\r");
  ASSERT_TRUE(s.waitForText("Hit escape when finished"));
  s.settle();
  EXPECT_EQ(s.rowText(4), row("Creating HP program  X Y...", 27));
  EXPECT_EQ(s.rowText(8), row(kTopBorder, 24));
  for (int r = 9; r <= 15; ++r) EXPECT_EQ(s.rowText(r), row(kTextRow, 24)) << "row " << r;
  EXPECT_EQ(s.rowText(16), row(kBottomBorder, 24));
  s.type("\x1b");
  EXPECT_EQ(s.waitExit(), 0);
  EXPECT_EQ(s.cursorRow(), 17);  // under the box's bottom border on row 16
  EXPECT_EQ(directoryEntries(dir_), std::set<std::string>{" x y"});
}

// The name is typed at the prompt in code page 437, as the DOS program took it (ü is the byte
// 129 of the file's name); the keys after it are the box's, in the calculator's set (ü is 252).
TEST_F(LcdpageTest, TheNameIsCodePage437AndTheBoxTheCalculators) {
  e2e::Session s(lcdpage({}));
  ASSERT_TRUE(s.waitForText("What do you want"));
  s.type("Pü\r");
  ASSERT_TRUE(s.waitForText("Hit escape when finished"));
  EXPECT_EQ(s.rowText(3), row("Pü", 2));
  s.type("üπ");
  ASSERT_TRUE(s.waitForText("║üπ "));
  s.type("\x1b");
  EXPECT_EQ(s.waitExit(), 0);
  EXPECT_EQ(directoryEntries(dir_), std::set<std::string>{"P\x81"});
  EXPECT_EQ(readFile(dir_ + "/P\x81"), kHead + "\"\xFC\x87\"\r\n1 DISP\r\n" + kTail);
}

// A FIFO is no file to replace: the program goes straight into it.
TEST_F(LcdpageTest, AFifoIsWrittenDirectly) {
  std::string fifo = dir_ + "/pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
  std::string received;
  std::thread reader([&] { received = readFile(fifo); });
  e2e::Session s(lcdpage({"pipe"}));
  EXPECT_TRUE(s.waitForText("Hit escape when finished"));
  s.type("\x1b");
  EXPECT_EQ(s.waitExit(), 0);
  // A reader still waiting for a writer (the program failed) is let go.
  int unblock = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
  if (unblock >= 0) close(unblock);
  reader.join();
  EXPECT_EQ(received, kHead + kTail);
  EXPECT_EQ(directoryEntries(dir_), std::set<std::string>{"pipe"});
}

// A FIFO that nobody reads yet: the program waits for its reader, and Ctrl-C still ends the wait.
TEST_F(LcdpageTest, AFifoWithoutReaderWaitsAndCtrlCEndsIt) {
  std::string fifo = dir_ + "/pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
  e2e::Session s(lcdpage({"pipe"}));
  s.settle(std::chrono::milliseconds(300));
  EXPECT_EQ(s.screenText().find("Creating HP program"), std::string::npos);
  s.type("\x03");
  EXPECT_EQ(s.waitExit(), 255);
  EXPECT_TRUE(s.terminalRestored());
}

// A FIFO whose reader has gone: the program is a device write fault, not a broken pipe that would
// leave the terminal raw.
TEST_F(LcdpageTest, AFifoWhoseReaderLeftIsAWriteFault) {
  std::string fifo = dir_ + "/pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
  int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  e2e::Session s(lcdpage({"pipe"}));
  bool shown = s.waitForText("Hit escape when finished");
  ASSERT_EQ(close(reader), 0);
  ASSERT_TRUE(shown);
  s.type("\x1b");
  EXPECT_EQ(s.waitExit(), 160);
  EXPECT_TRUE(isFatalReport(s.stdoutText(), 160));
  EXPECT_TRUE(s.terminalRestored());
}

// Stopped and continued: the terminal is given back while the program stands still, and taken
// back with the whole screen drawn again once it goes on. First in a shell with job control, which
// stops the job on SIGTSTP (Ctrl-Z sends it to the job in front) and brings it back with fg; then
// after a SIGSTOP that no program sees, with the screen lost meanwhile.
TEST_F(LcdpageTest, StoppedAndContinuedTheConsoleIsTheConsoleAgain) {
  // $0 lcdpage. The shell tells the stop on the terminal and waits for a line before fg.
  const char* script =
      "set -m\n\"$0\" PROG\nprintf 'stopped %s\\n' $? >/dev/tty\nread line\nfg\n";
  e2e::RunOptions options;
  options.argv = {"sh", "-c", script, e2e::programPath("lcdpage")};
  options.cwd = dir_;
  options.stdinPath = "/dev/tty";  // a shell takes job control only with its input on the terminal
  e2e::Session s(options);
  ASSERT_TRUE(s.waitForText("Hit escape when finished"));
  s.type("AB");
  ASSERT_TRUE(s.waitForText("║AB "));
  const std::string boxRows = s.screenText();
  s.signalForeground(SIGTSTP);
  ASSERT_TRUE(s.waitForText("stopped " + std::to_string(128 + SIGTSTP))) << s.screenText();
  EXPECT_TRUE(s.terminalAsAtStart());
  EXPECT_TRUE(s.cursorVisible());
  s.type("\n");
  // What the shell wrote over the box is gone again.
  EXPECT_TRUE(s.waitUntil([&] { return s.screenText() == boxRows; })) << s.screenText();
  EXPECT_FALSE(s.terminalAsAtStart());
  // Keys are raw again: no echo, and Escape is a key of its own.
  s.type("C\x1b");
  EXPECT_EQ(s.waitExit(), 0);
  EXPECT_TRUE(s.terminalRestored());
  EXPECT_EQ(readFile(dir_ + "/PROG"), kHead + "\"ABC\"\r\n1 DISP\r\n" + kTail);

  e2e::Session direct(lcdpage({"PROG"}));
  ASSERT_TRUE(direct.waitForText("Hit escape when finished"));
  direct.type("XY");
  ASSERT_TRUE(direct.waitForText("║XY "));
  const std::string screen = direct.screenText();
  direct.sendSignal(SIGSTOP);
  direct.settle();
  direct.feedEmulator("\x1b[H\x1b[2J");
  direct.sendSignal(SIGCONT);
  EXPECT_TRUE(direct.waitUntil([&] { return direct.screenText() == screen; }))
      << direct.screenText();
  direct.type("Z\x1b");
  EXPECT_EQ(direct.waitExit(), 0);
  EXPECT_EQ(readFile(dir_ + "/PROG"), kHead + "\"XYZ\"\r\n1 DISP\r\n" + kTail);
}

// A file-size limit (ulimit -f) that the program reaches is a write error, reported as a full disk
// is: error 101, the earlier file kept, no temporary file left.
TEST_F(LcdpageTest, AFileSizeLimitIsError101AndKeepsTheEarlierFile) {
  writeFile(dir_ + "/PROG", "an earlier program\r\n");
  e2e::RunOptions options = lcdpage({"PROG"});
  // 60 bytes: the head's two lines and the first row's, not all of the second row's. The limit
  // holds for the captured standard output and error too, whose lines are shorter.
  options.argv.insert(options.argv.begin(), {"prlimit", "--fsize=60", "--"});
  e2e::Session s(options);
  ASSERT_TRUE(s.waitForText("Hit escape when finished"));
  s.type("HELLO\rWORLD\x1b");
  EXPECT_EQ(s.waitExit(), 101) << s.stderrText();
  EXPECT_TRUE(isFatalReport(s.stdoutText(), 101));
  EXPECT_NE(s.stderrText().find("File too large"), std::string::npos) << s.stderrText();
  EXPECT_TRUE(s.terminalRestored());
  EXPECT_EQ(readFile(dir_ + "/PROG"), "an earlier program\r\n");
  EXPECT_EQ(directoryEntries(dir_), std::set<std::string>{"PROG"});
}

// Quotes that come together (a paste) sound one tone, and the keys behind them are handled while
// it sounds; a Ctrl-C behind them, even behind thousands, ends the program at once.
TEST_F(LcdpageTest, APasteOfQuotesGivesOneToneAndHoldsNothingUp) {
  struct Case {
    const char* what;
    int quotes;
    std::string after;  // typed in a write of its own, while the tone sounds
    int exitCode;       // 0: the screen is looked at, then Escape
  };
  const Case cases[] = {
      {"keys after 50 quotes", 50, "AB", 0},
      {"Ctrl-C after 50 quotes", 50, "\x03", 255},
      {"Ctrl-C after 5000 quotes", 5000, "\x03", 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    e2e::RunOptions options = lcdpage({"PROG"});
    options.env = {"TERM=linux"};  // the console whose bell has a pitch and a duration
    e2e::Session s(options);
    ASSERT_TRUE(s.waitForText("Hit escape when finished"));
    s.type(std::string(c.quotes, '"'));
    s.type(c.after);
    if (c.exitCode == 0) {
      ASSERT_TRUE(s.waitForText("║" + c.after + " "));
      s.type("\x1b");
    }
    EXPECT_EQ(s.waitExit(std::chrono::seconds(1)), c.exitCode);
    EXPECT_LE(s.bellCount(), 1);
    EXPECT_TRUE(s.terminalRestored());
  }
}

// The double quote would end the calculator string: it only sounds the 220 Hz tone for 200 ms.
// A character the calculator lacks sounds the same tone and is not stored either.
TEST_F(LcdpageTest, TheDoubleQuoteAndACharacterTheCalculatorLacksSoundTheTone) {
  for (const std::string refused : {"\"", "€"}) {
    SCOPED_TRACE(refused);
    e2e::RunOptions options = lcdpage({"PROG"});
    options.env = {"TERM=linux"};  // the console whose bell has a pitch and a duration
    e2e::Session s(options);
    ASSERT_TRUE(s.waitForText("Hit escape when finished"));
    s.type("A" + refused + "B");
    ASSERT_TRUE(s.waitForText("║AB "));
    EXPECT_EQ(s.bellCount(), 1);
    EXPECT_NE(s.terminalOutput().find("\x1b[10;220]\x1b[11;200]\a"), std::string::npos);
    s.type("\x1b");
    EXPECT_EQ(s.waitExit(), 0);
    EXPECT_EQ(readFile(dir_ + "/PROG"), kHead + "\"AB\"\r\n1 DISP\r\n" + kTail);
  }
}

// A name is a text of at most 255 characters, and the file system gets the first 79 of them.
TEST_F(LcdpageTest, ALongNameIsCut) {
  e2e::Session s(lcdpage({std::string(300, 'q')}));
  ASSERT_TRUE(s.waitForText("Hit escape when finished"));
  s.settle();
  EXPECT_EQ(s.rowText(1), "Creating HP program " + std::string(60, 'Q'));
  EXPECT_EQ(s.rowText(2), std::string(80, 'Q'));
  EXPECT_EQ(s.rowText(3), std::string(80, 'Q'));
  EXPECT_EQ(s.rowText(4), row(std::string(35, 'Q') + "...", 38));
  EXPECT_EQ(s.rowText(6), row("Hit escape when finished", 24));
  EXPECT_EQ(s.rowText(8), row(kTopBorder, 24));
  EXPECT_EQ(s.rowText(16), row(kBottomBorder, 24));
  s.type("\x1b");
  EXPECT_EQ(s.waitExit(), 0);
  EXPECT_EQ(s.cursorRow(), 17);  // under the box's bottom border on row 16
  EXPECT_EQ(directoryEntries(dir_), std::set<std::string>{std::string(79, 'q')});
}

// A typed session over an earlier file of the name: the file is replaced by the program.
TEST_F(LcdpageTest, TypedSessionReplacesAnEarlierFile) {
  writeFile(dir_ + "/PROG", "an earlier program\r\n");
  e2e::Session s(lcdpage({"PROG"}));
  ASSERT_TRUE(s.waitForText("Hit escape when finished"));
  // HELLO on row 1; WORLD from column 3 of row 3; down to row 6 and Enter to row 7; there Alt
  // 1 4 9 (the calculator's θ), a typed ü, a refused double quote, Z, and a typo taken back with
  // Backspace.
  s.type("HELLO\r\r  WORLD");
  s.type("\x1b[B\x1b[B\x1b[B\r");
  s.type("\x1b" "1\x1b" "4\x1b" "9");
  s.type("\xc3\xbc\"Zq\x7f");
  s.settle(std::chrono::milliseconds(700));
  EXPECT_EQ(s.rowText(6), row("║HELLO" + std::string(17, ' ') + "║", 24));
  EXPECT_EQ(s.rowText(8), row("║  WORLD" + std::string(15, ' ') + "║", 24));
  EXPECT_EQ(s.rowText(12), row("║θüZ" + std::string(19, ' ') + "║", 24));
  s.type("\x1b");
  EXPECT_EQ(s.waitExit(), 0);
  EXPECT_EQ(s.cursorColumn(), 1);
  EXPECT_EQ(s.cursorRow(), 16);
  EXPECT_EQ(readFile(dir_ + "/PROG"),
            kHead + "\"HELLO\"\r\n1 DISP\r\n\"  WORLD\"\r\n3 DISP\r\n\"\x95\xFCZ\"\r\n7 DISP\r\n" + kTail);
  EXPECT_EQ(directoryEntries(dir_), std::set<std::string>{"PROG"});
}

// What is typed shows in the box as the calculator will show it, and the file holds the
// calculator's codes: π 135, « 171, → 141, é 233, Alt 1 4 9 θ, x and a combining macron x̄ 129,
// ü 252, ½ 189. A character the calculator lacks (€) sounds the tone and is not stored. Every
// printable ASCII character but the double quote shows and is written as typed.
TEST_F(LcdpageTest, WhatIsTypedShowsAsTheCalculatorShowsIt) {
  e2e::Session s(lcdpage({"PROG"}));
  ASSERT_TRUE(s.waitForText("Hit escape when finished"));
  s.type("HELLO π«→é");
  s.type("\x1b" "1\x1b" "4\x1b" "9");
  s.type("x\u0304ü½€Z");
  const std::string shown[] = {"H", "E", "L", "L", "O", " ", "π", "«", "→", "é", "θ",
                               "x\u0304", "ü", "½", "Z", " "};
  std::string first;
  for (const std::string& cell : shown) first += cell;
  ASSERT_TRUE(s.waitForText("║" + first));
  for (int column = 2; column <= 17; ++column)
    EXPECT_EQ(s.cell(column, 6).text, shown[column - 2]) << "column " << column;
  EXPECT_EQ(s.cursorColumn(), 17);
  EXPECT_EQ(s.cursorRow(), 6);
  EXPECT_EQ(s.bellCount(), 1);

  std::string ascii;
  for (char c = ' '; c <= '~'; ++c)
    if (c != '"') ascii += c;
  ASSERT_EQ(ascii.size(), 94u);  // rows 2 to 5 whole, 6 characters of row 6
  s.type("\r" + ascii);
  ASSERT_TRUE(s.waitForText(ascii.substr(88)));
  for (int r = 0; r < 5; ++r) {
    const std::string text = ascii.substr(22 * r, 22);
    EXPECT_EQ(s.rowText(7 + r), row("║" + text + std::string(22 - text.size(), ' ') + "║", 24));
  }
  s.type("\x1b");
  EXPECT_EQ(s.waitExit(), 0);
  std::string rows;
  for (int r = 0; r < 5; ++r)
    rows += "\"" + ascii.substr(22 * r, 22) + "\"\r\n" + std::to_string(r + 2) + " DISP\r\n";
  EXPECT_EQ(readFile(dir_ + "/PROG"),
            kHead + "\"HELLO \x87\xAB\x8D\xE9\x95\x81\xFC\xBDZ\"\r\n1 DISP\r\n" + rows + kTail);
}

TEST_F(LcdpageTest, AnEmptyNameWritesToStandardOutput) {
  e2e::Session s(lcdpage({}));
  ASSERT_TRUE(s.waitForText("What do you want"));
  s.type("\r");
  ASSERT_TRUE(s.waitForText("Hit escape when finished"));
  s.settle();
  EXPECT_EQ(s.rowText(4), row("Creating HP program ...", 23));
  EXPECT_EQ(s.rowText(16), boxRow(kBottomBorder, "run this, use \"lcdpage \", or whatever.      =)"));
  s.type("Hi\x1b");
  EXPECT_EQ(s.waitExit(), 0);
  EXPECT_EQ(s.stdoutText(), kHead + "\"Hi\"\r\n1 DISP\r\n" + kTail);
  EXPECT_EQ(directoryEntries(dir_), std::set<std::string>{});
}

// Ctrl-C is Ctrl-Break: the program ends at once, and an earlier file of the name stays as it was,
// with no temporary file left beside it.
TEST_F(LcdpageTest, CtrlCKeepsTheEarlierFile) {
  struct Case {
    const char* what;
    std::vector<std::string> params;
    std::string waitFor;  // shown before the keys are typed
    std::string keys;     // typed before Ctrl-C
    int cursorRow;        // where the shell's prompt comes: below the box, or below the name
  };
  const Case cases[] = {
      {"during the editing", {"PROG"}, "Hit escape when finished", "AB", 16},
      {"during the name prompt", {}, "What do you want", "PROG", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile(dir_ + "/PROG", "an earlier program\r\n");
    e2e::Session s(lcdpage(c.params));
    ASSERT_TRUE(s.waitForText(c.waitFor));
    s.type(c.keys);
    s.settle();
    s.type("\x03");
    EXPECT_EQ(s.waitExit(), 255);
    EXPECT_TRUE(s.terminalRestored());
    // As Escape leaves the terminal: nothing echoed, the cursor at the start of a row of its own.
    EXPECT_NE(s.screenText().find(c.keys), std::string::npos);
    EXPECT_EQ(s.screenText().find("^C"), std::string::npos) << s.screenText();
    EXPECT_EQ(s.cursorRow(), c.cursorRow);
    EXPECT_EQ(s.cursorColumn(), 1);
    EXPECT_EQ(s.screenText().find("Creating HP program") != std::string::npos,
              !c.params.empty());
    EXPECT_EQ(readFile(dir_ + "/PROG"), "an earlier program\r\n");
    EXPECT_EQ(directoryEntries(dir_), std::set<std::string>{"PROG"});
  }
}

// A signal that ends the program during the editing leaves the earlier file as it was and takes
// the temporary file with it; the terminal is given back. Among them signals that few programs
// think of: the power failure, I/O possible, the real-time ones.
TEST_F(LcdpageTest, EndingSignalsKeepTheEarlierFile) {
  for (int signal : {SIGTERM, SIGHUP, SIGPWR, SIGIO, SIGRTMIN, SIGRTMAX}) {
    SCOPED_TRACE(strsignal(signal));
    writeFile(dir_ + "/PROG", "an earlier program\r\n");
    e2e::Session s(lcdpage({"PROG"}));
    ASSERT_TRUE(s.waitForText("Hit escape when finished"));
    s.type("AB");
    s.settle();
    s.sendSignal(signal);
    EXPECT_EQ(s.waitExit(), 128 + signal);
    EXPECT_TRUE(s.terminalRestored());
    EXPECT_EQ(readFile(dir_ + "/PROG"), "an earlier program\r\n");
    EXPECT_EQ(directoryEntries(dir_), std::set<std::string>{"PROG"});
  }
}

// A file that cannot be created stops the program before the title, with the DOS number. The
// permission cases run as an ordinary user (nobody, when the test runs as root, since root may
// write anywhere).
TEST_F(LcdpageTest, CreationErrorsStopBeforeTheTitle) {
  ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
  ASSERT_EQ(mkdir((dir_ + "/locked").c_str(), 0755), 0);
  writeFile(dir_ + "/locked/mine", "an earlier program");
  ASSERT_EQ(chmod((dir_ + "/locked").c_str(), 0555), 0);
  // A read-only file in a folder open to all: only the file's own mode forbids replacing it.
  ASSERT_EQ(mkdir((dir_ + "/open").c_str(), 0777), 0);
  ASSERT_EQ(chmod((dir_ + "/open").c_str(), 0777), 0);
  writeFile(dir_ + "/open/readonly", "an earlier program");
  ASSERT_EQ(chmod((dir_ + "/open/readonly").c_str(), 0444), 0);
  if (geteuid() == 0) {
    ASSERT_EQ(chown((dir_ + "/locked/mine").c_str(), 65534, 65534), 0);
  }
  int untested = 0;

  struct Case {
    const char* what;
    std::string name;
    bool asOrdinaryUser;
    int exitCode;
    std::string earlier;  // the file under the name afterwards
  };
  const Case cases[] = {
      {"a directory that does not exist", "nowhere/PROG", false, 3, ""},
      {"a new name in a directory without write access", "locked/new", true, 5, ""},
      {"a read-only file", "open/readonly", true, 5, "an earlier program"},
      {"a writable file in such a directory is rewritten in place", "locked/mine", true, 0,
       kHead + kTail},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    e2e::RunOptions options = lcdpage({c.name});
    if (c.asOrdinaryUser && !ordinaryUser_.take(options.argv, dir_ + "/open/readonly")) {
      ++untested;
      continue;
    }
    e2e::Session s(options);
    if (c.exitCode == 0) {
      EXPECT_TRUE(s.waitForText("Hit escape when finished"));
      s.type("\x1b");
      EXPECT_EQ(s.waitExit(), 0);
    } else {
      EXPECT_EQ(s.waitExit(), c.exitCode);
      EXPECT_TRUE(isFatalReport(s.stdoutText(), c.exitCode));
      EXPECT_EQ(s.screenText().find("Creating HP program"), std::string::npos);
    }
    EXPECT_TRUE(s.terminalRestored());
    EXPECT_EQ(readFile(dir_ + "/" + c.name), c.earlier);
  }
  EXPECT_EQ(directoryEntries(dir_), (std::set<std::string>{"locked", "open"}));
  EXPECT_EQ(directoryEntries(dir_ + "/open"), std::set<std::string>{"readonly"});
  EXPECT_EQ(directoryEntries(dir_ + "/locked"), std::set<std::string>{"mine"});
  if (untested > 0)
    GTEST_SKIP() << untested << " permission cases not run: the program or the test's folder is "
                 << "closed to the user nobody";
}

// Where the directory takes no new file, the earlier file is written over in place: until Escape
// it stays byte for byte as it was, whether Ctrl-Break or SIGTERM ends the program; after Escape
// it holds the new program and nothing of the longer earlier one.
TEST_F(LcdpageTest, AClosedDirectoryKeepsTheEarlierFileUntilEscape) {
  const std::string earlier =
      "an earlier program, longer than the new one\r\n" + std::string(200, 'x');
  struct Case {
    const char* what;
    const char* keys;  // typed after "AB"; nullptr: SIGTERM instead
    int exitCode;
    std::string after;
  };
  const Case cases[] = {
      {"Ctrl-Break", "\x03", 255, earlier},
      {"SIGTERM", nullptr, 128 + SIGTERM, earlier},
      {"Escape", "\x1b", 0, kHead + "\"AB\"\r\n1 DISP\r\n" + kTail},
  };
  ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
  const std::string locked = dir_ + "/locked";
  ASSERT_EQ(mkdir(locked.c_str(), 0755), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(chmod(locked.c_str(), 0755), 0);
    writeFile(locked + "/PROG", earlier);
    if (geteuid() == 0) {
      ASSERT_EQ(chown((locked + "/PROG").c_str(), 65534, 65534), 0);
    }
    ASSERT_EQ(chmod(locked.c_str(), 0555), 0);
    e2e::RunOptions options = lcdpage({"locked/PROG"});
    if (!ordinaryUser_.take(options.argv, locked + "/PROG"))
      GTEST_SKIP() << "the program or the test's folder is closed to the user nobody";
    e2e::Session s(options);
    ASSERT_TRUE(s.waitForText("Hit escape when finished")) << s.screenText() << s.stderrText();
    s.type("AB");
    ASSERT_TRUE(s.waitForText("║AB "));
    EXPECT_EQ(readFile(locked + "/PROG"), earlier);
    if (c.keys)
      s.type(c.keys);
    else
      s.sendSignal(SIGTERM);
    EXPECT_EQ(s.waitExit(), c.exitCode) << s.stderrText();
    EXPECT_TRUE(s.terminalRestored());
    EXPECT_EQ(readFile(locked + "/PROG"), c.after);
    EXPECT_EQ(directoryEntries(locked), std::set<std::string>{"PROG"});
  }
}

// The temporary file's name fits the file system's limit whatever the name: a short link to a
// file whose own name is 250 characters long replaces that file.
TEST_F(LcdpageTest, ALinkToALongNameReplacesItsFile) {
  const std::string longName(250, 'n');
  writeFile(dir_ + "/" + longName, "an earlier program\r\n");
  ASSERT_EQ(symlink(longName.c_str(), (dir_ + "/LINK").c_str()), 0);
  e2e::Session s(lcdpage({"LINK"}));
  ASSERT_TRUE(s.waitForText("Hit escape when finished")) << s.screenText() << s.stderrText();
  s.type("\x1b");
  EXPECT_EQ(s.waitExit(), 0) << s.stdoutText() << s.stderrText();
  EXPECT_EQ(readFile(dir_ + "/" + longName), kHead + kTail);
  EXPECT_EQ(directoryEntries(dir_), (std::set<std::string>{"LINK", longName}));
}

// A symbolic link that points to no file yet: the program is written to the file the link names,
// as a shell's redirection creates it, and the link stays.
TEST_F(LcdpageTest, ADanglingLinkCreatesItsTarget) {
  ASSERT_EQ(mkdir((dir_ + "/sub").c_str(), 0755), 0);
  struct Case {
    const char* what;
    std::string link, target;  // the target as the link names it
    std::string created;       // where the file then stands
  };
  const Case cases[] = {
      {"a target beside the link", "LINK", "PROG", "PROG"},
      {"a target relative to the link's own directory", "sub/LINK", "PROG", "sub/PROG"},
      {"a link to a dangling link", "TWICE", "sub/LINK", "sub/PROG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(symlink(c.target.c_str(), (dir_ + "/" + c.link).c_str()), 0);
    e2e::Session s(lcdpage({c.link}));
    ASSERT_TRUE(s.waitForText("Hit escape when finished")) << s.stdoutText() << s.stderrText();
    s.type("\x1b");
    EXPECT_EQ(s.waitExit(), 0) << s.stdoutText() << s.stderrText();
    EXPECT_EQ(readFile(dir_ + "/" + c.created), kHead + kTail);
    char target[64] = {};
    EXPECT_GT(readlink((dir_ + "/" + c.link).c_str(), target, sizeof target - 1), 0);
    EXPECT_EQ(std::string(target), c.target);
    ASSERT_EQ(unlink((dir_ + "/" + c.created).c_str()), 0);
  }
  // The shell's own redirection agrees.
  ASSERT_EQ(std::system(("cd '" + dir_ + "' && echo x > LINK").c_str()), 0);
  EXPECT_EQ(readFile(dir_ + "/PROG"), "x\n");
}

// A disk that fills while the program is written: a tmpfs of 8 KiB, already full, mounted in a
// mount namespace of the program's own (and a user namespace where the test is not root).
TEST_F(LcdpageTest, AFullDiskIsError101AndKeepsTheEarlierFile) {
  std::string prefix;
  ASSERT_TRUE(support::isCharacterDevice("/dev/zero"));  // what fills the disk
  // What unshare says when it cannot goes to a file of the test, not to a device.
  const std::string quiet = " 2>" + dir_ + "/unshare.err";
  if (std::system(("unshare -rm true" + quiet).c_str()) == 0)
    prefix = "-rm";
  else if (geteuid() == 0 && std::system(("unshare -m true" + quiet).c_str()) == 0)
    prefix = "-m";
  else
    GTEST_SKIP() << "no mount namespace: unshare -rm and unshare -m both fail here";
  std::string disk = dir_ + "/disk";
  ASSERT_EQ(mkdir(disk.c_str(), 0777), 0);
  // $1 the disk, $2 lcdpage, $3 where the disk's contents are copied out before it goes.
  const char* script =
      "mount -t tmpfs -o size=8k tmpfs \"$1\" || exit 90\n"
      "printf 'an earlier program' > \"$1/PROG\" || exit 91\n"
      "head -c 65536 /dev/zero > \"$1/fill\" 2>\"$3/fill.err\"\n"
      "\"$2\" \"$1/PROG\"; rc=$?\n"
      "cp \"$1/PROG\" \"$3/after\"; ls -A \"$1\" > \"$3/list\"\n"
      "exit $rc\n";
  e2e::RunOptions options;
  options.argv = {"unshare", prefix, "sh", "-c", script, "sh", disk, e2e::programPath("lcdpage"),
                  dir_};
  options.cwd = dir_;
  e2e::Session s(options);
  ASSERT_TRUE(s.waitForText("Hit escape when finished"));
  s.type("HELLO\x1b");
  EXPECT_EQ(s.waitExit(), 101);
  EXPECT_TRUE(isFatalReport(s.stdoutText(), 101)) << s.stderrText();
  EXPECT_TRUE(s.terminalRestored());
  EXPECT_EQ(readFile(dir_ + "/after"), "an earlier program");
  EXPECT_EQ(readFile(dir_ + "/list"), "PROG\nfill\n");
}

}  // namespace
