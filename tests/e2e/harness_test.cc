// The harness proven on ordinary programs (the shell, stty, dd), before any program of ours uses it.
#include "tests/e2e/harness.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>

#include "tests/support/test_files.h"

namespace e2e {
namespace {

// The scripts write to /dev/tty: it must be the terminal device, so that their redirections open
// it and create or cut nothing.
RunOptions shell(const std::string& script) {
  EXPECT_TRUE(support::isCharacterDevice("/dev/tty"));
  RunOptions options;
  options.argv = {"/bin/sh", "-c", script};
  return options;
}

TEST(Harness, DrawsColoursOnTheControllingTerminalAndCapturesTheStreams) {
  Session s(shell(
      "printf '\\033[33mhello\\033[0m \\033[93;5;1mbright\\033[0m\\033[3;5H\\342\\230\\272\\a' "
      "> /dev/tty; printf out; read x < /dev/tty; echo \"got $x\" >&2; "
      "printf '\\033[44m\\033[?25l' > /dev/tty; exit 3"));
  ASSERT_TRUE(s.waitForText("☺"));
  EXPECT_EQ(s.rowText(1).substr(0, 12), "hello bright");
  const ScreenCell hello = s.cell(1, 1);
  EXPECT_EQ(hello.text, "h");
  EXPECT_EQ(hello.fg, 3);
  EXPECT_EQ(hello.bg, -1);
  EXPECT_FALSE(hello.blink);
  const ScreenCell gap = s.cell(6, 1);
  EXPECT_EQ(gap.fg, -1);
  const ScreenCell bright = s.cell(7, 1);
  EXPECT_EQ(bright.fg, 11);
  EXPECT_TRUE(bright.blink);
  EXPECT_TRUE(bright.bold);
  EXPECT_EQ(s.cell(5, 3).text, "☺");
  EXPECT_EQ(s.cursorColumn(), 6);
  EXPECT_EQ(s.cursorRow(), 3);
  EXPECT_EQ(s.bellCount(), 1);
  EXPECT_TRUE(s.cursorVisible());

  s.type("abc\r");
  EXPECT_EQ(s.waitExit(), 3);
  EXPECT_EQ(s.stdoutText(), "out");
  EXPECT_EQ(s.stderrText(), "got abc\n");
  EXPECT_EQ(s.pen().bg, 4);
  EXPECT_FALSE(s.cursorVisible());
  EXPECT_TRUE(s.terminalRestored());
}

TEST(Harness, AnswersTheCursorPositionQuery) {
  // Raw mode so that dd gets the answer at once; the settings are put back at the end.
  RunOptions options = shell(
      "saved=$(stty -g < /dev/tty); stty raw -echo < /dev/tty; printf '\\033[6n' > /dev/tty; "
      "dd bs=1 count=8 status=none < /dev/tty; stty \"$saved\" < /dev/tty");
  options.initialScreen = "earlier output\r\n\x1b[12;14H";
  Session s(options);
  ASSERT_EQ(s.waitExit(), 0);
  EXPECT_EQ(s.stdoutText(), "\x1b[12;14R");
  EXPECT_EQ(s.rowText(1).substr(0, 14), "earlier output");
  EXPECT_TRUE(s.terminalRestored());
}

TEST(Harness, ToldWhetherTheTerminalSettingsCameBack) {
  struct Row {
    const char* script;
    bool restored;
  };
  const Row rows[] = {
      {"stty -echo < /dev/tty; stty echo < /dev/tty", true},
      {"stty -echo < /dev/tty", false},
      {"stty -icanon min 1 < /dev/tty", false},
      {"stty intr ^X < /dev/tty", false},
  };
  for (const Row& row : rows) {
    Session s(shell(row.script));
    ASSERT_EQ(s.waitExit(), 0) << row.script << ": " << s.stderrText();
    EXPECT_EQ(s.terminalRestored(), row.restored) << row.script;
  }
}

TEST(Harness, GivesTheTerminalItsSizeAndResizesIt) {
  RunOptions options = shell(
      "trap 'stty size < /dev/tty > /dev/tty' WINCH; stty size < /dev/tty > /dev/tty; "
      "while :; do sleep 0.05; done");
  options.columns = 40;
  options.rows = 10;
  Session s(options);
  ASSERT_TRUE(s.waitForText("10 40"));
  EXPECT_THROW(s.cell(41, 1), std::out_of_range);
  s.resize(100, 30);
  ASSERT_TRUE(s.waitForText("30 100"));
  EXPECT_EQ(s.cell(100, 30).text, " ");
  s.sendSignal(SIGTERM);
  EXPECT_EQ(s.waitExit(), 128 + SIGTERM);
}

TEST(Harness, KeepsScrolledRowsAndTakesThemBackWhenGrowing) {
  Session s(shell("seq 1 30 > /dev/tty; read x < /dev/tty"));
  ASSERT_TRUE(s.waitForText("30"));
  EXPECT_EQ(s.scrollbackText(), "1\n2\n3\n4\n5\n6");
  EXPECT_EQ(s.rowText(1).substr(0, 2), "7 ");
  s.resize(80, 20);
  EXPECT_TRUE(s.waitUntil([&] { return s.rowText(1).substr(0, 3) == "12 "; }));
  s.resize(80, 25);
  EXPECT_TRUE(s.waitUntil([&] { return s.rowText(1).substr(0, 2) == "7 "; }));
  EXPECT_EQ(s.cursorRow(), 25);
  s.type("\r");
  EXPECT_EQ(s.waitExit(), 0);
}

TEST(Harness, SetsTheEnvironment) {
  struct Row {
    std::vector<std::string> env;
    const char* expected;
  };
  const Row rows[] = {
      {{}, "xterm-256color|unset|unset"},
      {{"NO_COLOR=1"}, "xterm-256color|1|unset"},
      {{"TERM=linux", "LPT1=/tmp/x"}, "linux|unset|/tmp/x"},
      {{"TERM"}, "unset|unset|unset"},
  };
  for (const Row& row : rows) {
    RunOptions options = shell("printf '%s|%s|%s' \"${TERM-unset}\" \"${NO_COLOR-unset}\" "
                               "\"${LPT1-unset}\"");
    options.env = row.env;
    Session s(options);
    ASSERT_EQ(s.waitExit(), 0);
    EXPECT_EQ(s.stdoutText(), row.expected);
  }
}

TEST(Harness, TakesStandardInputFromAFileAndWritesStandardOutputToOne) {
  const support::TempDir temp("e2e-harness");
  const std::string dir = temp.path();
  const std::string in = dir + "/in.txt";
  const std::string out = dir + "/out.txt";
  support::writeFile(in, "line one\nline two\n");
  RunOptions options = shell("tr a-z A-Z; pwd >&2");
  options.stdinPath = in;
  options.stdoutPath = out;
  options.cwd = dir;
  Session s(options);
  ASSERT_EQ(s.waitExit(), 0);
  EXPECT_EQ(support::readFile(out), "LINE ONE\nLINE TWO\n");
  EXPECT_EQ(s.stdoutText(), "");
  EXPECT_EQ(s.stderrText(), dir + "\n");
}

// Standard streams under /dev are devices opened as they are; any other path there is refused
// before the program starts, and nothing is created in its place.
TEST(Harness, StandardStreamsUnderDevMustBeDevices) {
  ASSERT_TRUE(support::isCharacterDevice("/dev/null"));
  RunOptions toNull = shell("echo gone");
  toNull.stdoutPath = "/dev/null";
  Session s(toNull);
  EXPECT_EQ(s.waitExit(), 0);
  const std::string missing = "/dev/e2e-harness-no-such-device";
  ASSERT_FALSE(std::filesystem::exists(missing));
  for (bool asOutput : {false, true}) {
    RunOptions options = shell("echo never");
    (asOutput ? options.stdoutPath : options.stdinPath) = missing;
    EXPECT_THROW(Session refused(options), std::invalid_argument) << asOutput;
  }
  EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST(Harness, TakesInAllOutputOfAProgramThatEnded) {
  Session s(shell("head -c 20000 /dev/zero | tr '\\0' a > /dev/tty"));
  ASSERT_EQ(s.waitExit(), 0);
  EXPECT_EQ(s.bytesFromProgram(), 20000u);
  EXPECT_EQ(s.terminalOutput(), std::string(20000, 'a'));
  EXPECT_EQ(s.rowText(25), std::string(80, 'a'));
}

TEST(Harness, RunsAProgramWithoutATerminal) {
  const DetachedResult noTty = runWithoutTerminal(shell("echo start; : < /dev/tty"));
  EXPECT_NE(noTty.exitCode, 0);
  EXPECT_EQ(noTty.stdoutText, "start\n");
  EXPECT_NE(noTty.stderrText.find("/dev/tty"), std::string::npos) << noTty.stderrText;

  const DetachedResult hung = runWithoutTerminal(shell("exec sleep 100"), std::chrono::milliseconds(200));
  EXPECT_EQ(hung.exitCode, -1);
}

TEST(Harness, ReportsAProgramThatCannotStart) {
  RunOptions options;
  options.argv = {"/nonexistent/program"};
  Session s(options);
  EXPECT_EQ(s.waitExit(), 127);
  EXPECT_NE(s.stderrText().find("/nonexistent/program"), std::string::npos);
}

}  // namespace
}  // namespace e2e
