// qaxprint end to end: the real program in a pseudo-terminal, its screen read back through a
// terminal emulator, LPT1 pointed at a file or a FIFO in a fresh directory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "os/text.h"
#include "tests/e2e/harness.h"
#include "tests/support/fatal_report.h"
#include "tests/support/loopback.h"
#include "tests/support/ordinary_user.h"
#include "tests/support/qaxprint_screen.h"
#include "tests/support/test_files.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;
using support::isFatalReport;
using support::kBlankRow;
using support::readFile;
using support::rowWith;
using support::showsOperatorPrompt;
using support::writeFile;

constexpr auto kLong = seconds(30);
const std::string kPc8 = "\x1b(10U";
const std::string kEndOfJob = kPc8 + "\f";
bool isBlinkingYellow(const e2e::ScreenCell& c) {
  return c.blink && (c.fg == 11 || (c.fg == 3 && c.bold));
}

// A fresh directory as the program's current one, with the printer file or FIFO in it.
class Qaxprint : public ::testing::Test {
 protected:
  void SetUp() override { printerPath_ = dir_ / "printer.out"; }
  void TearDown() override {
    if (reader_ >= 0) close(reader_);
  }

  e2e::RunOptions options(std::vector<std::string> params, const std::string& lpt1 = {}) {
    e2e::RunOptions o;
    o.argv = {e2e::programPath("qaxprint")};
    o.argv.insert(o.argv.end(), params.begin(), params.end());
    o.env = {"LPT1=" + (lpt1.empty() ? printerPath_.string() : lpt1)};
    o.cwd = dir_.string();
    return o;
  }

  // LPT1 as a FIFO that nobody reads yet: the printer is not connected.
  std::string makeFifo() {
    fifoPath_ = dir_ / "lp";
    EXPECT_EQ(mkfifo(fifoPath_.c_str(), 0600), 0);
    return fifoPath_.string();
  }
  // The printer comes on: a reader holds the FIFO.
  void openReader() {
    reader_ = open(fifoPath_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader_, 0);
  }
  // Everything the program wrote to the FIFO, once it has ended and closed it.
  std::string drainReader() {
    std::string got;
    char buf[4096];
    ssize_t n;
    while ((n = read(reader_, buf, sizeof buf)) > 0) got.append(buf, static_cast<size_t>(n));
    return got;
  }

  // The first `count` bytes that reach the FIFO, while the program goes on writing.
  std::string readSome(size_t count) {
    std::string got;
    char buf[4096];
    while (got.size() < count) {
      pollfd p{reader_, POLLIN, 0};
      if (poll(&p, 1, 30000) != 1) break;
      ssize_t n = read(reader_, buf, std::min(sizeof buf, count - got.size()));
      if (n > 0)
        got.append(buf, static_cast<size_t>(n));
      else if (n == 0 || errno != EAGAIN)
        break;
    }
    return got;
  }
  // Everything that reaches the FIFO until the program closes it.
  std::string readToEnd() { return readSome(std::string::npos); }

  void expectListingPrints(const fs::path& file);

  support::TempDir tempDir_{"qaxprint_e2e"};
  fs::path dir_ = tempDir_.path();
  fs::path printerPath_;
  fs::path fifoPath_;
  int reader_ = -1;
};

size_t countOf(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

void expectOperatorPrompt(const e2e::Session& s) {
  EXPECT_TRUE(showsOperatorPrompt(s)) << s.screenText();
  for (int col = 33; col <= 50; ++col) EXPECT_TRUE(isBlinkingYellow(s.cell(col, 14))) << col;
  EXPECT_FALSE(s.cell(27, 12).blink);
  EXPECT_FALSE(s.cell(35, 17).blink);
}

// The row after a line of `length` characters written from column 1 and ended, as this console
// wraps it: the cursor moves on as soon as a row's last column is written, so a line that fills
// whole rows leaves one more row empty after its line end.
int rowAfterLine(int row, size_t length) { return row + static_cast<int>(length / 80) + 1; }

// The syntax screen from its title on row 6, the program's own path named as `path`.
void expectSyntaxScreen(const e2e::Session& s, const std::string& path) {
  EXPECT_EQ(s.rowText(6), rowWith(24, "QAX-PRINT  Version 2.1"));
  EXPECT_EQ(s.rowText(7), kBlankRow);
  std::string syntax = "Syntax:     " + path + " [File].APP  [+a,+k]";
  std::string shown;
  for (int row = 8; shown.size() < syntax.size(); ++row) shown += s.rowText(row);
  EXPECT_EQ(shown.substr(0, syntax.size()), syntax);
  int row = rowAfterLine(8, syntax.size());
  for (int empty = 8 + static_cast<int>((syntax.size() + 79) / 80); empty <= row; ++empty)
    EXPECT_EQ(s.rowText(empty), kBlankRow) << empty;
  EXPECT_EQ(s.rowText(row + 1),
            rowWith(1, "Option:  +a  activate the date and Author-Message in the listing."));
  EXPECT_EQ(s.rowText(row + 2),
            rowWith(10, "+k  prints the listing with the QAX-head from the QAX-programm."));
  EXPECT_EQ(s.rowText(row + 3), kBlankRow);
  EXPECT_EQ(s.rowText(row + 4), kBlankRow);
  EXPECT_EQ(s.rowText(row + 7),
            "alle Zeichen übersetzt, da dieses Programm speziell für den Drucker" +
                std::string(13, ' '));
  EXPECT_EQ(s.rowText(row + 8), rowWith(1, " HP Deskjet 500C geschrieben wurde."));
  EXPECT_TRUE(s.cell(2, row + 8).fg == 11 ||
              (s.cell(2, row + 8).fg == 3 && s.cell(2, row + 8).bold));
  EXPECT_FALSE(s.cell(2, row + 8).blink);
  EXPECT_EQ(s.cell(18, row + 8).fg, s.cell(1, row + 1).fg);
  // The credit fills the row to its last column: the console is on the next row already.
  EXPECT_EQ(s.rowText(row + 9), rowWith(66, "hp48tools, 2026"));
  EXPECT_TRUE(s.terminalRestored());
}

// The syntax screen is written at the cursor, below what the shell left there, whatever came
// before the help option; an option qaxprint does not know shows it too, before the printer gets
// a byte of a listing that is there.
TEST_F(Qaxprint, SyntaxScreen) {
  writeFile(dir_ / "CLOCK.APP", "/V 1\r\n");
  const std::vector<std::vector<std::string>> asks = {
      {"/?"},         {"NAME", "+a", "/h"}, {"x", "/HELP"},    {"NAME", "+a", "+k", "+a"},
      {"--help"},     {"-h"},               {"CLOCK", "-a"},   {"CLOCK", "+x"},
      {"--version", "CLOCK"}, {"-k", "CLOCK"}};
  const std::string path = fs::canonical(e2e::programPath("qaxprint")).string();
  for (const auto& params : asks) {
    SCOPED_TRACE(params.front() + " ... (" + std::to_string(params.size()) + " parameters)");
    e2e::RunOptions o = options(params);
    o.initialScreen = "\x1b[4;1H$ qaxprint\r\n";
    e2e::Session s(o);
    ASSERT_EQ(s.waitExit(kLong), 2) << s.screenText();
    EXPECT_EQ(s.rowText(4), rowWith(1, "$ qaxprint"));
    expectSyntaxScreen(s, path);
    EXPECT_EQ(readFile(printerPath_), "");
  }
}

// The syntax line names the program's own path, so its length depends on where the program lies:
// a copy of the program at a path that makes the line one column short of whole rows, whole rows
// (the console's wrap then leaves a row empty) and one column more.
TEST_F(Qaxprint, SyntaxScreenWhereverTheProgramLies) {
  const std::string around = "Syntax:     " + std::string(" [File].APP  [+a,+k]");
  const fs::path folder = fs::canonical(dir_);
  // The shortest whole-row line that leaves room for the folder and a name of its own.
  const size_t wholeRows = (around.size() + folder.string().size() + 10) / 80 * 80 + 80;
  for (size_t lineLength : {wholeRows - 1, wholeRows, wholeRows + 1}) {
    SCOPED_TRACE("a syntax line of " + std::to_string(lineLength) + " columns");
    const size_t nameLength = lineLength - around.size() - folder.string().size() - 1;
    const fs::path copy = folder / std::string(nameLength, 'q');
    ASSERT_EQ(copy.string().size() + around.size(), lineLength);
    fs::copy_file(e2e::programPath("qaxprint"), copy, fs::copy_options::overwrite_existing);
    e2e::RunOptions o = options({"/?"});
    o.argv.front() = copy.string();
    o.initialScreen = "\x1b[4;1H$ qaxprint\r\n";
    e2e::Session s(o);
    ASSERT_EQ(s.waitExit(kLong), 2) << s.screenText();
    expectSyntaxScreen(s, copy.string());
    fs::remove(copy);
  }
}

// The main screen, cell by cell, then a name that is not found (a directory is no listing), the
// file list and a new prompt, then a name in other letter case that is found and printed.
TEST_F(Qaxprint, TypedNameNotFoundThenFound) {
  writeFile(dir_ / "ONE.APP", "head\r\n/V X \\<<\r\n");
  writeFile(dir_ / "two.app", "@\r\n");
  fs::create_directory(dir_ / "folder.APP");
  e2e::Session s(options({}));
  ASSERT_TRUE(s.waitUntil([&] { return s.cursorRow() == 8 && s.cursorColumn() == 40; }, kLong))
      << s.screenText();
  s.settle();
  const std::vector<std::string> mainScreen = {
      kBlankRow, rowWith(29, "QAX-Print  V2.1"),
      kBlankRow, rowWith(9, "Converts a QAX.APP-File and prints the listing"),
      kBlankRow, rowWith(21, "Insert File-Name !                     (Quit = ENTER !)"),
      kBlankRow, rowWith(33, "File:"),
  };
  for (int row = 1; row <= 8; ++row) EXPECT_EQ(s.rowText(row), mainScreen[row - 1]) << row;
  for (int row = 9; row <= 23; ++row) EXPECT_EQ(s.rowText(row), kBlankRow) << row;
  // The project's credit ends in column 79.
  EXPECT_EQ(s.rowText(24), rowWith(49, "hp48tools project, written 2026"));
  EXPECT_EQ(s.rowText(25), kBlankRow);
  // A few cells on their own: the first and last of the title, the prompt, the cursor's cell.
  EXPECT_EQ(s.cell(29, 2).text, "Q");
  EXPECT_EQ(s.cell(43, 2).text, "1");
  EXPECT_EQ(s.cell(21, 6).text, "I");
  EXPECT_EQ(s.cell(75, 6).text, ")");
  EXPECT_EQ(s.cell(33, 8).text, "F");
  EXPECT_EQ(s.cell(37, 8).text, ":");
  EXPECT_EQ(s.cell(40, 8).text, " ");
  EXPECT_FALSE(s.cell(29, 2).blink);
  EXPECT_FALSE(s.cell(33, 8).blink);

  // Ctrl-Break at the prompt is an ordinary key that the line input ignores.
  s.type("\x03");
  s.type("folder\r");
  ASSERT_TRUE(s.waitForText("File not found !", kLong)) << s.screenText();
  ASSERT_TRUE(s.waitUntil([&] { return s.cursorRow() == 8 && s.cursorColumn() == 40; }, kLong));
  s.settle();
  EXPECT_EQ(s.rowText(12), rowWith(27, "File not found !"));
  EXPECT_EQ(s.rowText(8), rowWith(33, "File:"));
  EXPECT_EQ(s.rowText(14), rowWith(12, "These applikations files are in the current path:"));
  std::vector<std::string> names = {s.rowText(16).substr(0, 12), s.rowText(16).substr(17, 12)};
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"     ONE.APP", "     two.app"}));
  EXPECT_EQ(s.rowText(16).substr(29), std::string(51, ' '));

  s.type("one\r");
  ASSERT_EQ(s.waitExit(kLong), 0) << s.screenText();
  EXPECT_EQ(s.rowText(8), rowWith(33, "File:  one"));
  EXPECT_EQ(s.rowText(10), rowWith(19, "Printing the file : one.APP"));
  for (int row = 11; row <= 25; ++row) EXPECT_EQ(s.rowText(row), kBlankRow) << row;
  EXPECT_EQ(s.cursorRow(), 13);
  EXPECT_EQ(s.cursorColumn(), 1);
  EXPECT_TRUE(s.terminalRestored());
  EXPECT_EQ(readFile(printerPath_), " " + kPc8 + "/V X \xAE\r\n" + kEndOfJob);
}

// A first parameter that is no file: the blinking warning, the list, typed mode, and the options
// that came after it still in force.
TEST_F(Qaxprint, WrongParameterFallsBackToTyping) {
  writeFile(dir_ / "ONE.APP", "/V\r\n");
  e2e::Session s(options({"+a", "ONE"}));
  ASSERT_TRUE(s.waitForText("Wrong file parameter:", kLong)) << s.screenText();
  ASSERT_TRUE(s.waitUntil([&] { return s.cursorRow() == 8 && s.cursorColumn() == 40; }, kLong));
  s.settle();
  EXPECT_EQ(s.rowText(5), rowWith(15, "Wrong file parameter:    File not found !"));
  for (int col = 15; col <= 55; ++col) EXPECT_TRUE(isBlinkingYellow(s.cell(col, 5))) << col;
  EXPECT_EQ(s.rowText(16), rowWith(6, "ONE.APP"));
  EXPECT_FALSE(s.cell(6, 16).blink);
  s.type("ONE\r");
  ASSERT_EQ(s.waitExit(kLong), 0) << s.screenText();
  EXPECT_EQ(s.rowText(5), kBlankRow);
  EXPECT_EQ(s.rowText(10), rowWith(19, "Printing the file : ONE.APP"));
  std::string printed = readFile(printerPath_);
  EXPECT_EQ(printed.rfind(" \x1b(12UAusdruck wurde erstellt mit  QAX-Druck V2.1   written by ", 0),
            0u)
      << printed;
  EXPECT_NE(printed.find(kPc8 + "/V\r\n"), std::string::npos);
  EXPECT_EQ(printed.substr(printed.size() - kEndOfJob.size()), kEndOfJob);
}

// A name from the command line is used whole up to 255 characters, a long path included, and
// every component of it is found whatever its letter case.
TEST_F(Qaxprint, NamesFromTheCommandLine) {
  const std::string deep = "listings/for-the-48sx/programs/clock";
  std::string wide;  // five folders of 49 characters and the name: 255 characters
  for (char c : {'a', 'b', 'c', 'd', 'e'}) wide += std::string(49, c) + "/";
  wide += "CLOCK";
  ASSERT_EQ(wide.size(), 255u);
  // Columns: the first parameter, the listing it names (under the current directory).
  struct Case {
    std::string name;
    std::string file;
  };
  const Case cases[] = {
      {deep, "listings/for-the-48sx/programs/CLOCK.APP"},
      {"SUB/Clock", "sub/CLOCK.APP"},
      {"LISTINGS/For-The-48SX/PROGRAMS/clock", "listings/for-the-48sx/programs/CLOCK.APP"},
      {wide + "-and-past-the-255th-character-the-name-is-cut", wide + ".APP"},
      // A name in quotes keeps its blanks; one that begins with "-" is given with its folder.
      {"My Prog", "My Prog.APP"},
      {"./-h", "-h.APP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_ / "listings");
    fs::remove_all(dir_ / "sub");
    fs::remove_all(dir_ / std::string(49, 'a'));
    fs::remove(printerPath_);
    fs::create_directories((dir_ / c.file).parent_path());
    writeFile(dir_ / c.file, "/V 1\r\n");
    e2e::Session s(options({c.name}));
    ASSERT_EQ(s.waitExit(kLong), 0) << s.screenText();
    EXPECT_EQ(readFile(printerPath_), " " + kPc8 + "/V 1\r\n" + kEndOfJob);
    const std::string printing = "Printing the file : " + c.name.substr(0, 255) + ".APP";
    EXPECT_EQ(s.rowText(10), rowWith(19, printing.substr(0, 62)));
    if (c.name.size() <= 41) {
      EXPECT_EQ(s.rowText(8), rowWith(33, "File:  " + c.name));
    }
  }
}

// The version needs neither a terminal nor a printer.
TEST_F(Qaxprint, VersionWithoutATerminal) {
  e2e::DetachedResult r = e2e::runWithoutTerminal(options({"--version"}, "/dev/full"));
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_TRUE(r.stdoutText.starts_with("qaxprint ") && r.stdoutText.ends_with("\n"))
      << r.stdoutText;
  EXPECT_EQ(r.stderrText, "");
}

// A listing with nothing to print (empty, only blanks and line ends, or a Ctrl-Z before anything
// else is printed) uses no sheet: the printer gets no byte, and the screen and standard error say
// so; exit code 0.
TEST_F(Qaxprint, EmptyListingUsesNoSheet) {
  // Columns: the listing, the parameters.
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {"", {"empty", "+a"}},
      {" \r\n\r\n\t\x1a", {"empty", "+a"}},
      {"\x1a%%HP: T(3);\r\n/V\\<< 1 \\>>\r\n", {"empty", "+a", "+k"}},
  };
  for (const auto& [text, params] : cases) {
    SCOPED_TRACE(text.size());
    writeFile(dir_ / "EMPTY.APP", text);
    e2e::Session s(options(params));
    ASSERT_EQ(s.waitExit(kLong), 0) << s.screenText() << s.stderrText();
    EXPECT_TRUE(!fs::exists(printerPath_) || fs::file_size(printerPath_) == 0);
    EXPECT_EQ(s.rowText(10), rowWith(19, "Nothing to print  : empty.APP is empty"));
    EXPECT_EQ(s.stderrText(),
              "qaxprint: empty.APP is empty: nothing was sent to the printer, no sheet used\n");
  }
}

// A name with its extension, as the file list shows it, finds the file when the name with ".APP"
// appended once more does not, whether it comes from the command line or is typed; the name then
// stands for the listing as if given without its extension.
TEST_F(Qaxprint, NameWithItsExtension) {
  // Columns: the files made, the name (typed when `typed`), the listing printed, the name shown.
  struct Case {
    std::vector<std::string> files;
    std::string name;
    bool typed;
    std::string printed;
    std::string shown;
  };
  const Case cases[] = {
      {{"DEMO.APP"}, "DEMO.APP", false, "DEMO.APP", "DEMO.APP"},
      {{"DEMO.APP"}, "DEMO.APP", true, "DEMO.APP", "DEMO.APP"},
      {{"demo.app"}, "Demo.App", false, "demo.app", "Demo.APP"},
      {{"sub/ONE.APP"}, "SUB/one.app", true, "sub/ONE.APP", "SUB/one.APP"},
      {{"X.APP", "X.APP.APP"}, "X.APP", false, "X.APP.APP", "X.APP.APP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + (c.typed ? " typed" : " as the parameter"));
    fs::remove_all(dir_ / "sub");
    for (const char* old : {"DEMO.APP", "demo.app", "X.APP", "X.APP.APP"}) fs::remove(dir_ / old);
    fs::remove(printerPath_);
    for (const std::string& file : c.files) {
      fs::create_directories((dir_ / file).parent_path());
      writeFile(dir_ / file, "/V " + file + "\r\n");
    }
    e2e::Session s(options(c.typed ? std::vector<std::string>{} : std::vector{c.name}));
    if (c.typed) {
      ASSERT_TRUE(s.waitForText("File:", kLong)) << s.screenText();
      s.type(c.name + "\r");
    }
    ASSERT_EQ(s.waitExit(kLong), 0) << s.screenText();
    EXPECT_EQ(readFile(printerPath_), " " + kPc8 + "/V " + c.printed + "\r\n" + kEndOfJob);
    EXPECT_EQ(s.rowText(10), rowWith(19, "Printing the file : " + c.shown));
    EXPECT_EQ(s.screenText().find("not found"), std::string::npos) << s.screenText();
  }
}

// The characters of columns `from` to `to` of a row, as the terminal shows them (UTF-8).
std::string cellsText(const e2e::Session& s, int row, int from, int to) {
  std::string text;
  for (int column = from; column <= to; ++column) text += s.cell(column, row).text;
  return text;
}

// The columns a UTF-8 text takes: one a character.
int columnsOf(const std::string& text) {
  // Every byte but a continuation byte (10xxxxxx) begins a character.
  return static_cast<int>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<uint8_t>(c) & 0xC0) != 0x80;
  }));
}

// Names beyond ASCII are the terminal's and the file system's UTF-8: a name typed with é, or
// with Alt 1 3 0 (code page 437's é), finds é.APP; one on the command line is shown as it is; a
// name that DOS wrote in code page 437 bytes is found by its letters too. The file list and the
// job's line show each such name by its characters.
TEST_F(Qaxprint, NamesBeyondAsciiAsTheTerminalTypesThem) {
  writeFile(dir_ / "\u00e9.APP", "/V 1\r\n");    // é.APP, in UTF-8
  writeFile(dir_ / "\x82t.APP", "/V 2\r\n");      // ét.APP as DOS wrote it
  writeFile(dir_ / "Gr\u00fc\u00dfe.APP", "/V 3\r\n");  // Grüße.APP
  // Columns: the keys typed (empty: the name is the parameter), the parameter, the listing's
  // content, the name as the screen shows it.
  struct Case {
    std::string keys;
    std::string parameter;
    std::string printed;
    std::string shown;
  };
  const Case cases[] = {
      {"\u00e9", "", "/V 1", "\u00e9"},
      {"\x1b" "1\x1b" "3\x1b" "0", "", "/V 1", "\u00e9"},
      {"\u00e9t", "", "/V 2", "\u00e9t"},
      {"gR\u00fc\u00dfE", "", "/V 3", "gR\u00fc\u00dfE"},
      {"", "\u00e9", "/V 1", "\u00e9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys.empty() ? "parameter " + c.parameter : "typed " + c.keys);
    fs::remove(printerPath_);
    e2e::Session s(options(c.parameter.empty() ? std::vector<std::string>{}
                                               : std::vector{c.parameter}));
    if (!c.keys.empty()) {
      ASSERT_TRUE(s.waitForText("File:", kLong)) << s.screenText();
      s.type(c.keys);
      s.type("\r");
    }
    ASSERT_EQ(s.waitExit(kLong), 0) << s.screenText();
    EXPECT_EQ(readFile(printerPath_), " " + kPc8 + c.printed + "\r\n" + kEndOfJob);
    EXPECT_EQ(cellsText(s, 8, 33, 80),
              "File:  " + c.shown + std::string(41 - columnsOf(c.shown), ' '));
    EXPECT_EQ(cellsText(s, 10, 19, 43 + columnsOf(c.shown)),
              "Printing the file : " + c.shown + ".APP ");
  }

  // A name that is not found: the list shows the names by their characters, each right-aligned
  // in its field of 12 columns.
  e2e::Session s(options({}));
  ASSERT_TRUE(s.waitForText("File:", kLong)) << s.screenText();
  s.type("none\r");
  ASSERT_TRUE(s.waitForText("File not found !", kLong)) << s.screenText();
  s.settle();
  std::vector<std::string> names;
  for (int field = 0; field < 4; ++field)
    names.push_back(cellsText(s, 16, 17 * field + 1, 17 * field + 12));
  std::vector<std::string> listed = {"   Gr\u00fc\u00dfe.APP", "       \u00e9.APP",
                                     "      \u00e9t.APP", std::string(12, ' ')};
  std::sort(names.begin(), names.end());
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(names, listed);
}

// A job into a plain file ends with one line on standard error that names the file as a whole
// path, however LPT1 named it; a device or a FIFO, which are the printer, get no such line.
TEST_F(Qaxprint, JobIntoAFileSaysWhere) {
  writeFile(dir_ / "ONE.APP", "/V 1\r\n");
  fs::create_directory(dir_ / "out");
  const std::string whole = fs::canonical(dir_).string() + "/out/garbage";
  ASSERT_TRUE(support::isCharacterDevice("/dev/null"));
  // Columns: LPT1, the line on standard error.
  struct Case {
    std::string lpt1;
    std::string note;
  };
  const Case cases[] = {
      {"out/garbage", "qaxprint: the job was appended to " + whole + "\n"},
      {"./out/../out/garbage", "qaxprint: the job was appended to " + whole + "\n"},
      {whole, "qaxprint: the job was appended to " + whole + "\n"},
      {"/dev/null", ""},
      {"fifo", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lpt1);
    if (c.lpt1 == "fifo") {
      makeFifo();
      openReader();
    }
    e2e::Session s(options({"one"}, c.lpt1 == "fifo" ? fifoPath_.string() : c.lpt1));
    ASSERT_EQ(s.waitExit(kLong), 0) << s.screenText() << s.stderrText();
    EXPECT_EQ(s.stderrText(), c.note);
  }
  // Each of the three runs into the file appended its job.
  const std::string job = " " + kPc8 + "/V 1\r\n" + kEndOfJob;
  EXPECT_EQ(readFile(whole), job + job + job);
}

// A typed name keeps the prompt's field of 25 characters: of a longer one the first 25 are used,
// after an echo that showed it whole.
TEST_F(Qaxprint, TypedNameIsCutTo25) {
  fs::create_directories(dir_ / "listings/for-the-48sx");
  writeFile(dir_ / "listings/for-the-48sx/PROGRAMS.APP", "/V 1\r\n");
  writeFile(dir_ / "listings/for-the-48sx/PRO.APP", "/V 2\r\n");
  e2e::Session s(options({}));
  ASSERT_TRUE(s.waitForText("File:", kLong));
  s.type("listings/for-the-48sx/programs");
  ASSERT_TRUE(s.waitForText("File:  listings/for-the-48sx/programs", kLong)) << s.screenText();
  s.type("\r");
  ASSERT_EQ(s.waitExit(kLong), 0) << s.screenText();
  EXPECT_EQ(s.rowText(10), rowWith(19, "Printing the file : listings/for-the-48sx/pro.APP"));
  EXPECT_EQ(readFile(printerPath_), " " + kPc8 + "/V 2\r\n" + kEndOfJob);
}

// On a terminal smaller than 80 x 25 the program runs as it would, and says at its end how large
// the terminal must be.
TEST_F(Qaxprint, SmallTerminalIsToldAtTheEnd) {
  e2e::RunOptions o = options({});
  o.columns = 60;
  o.rows = 20;
  e2e::Session s(o);
  ASSERT_TRUE(s.waitForText("File:", kLong)) << s.screenText();
  s.settle();
  EXPECT_EQ(s.stderrText(), "");
  s.type("\r");
  ASSERT_EQ(s.waitExit(kLong), 3) << s.screenText();
  EXPECT_EQ(s.stderrText(),
            "qaxprint: the screen is 80 x 25, the terminal 60 x 20: parts of the screen were out "
            "of view; make the terminal at least 80 columns by 25 rows\n");
  EXPECT_TRUE(s.terminalRestored());
}

// An empty name quits with 3 and clears the lower screen (the file list and the credit too).
TEST_F(Qaxprint, EmptyNameQuits) {
  e2e::Session s(options({}));
  ASSERT_TRUE(s.waitForText("File:", kLong));
  s.type("nothing\r");
  ASSERT_TRUE(s.waitForText("No existings applikations-files in the current path !", kLong))
      << s.screenText();
  EXPECT_EQ(s.rowText(17), rowWith(3, "No existings applikations-files in the current path !"));
  for (int col = 3; col <= 55; ++col) EXPECT_TRUE(isBlinkingYellow(s.cell(col, 17))) << col;
  s.type("\r");
  ASSERT_EQ(s.waitExit(kLong), 3) << s.screenText();
  EXPECT_EQ(s.rowText(2), rowWith(29, "QAX-Print  V2.1"));
  EXPECT_EQ(s.rowText(12), rowWith(27, "File not found !"));
  for (int row = 13; row <= 25; ++row) EXPECT_EQ(s.rowText(row), kBlankRow) << row;
  EXPECT_EQ(s.cursorRow(), 13);
  EXPECT_EQ(s.cursorColumn(), 1);
  EXPECT_TRUE(s.terminalRestored());
  EXPECT_EQ(readFile(printerPath_), "");
}

// No reader on the FIFO: the operator prompt. The reader appears, a key: one blank, the job.
TEST_F(Qaxprint, PrinterPromptUntilTheReaderComes) {
  writeFile(dir_ / "ONE.APP", "/V 1\r\n");
  e2e::Session s(options({"ONE"}, makeFifo()));
  ASSERT_TRUE(s.waitUntil([&] { return showsOperatorPrompt(s); }, kLong)) << s.screenText();
  s.settle();
  expectOperatorPrompt(s);
  openReader();
  s.type("x");
  ASSERT_EQ(s.waitExit(kLong), 0) << s.screenText();
  EXPECT_EQ(drainReader(), " " + kPc8 + "/V 1\r\n" + kEndOfJob);
  EXPECT_EQ(s.rowText(10), rowWith(19, "Printing the file : ONE.APP"));
  EXPECT_EQ(s.rowText(12), kBlankRow);
}

// /dev/full refuses the probe's blank: the prompt; ESC ends with 1.
TEST_F(Qaxprint, RefusedProbeAndEscape) {
  ASSERT_TRUE(support::isCharacterDevice("/dev/full"));
  writeFile(dir_ / "ONE.APP", "/V 1\r\n");
  e2e::Session s(options({"ONE"}, "/dev/full"));
  ASSERT_TRUE(s.waitUntil([&] { return showsOperatorPrompt(s); }, kLong)) << s.screenText();
  s.settle();
  expectOperatorPrompt(s);
  s.type("\x1b");
  ASSERT_EQ(s.waitExit(kLong), 1) << s.screenText();
  for (int row = 10; row <= 25; ++row) EXPECT_EQ(s.rowText(row), kBlankRow) << row;
  EXPECT_EQ(s.rowText(8), rowWith(33, "File:  ONE"));
  EXPECT_EQ(s.cursorRow(), 13);
  EXPECT_TRUE(s.terminalRestored());
  EXPECT_EQ(s.stdoutText(), "");
}

// Under the prompt, in an empty row and the start-up attribute, one centred line of at most 78
// columns names the destination (a long one shortened in its middle) and why it is not connected;
// Escape leaves the same line on standard error: one text, whatever it was cut to.
TEST_F(Qaxprint, PromptSaysWhereAndWhy) {
  const std::string advice = "; set LPT1, see man qaxprint";
  // Columns: LPT1 (empty: unset), the destination named, the reason.
  struct Case {
    std::string lpt1;
    std::string destination;
    std::string reason;
  };
  const std::string missing = "/dev/lp-none-" + std::string(60, 'x') + "-0";
  std::vector<Case> cases = {
      {"/dev/full", "/dev/full", "out of paper"},
      {makeFifo(), fifoPath_.string(), "nothing reads from it"},
      {missing, missing, "no such device"},
  };
  ASSERT_FALSE(fs::exists(missing));
  // The default is a parallel port that this machine may have.
  if (!fs::exists("/dev/lp0")) cases.push_back({"", "/dev/lp0", "no such device"});
  writeFile(dir_ / "ONE.APP", "/V 1\r\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.destination);
    if (c.lpt1 == "/dev/full") {
      ASSERT_TRUE(support::isCharacterDevice(c.lpt1));
    }
    e2e::RunOptions o = options({"ONE"}, c.lpt1);
    if (c.lpt1.empty()) o.env = {"LPT1"};
    e2e::Session s(o);
    ASSERT_TRUE(s.waitUntil([&] { return showsOperatorPrompt(s); }, kLong)) << s.screenText();
    s.settle();
    expectOperatorPrompt(s);
    const std::string row = s.rowText(19);
    const size_t first = row.find_first_not_of(' ');
    ASSERT_NE(first, std::string::npos) << s.screenText();
    const size_t last = row.find_last_not_of(' ');
    const std::string line = row.substr(first, last + 1 - first);
    EXPECT_LE(line.size(), 78u) << line;
    EXPECT_LE(std::abs(static_cast<int>(first) - static_cast<int>(79 - last)), 1) << row;
    EXPECT_FALSE(s.cell(static_cast<int>(first) + 1, 19).blink);
    EXPECT_EQ(s.cell(static_cast<int>(first) + 1, 19).fg, s.cell(27, 12).fg);
    const std::string tail = ": " + c.reason + advice;
    ASSERT_EQ(line.rfind("LPT1 = ", 0), 0u) << line;
    ASSERT_TRUE(line.ends_with(tail)) << line;
    const std::string shown = line.substr(7, line.size() - 7 - tail.size());
    const size_t dots = shown.find("...");
    if (7 + c.destination.size() + tail.size() <= 78) {
      EXPECT_EQ(shown, c.destination);
    } else {
      ASSERT_NE(dots, std::string::npos) << line;
      EXPECT_EQ(c.destination.rfind(shown.substr(0, dots), 0), 0u) << line;
      EXPECT_TRUE(c.destination.ends_with(shown.substr(dots + 3))) << line;
    }
    for (int empty : {10, 11, 13, 15, 16, 18, 20, 21, 22, 23})
      EXPECT_EQ(s.rowText(empty), kBlankRow) << empty;
    s.type("\x1b");
    ASSERT_EQ(s.waitExit(kLong), 1) << s.screenText();
    EXPECT_EQ(s.rowText(19), kBlankRow);
    EXPECT_EQ(s.stderrText(), "qaxprint: " + line + "\n");
  }
}

// The program run under strace, which fails the write system calls on `path` that `inject` names
// ("when=4": the fourth) and logs those calls to `log`: a printer that fails the way the test
// wants, seen by the real program.
std::vector<std::string> underStrace(const fs::path& path, const fs::path& log,
                                     const std::string& inject) {
  EXPECT_TRUE(fs::exists("/usr/bin/strace")) << "strace injects the printer's failures";
  std::vector<std::string> argv = {"/usr/bin/strace", "-o", log.string(), "-P", path.string(),
                                   "-e", "trace=write"};
  if (!inject.empty()) argv.insert(argv.end(), {"-e", "inject=write:" + inject});
  return argv;
}

// A function key at the operator prompt is two keys (0, then its scan code): with the printer still
// refusing, the first retry's prompt is cleared at once by the second retry.
TEST_F(Qaxprint, FunctionKeyAtThePromptRetriesTwice) {
  ASSERT_TRUE(support::isCharacterDevice("/dev/full"));
  writeFile(dir_ / "ONE.APP", "/V 1\r\n");
  e2e::RunOptions o = options({"ONE"}, "/dev/full");
  const fs::path log = dir_ / "strace.log";
  std::vector<std::string> tracer = underStrace("/dev/full", log, "");
  o.argv.insert(o.argv.begin(), tracer.begin(), tracer.end());
  e2e::Session s(o);
  ASSERT_TRUE(s.waitUntil([&] { return showsOperatorPrompt(s); }, kLong)) << s.screenText();
  s.settle();
  s.type("\x1bOP");  // F1
  s.settle(std::chrono::milliseconds(500));
  expectOperatorPrompt(s);
  s.type("\x1b");
  ASSERT_EQ(s.waitExit(kLong), 1) << s.screenText() << s.stderrText();
  EXPECT_EQ(countOf(readFile(log), "write("), 3u) << readFile(log);
}

// The printer runs out of paper in the middle of the job: its fourth write fails with ENOSPC.
// Error 159, the job is cut there with no form feed, the "Printing the file" line stays.
TEST_F(Qaxprint, PaperOutDuringTheJob) {
  writeFile(dir_ / "ONE.APP", "/V 1\r\n");
  e2e::RunOptions o = options({"ONE"});
  std::vector<std::string> tracer =
      underStrace(printerPath_, dir_ / "strace.log", "error=ENOSPC:when=4");
  o.argv.insert(o.argv.begin(), tracer.begin(), tracer.end());
  e2e::Session s(o);
  ASSERT_EQ(s.waitExit(kLong), 159) << s.screenText() << s.stderrText();
  EXPECT_TRUE(isFatalReport(s.stdoutText(), 159));
  EXPECT_NE(s.stderrText().find("No space left on device"), std::string::npos) << s.stderrText();
  EXPECT_EQ(readFile(printerPath_), " " + kPc8 + "/V");
  EXPECT_EQ(s.rowText(10), rowWith(19, "Printing the file : ONE.APP"));
  EXPECT_NE(s.rowText(24), kBlankRow);  // rows 13 to 25 are not cleared
  EXPECT_TRUE(s.terminalRestored());
}

// A file-size limit (ulimit -f) that LPT1's file reaches in the middle of the job is a write error,
// reported as a full disk is: error 101, the job cut at the limit.
TEST_F(Qaxprint, AFileSizeLimitOnThePrinterFileIsError101) {
  std::string big;
  while (big.size() < 4000) big += "\\<< 1 2 + \\>> DROP\r\n";
  writeFile(dir_ / "BIG.APP", big);
  e2e::RunOptions o = options({"BIG", "+k"});
  o.argv.insert(o.argv.begin(), {"prlimit", "--fsize=1024", "--"});
  e2e::Session s(o);
  ASSERT_EQ(s.waitExit(kLong), 101) << s.screenText() << s.stderrText();
  EXPECT_TRUE(isFatalReport(s.stdoutText(), 101));
  EXPECT_NE(s.stderrText().find("File too large"), std::string::npos) << s.stderrText();
  EXPECT_EQ(readFile(printerPath_).size(), 1024u);
  EXPECT_EQ(s.rowText(10), rowWith(19, "Printing the file : BIG.APP"));
  EXPECT_TRUE(s.terminalRestored());
}

// The FIFO's reader takes a few bytes and goes away: a device write fault, reported; the screen
// stays as it was and no form feed follows.
TEST_F(Qaxprint, PrinterGoesAwayDuringTheJob) {
  std::string big;
  while (big.size() < 400000) big += "\\<< 1 2 + \\>> DROP\r\n";
  writeFile(dir_ / "BIG.APP", big);
  e2e::Session s(options({"BIG", "+k"}, makeFifo()));
  ASSERT_TRUE(s.waitUntil([&] { return showsOperatorPrompt(s); }, kLong)) << s.screenText();
  openReader();
  // A small pipe: the job fills it at once and the program waits for the reader.
  ASSERT_GE(fcntl(reader_, F_SETPIPE_SZ, 4096), 0);
  s.type("x");
  EXPECT_EQ(readSome(7), " " + kPc8 + "\xAE");
  close(reader_);
  reader_ = -1;
  ASSERT_EQ(s.waitExit(kLong), 160) << s.screenText() << s.stderrText();
  EXPECT_TRUE(isFatalReport(s.stdoutText(), 160));
  EXPECT_EQ(s.rowText(10), rowWith(19, "Printing the file : BIG.APP"));
  EXPECT_NE(s.rowText(24), kBlankRow);  // rows 13 to 25 are not cleared
  EXPECT_TRUE(s.terminalRestored());
}

// Only a regular file is a listing: a FIFO (whose open would wait for a writer) and a link to
// /dev/zero (which never ends) are not found, and the prompt comes back; the printer's own file
// named as the listing is refused with access denied before the printer gets a byte, untouched.
TEST_F(Qaxprint, ListingThatIsNoFileOrThePrinterItself) {
  ASSERT_TRUE(support::isCharacterDevice("/dev/zero"));
  struct Row {
    const char* what;
    void (*make)(const fs::path& listing, const fs::path& printer);
    bool isPrinter;  // LPT1 names the listing itself
  };
  const Row rows[] = {
      {"a FIFO", [](const fs::path& l, const fs::path&) { ASSERT_EQ(mkfifo(l.c_str(), 0600), 0); },
       false},
      {"a link to /dev/zero",
       [](const fs::path& l, const fs::path&) { fs::create_symlink("/dev/zero", l); }, false},
      {"the printer's file", [](const fs::path& l, const fs::path&) { writeFile(l, "/V 1\r\n"); },
       true},
      {"a link to the printer's file",
       [](const fs::path& l, const fs::path& p) {
         writeFile(p, "earlier job\f");
         fs::create_symlink(p, l);
       },
       true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const fs::path listing = dir_ / "ODD.APP";
    fs::remove(listing);
    fs::remove(printerPath_);
    row.make(listing, printerPath_);
    const fs::path printer = row.isPrinter && !fs::exists(printerPath_) ? listing : printerPath_;
    const std::string before = readFile(printer);
    e2e::Session s(options({"ODD"}, printer.string()));
    if (row.isPrinter) {
      ASSERT_EQ(s.waitExit(kLong), 5) << s.screenText() << s.stderrText();
      EXPECT_TRUE(isFatalReport(s.stdoutText(), 5));
      EXPECT_NE(s.stderrText().find("qaxprint: cannot print ODD.APP: it is the file the printer "),
                std::string::npos)
          << s.stderrText();
      EXPECT_EQ(s.screenText().find("Printing the file"), std::string::npos);
      EXPECT_TRUE(s.terminalRestored());
      EXPECT_EQ(readFile(printer), before);
      continue;
    }
    ASSERT_TRUE(s.waitForText("Wrong file parameter:    File not found !", kLong))
        << s.screenText();
    ASSERT_TRUE(s.waitUntil([&] { return s.cursorRow() == 8 && s.cursorColumn() == 40; }, kLong));
    s.type("\r");
    ASSERT_EQ(s.waitExit(kLong), 3) << s.screenText();
    EXPECT_EQ(readFile(printerPath_), "");
  }
}

// The listing replaced by a link to the printer's own file while the job waits at the busy prompt:
// the file the job opens is refused as the printer's (5) instead of printed into itself without
// end; the printer got nothing but the probe's blank and the PC-8 selection the listing begins
// with.
TEST_F(Qaxprint, ListingSwappedForThePrinterFileAtTheBusyPrompt) {
  const fs::path listing = dir_ / "SWAP.APP";
  writeFile(listing, "/V 1\r\n");
  writeFile(printerPath_, "earlier job\f");
  int other = open(printerPath_.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
  e2e::Session s(options({"SWAP"}));
  ASSERT_TRUE(s.waitUntil([&] { return showsOperatorPrompt(s); }, kLong)) << s.screenText();
  EXPECT_NE(s.rowText(19).find("busy: another job is printing"), std::string::npos)
      << s.screenText();
  fs::remove(listing);
  fs::create_symlink(printerPath_, listing);
  close(other);
  s.type("x");
  ASSERT_EQ(s.waitExit(kLong), 5) << s.screenText() << s.stderrText();
  EXPECT_TRUE(isFatalReport(s.stdoutText(), 5));
  EXPECT_NE(s.stderrText().find("qaxprint: cannot print SWAP.APP: it is the file the printer "),
            std::string::npos)
      << s.stderrText();
  EXPECT_EQ(readFile(printerPath_), "earlier job\f " + kPc8);
}

// A binary calculator object is no listing: it is refused with "invalid data" before the printer
// gets a byte, with a line that says how to send a listing instead.
TEST_F(Qaxprint, BinaryObjectIsRefusedBeforeThePrinterGetsAByte) {
  for (const char* head : {"HPHP48-E", "HPHP49-C"}) {
    SCOPED_TRACE(head);
    writeFile(dir_ / "OBJ.APP", std::string(head) + "\x02\x9d\x2d\x00\xff\r\n/V\\<<");
    fs::remove(printerPath_);
    e2e::Session s(options({"obj", "+k"}));
    ASSERT_EQ(s.waitExit(kLong), 13) << s.screenText() << s.stderrText();
    EXPECT_TRUE(isFatalReport(s.stdoutText(), 13));
    EXPECT_NE(s.stderrText().find("qaxprint: cannot print OBJ.APP: it is a binary calculator "
                                  "object, not a listing (send it from the calculator in ASCII "
                                  "mode, translation mode 3)"),
              std::string::npos)
        << s.stderrText();
    EXPECT_EQ(s.screenText().find("Printing the file"), std::string::npos);
    EXPECT_TRUE(s.terminalRestored());
    EXPECT_EQ(readFile(printerPath_), "");
  }
}

// The terminal goes away while the printer holds the job back: the job still goes out whole, the
// page is ejected and the exit code is the job's, whether the hang-up signal reaches the program,
// comes on its own, or is ignored by the shell that started it (the terminal's writes fail then).
TEST_F(Qaxprint, HangUpDuringTheJobLetsItFinish) {
  struct Row {
    const char* what;
    bool ignoredByShell;
    bool signalOnly;  // SIGHUP sent, the terminal stays
  };
  const Row rows[] = {
      {"the terminal hangs up", false, false},
      {"SIGHUP alone", false, true},
      {"the terminal hangs up, SIGHUP ignored", true, false},
  };
  std::string big;
  while (big.size() < 400000) big += "\\<< 1 2 + \\>> DROP\r\n";
  std::string printed;
  for (size_t at = 0; at < big.size(); at += 20) printed += "\xAE 1 2 + \xAF DROP\r\n";
  writeFile(dir_ / "BIG.APP", big);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    fs::remove(dir_ / "lp");
    e2e::RunOptions o = options({"BIG", "+k"}, makeFifo());
    if (row.ignoredByShell)
      o.argv = {"/bin/sh", "-c", "trap '' HUP; exec \"$0\" BIG +k", o.argv.front()};
    e2e::Session s(o);
    ASSERT_TRUE(s.waitUntil([&] { return showsOperatorPrompt(s); }, kLong)) << s.screenText();
    openReader();
    // A small pipe: the job fills it at once and waits for the reader.
    ASSERT_GE(fcntl(reader_, F_SETPIPE_SZ, 4096), 0);
    s.type("x");
    ASSERT_TRUE(s.waitForText("Printing the file : BIG.APP", kLong)) << s.screenText();
    std::string got = readSome(7);
    ASSERT_EQ(got, " " + kPc8 + "\xAE");
    if (row.signalOnly)
      s.sendSignal(SIGHUP);
    else
      s.hangUp();
    got += readToEnd();
    EXPECT_EQ(s.waitExit(kLong), 0) << s.stderrText();
    EXPECT_EQ(got.size(), 1 + kPc8.size() + printed.size() + kEndOfJob.size());
    EXPECT_TRUE(got == " " + kPc8 + printed + kEndOfJob) << "the job is not whole";
    EXPECT_EQ(s.stdoutText(), "");
    EXPECT_EQ(s.stderrText(), "");
    close(reader_);
    reader_ = -1;
  }
}

// Before the job, a hang-up ends the program as any ending signal does: at the name prompt and at
// the printer prompt, with nothing printed.
TEST_F(Qaxprint, HangUpAtThePromptsEndsTheProgram) {
  writeFile(dir_ / "ONE.APP", "/V 1\r\n");
  struct Row {
    const char* what;
    std::vector<std::string> params;
  };
  const Row rows[] = {
      {"the name prompt", {}},
      {"the printer prompt", {"ONE"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    fs::remove(dir_ / "lp");
    e2e::Session s(options(row.params, makeFifo()));
    if (row.params.empty()) {
      ASSERT_TRUE(s.waitForText("File:", kLong)) << s.screenText();
    } else {
      ASSERT_TRUE(s.waitUntil([&] { return showsOperatorPrompt(s); }, kLong)) << s.screenText();
    }
    s.settle();
    s.hangUp();
    EXPECT_EQ(s.waitExit(kLong), 128 + SIGHUP) << s.stderrText();
  }
}

// The listing changes while the printer prompt waits, after its existence test passed: the second
// open fails (removed: 2) or the file cannot be read (now a directory, or no permission: 5). The
// printer has had the blank and the PC-8 selection, and no end-of-job bytes.
TEST_F(Qaxprint, ListingChangesBeforeTheJob) {
  struct Change {
    const char* what;
    void (*apply)(const fs::path&);
    bool unprivileged;  // permissions do not hold back root: run the program as nobody then
    int exitCode;
  };
  const Change changes[] = {
      {"removed", [](const fs::path& f) { fs::remove(f); }, false, 2},
      {"replaced by a directory",
       [](const fs::path& f) {
         fs::remove(f);
         fs::create_directory(f);
       },
       false, 5},
      {"made unreadable", [](const fs::path& f) { fs::permissions(f, fs::perms::none); }, true, 5},
      // Neither may block the open or feed the printer forever.
      {"replaced by a FIFO",
       [](const fs::path& f) {
         fs::remove(f);
         ASSERT_EQ(mkfifo(f.c_str(), 0600), 0);
       },
       false, 5},
      {"replaced by a link to /dev/zero",
       [](const fs::path& f) {
         fs::remove(f);
         fs::create_symlink("/dev/zero", f);
       },
       false, 5},
  };
  ASSERT_TRUE(support::isCharacterDevice("/dev/zero"));
  support::OrdinaryUser ordinaryUser;
  fs::permissions(dir_, fs::perms::all);
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_ / "GONE.APP");
    fs::remove(dir_ / "lp");
    writeFile(dir_ / "GONE.APP", "/V 1\r\n");
    std::string lpt1 = makeFifo();
    fs::permissions(fifoPath_, fs::perms::owner_all | fs::perms::group_all | fs::perms::others_all);
    e2e::RunOptions o = options({"GONE"}, lpt1);
    if (c.unprivileged) {
      ASSERT_TRUE(ordinaryUser.take(o.argv, (dir_ / "GONE.APP").string()))
          << "the ordinary user can neither run qaxprint nor read the listing";
    }
    e2e::Session s(o);
    ASSERT_TRUE(s.waitUntil([&] { return showsOperatorPrompt(s); }, kLong)) << s.screenText();
    c.apply(dir_ / "GONE.APP");
    openReader();
    s.type(" ");
    ASSERT_EQ(s.waitExit(kLong), c.exitCode) << s.screenText() << s.stderrText();
    EXPECT_TRUE(isFatalReport(s.stdoutText(), c.exitCode));
    EXPECT_EQ(drainReader(), " " + kPc8);
    EXPECT_EQ(s.rowText(10), rowWith(19, "Printing the file : GONE.APP"));
    EXPECT_TRUE(s.terminalRestored());
    close(reader_);
    reader_ = -1;
  }
}

// One printer, one job. Another program holds the printer file first: both jobs show the printer
// prompt, and each retry tries again. Once it is free both are retried at the same moment; the jobs
// come out one after the other, each whole, where without the lock their writes would mix.
TEST_F(Qaxprint, TwoJobsOnOnePrinterComeOutOneAfterTheOther) {
  struct Job {
    std::string name;
    std::string listing;
    std::string printed;  // the whole job as the printer gets it
  };
  std::vector<Job> jobs;
  for (const char* name : {"ALPHA", "BRAVO"}) {
    std::string listing = "/V\r\n";
    while (listing.size() < 200000) listing += std::string(70, name[0]) + "\r\n";
    writeFile(dir_ / (std::string(name) + ".APP"), listing);
    jobs.push_back({name, listing, " " + kPc8 + listing + kEndOfJob});
  }
  int other = open(printerPath_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(other, 0);
  ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
  std::vector<std::unique_ptr<e2e::Session>> sessions;
  for (const Job& job : jobs)
    sessions.push_back(std::make_unique<e2e::Session>(options({job.name})));
  for (auto& s : sessions) {
    ASSERT_TRUE(s->waitUntil([&] { return showsOperatorPrompt(*s); }, kLong)) << s->screenText();
  }
  // A retry while the printer is still busy: the prompt again.
  auto prompts = [](const e2e::Session& s) {
    return countOf(s.terminalOutput(), "No printer connection!");
  };
  e2e::Session& first = *sessions[0];
  const size_t shown = prompts(first);
  first.type("x");
  ASSERT_TRUE(first.waitUntil([&] { return prompts(first) > shown; }, kLong)) << first.screenText();
  first.settle();
  EXPECT_TRUE(showsOperatorPrompt(first)) << first.screenText();
  close(other);
  std::vector<size_t> promptsAtKey;
  for (auto& s : sessions) {
    promptsAtKey.push_back(prompts(*s));
    s->type("x");
  }
  // A job that finds the other printing shows the prompt again; it retries once that one ended.
  std::vector<int> exitCodes(sessions.size(), -2);
  for (int round = 0; round < 20; ++round) {
    for (size_t i = 0; i < sessions.size(); ++i) {
      e2e::Session& s = *sessions[i];
      if (exitCodes[i] != -2) continue;
      if (!s.waitUntil([&] { return prompts(s) > promptsAtKey[i]; }, kLong)) {
        exitCodes[i] = s.waitExit(kLong);
      } else if (exitCodes[1 - i] != -2) {
        promptsAtKey[i] = prompts(s);
        s.type("x");
      }
    }
  }
  EXPECT_EQ(exitCodes, (std::vector<int>{0, 0}));
  const std::string printed = readFile(printerPath_);
  EXPECT_TRUE(printed == jobs[0].printed + jobs[1].printed ||
              printed == jobs[1].printed + jobs[0].printed)
      << printed.size() << " bytes, " << jobs[0].printed.size() + jobs[1].printed.size()
      << " expected; mixed from byte "
      << std::mismatch(printed.begin(), printed.end(), jobs[0].printed.begin(),
                       jobs[0].printed.end()).first - printed.begin();
}

// How a print server in the test treats the job it is sent.
enum class Serving {
  ReadsAllAndCloses,    // a print server as it should be
  ReadsAllAndStaysOpen, // takes everything, then keeps the connection open and says nothing
  ClosesAtOnce,
  // These two read 20 bytes, let the rest of the job arrive in their buffer unread and close: the
  // program has written all of it and learns at the end of the job.
  ClosesAfter20Bytes,
  ResetsAfter20Bytes,   // SO_LINGER 0: the close resets the connection
  ReadsAllAndResets,    // reads the whole job, then resets: it has acknowledged every byte
  NeverReads,           // accepts and holds the connection until the test ends
};

// A real print server on the loopback interface, in a thread of the test; stopped and joined when
// the object goes.
class PrintServer {
 public:
  PrintServer(Serving serving, int receiveBuffer, size_t jobBytes)
      : serving_(serving), jobBytes_(jobBytes) {
    // A small buffer holds little of a job.
    listener_ = support::listenOnLoopback(port_, 1, receiveBuffer);
    EXPECT_EQ(pipe2(stop_, O_CLOEXEC), 0);
    thread_ = std::thread([this] { serve(); });
  }
  ~PrintServer() {
    finish();
    close(stop_[0]);
    close(stop_[1]);
    close(listener_);
  }
  std::string lpt1() const { return "socket://127.0.0.1:" + std::to_string(port_); }
  // Stops the server and joins its thread: what it has read of the job.
  const std::string& finish() {
    if (thread_.joinable()) {
      EXPECT_EQ(write(stop_[1], "x", 1), 1);
      thread_.join();
    }
    return received_;
  }

 private:
  // Waits for `fd` to be readable; false when the test says stop first (or after a long time).
  bool readable(int fd) {
    pollfd p[2] = {{fd, POLLIN, 0}, {stop_[0], POLLIN, 0}};
    return poll(p, 2, 30000) > 0 && (p[0].revents & (POLLIN | POLLHUP | POLLERR)) &&
           !(p[1].revents & POLLIN);
  }
  // Reads until the client closes, `limit` bytes are read or the test says stop.
  void readJob(int fd, size_t limit, bool untilStop) {
    char buf[4096];
    while (received_.size() < limit && (untilStop ? readable(fd) : true)) {
      ssize_t n = read(fd, buf, std::min(sizeof buf, limit - received_.size()));
      if (n <= 0) return;
      received_.append(buf, static_cast<size_t>(n));
    }
  }
  // Waits until the job's remaining bytes have all arrived, unread (or the test says stop).
  void awaitTheRest(int fd) {
    for (int tries = 0; tries < 30000; ++tries) {
      int queued = 0;
      if (ioctl(fd, FIONREAD, &queued) < 0) return;
      if (received_.size() + static_cast<size_t>(queued) >= jobBytes_) return;
      pollfd p{stop_[0], POLLIN, 0};
      if (poll(&p, 1, 1) != 0) return;
    }
  }
  void serve() {
    if (!readable(listener_)) return;
    int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    const size_t all = std::string::npos;
    switch (serving_) {
      case Serving::ReadsAllAndCloses: readJob(fd, all, false); break;
      case Serving::ReadsAllAndStaysOpen:
        readJob(fd, all, true);
        readable(stop_[0]);  // the program's end of the job is read; the server says nothing
        break;
      case Serving::ClosesAtOnce: break;
      case Serving::ClosesAfter20Bytes:
        readJob(fd, 20, false);
        awaitTheRest(fd);
        break;
      case Serving::ResetsAfter20Bytes: {
        readJob(fd, 20, false);
        awaitTheRest(fd);
        linger off{1, 0};
        EXPECT_EQ(setsockopt(fd, SOL_SOCKET, SO_LINGER, &off, sizeof off), 0);
        break;
      }
      case Serving::ReadsAllAndResets: {
        readJob(fd, jobBytes_, false);
        // A status line back carries the acknowledgement of every byte, which the kernel may
        // otherwise delay past the reset (and a reset's own acknowledgement does not count).
        EXPECT_EQ(write(fd, "OK\n", 3), 3);
        linger off{1, 0};
        EXPECT_EQ(setsockopt(fd, SOL_SOCKET, SO_LINGER, &off, sizeof off), 0);
        break;
      }
      case Serving::NeverReads: readable(stop_[0]); break;
    }
    close(fd);
  }

  Serving serving_;
  size_t jobBytes_;  // the whole job as the printer gets it
  int listener_ = -1;
  int port_ = 0;
  int stop_[2] = {-1, -1};
  std::string received_;
  std::thread thread_;
};

// A job counts as printed only once the print server has taken all of it. Most jobs fit in the
// socket buffers, so every write succeeds whatever the server does: the end of the job tells.
TEST_F(Qaxprint, PrintServerThatDoesNotTakeTheWholeJob) {
  struct Row {
    const char* what;
    Serving serving;
    int receiveBuffer;    // the server's socket buffer; 0 for the system's
    size_t listingBytes;
    int exitCode;
    const char* says;     // in the plain-words line
  };
  const Row rows[] = {
      {"reads all and closes", Serving::ReadsAllAndCloses, 0, 3000, 0, ""},
      {"reads all, stays open", Serving::ReadsAllAndStaysOpen, 0, 3000, 0, ""},
      // Whether the program learns it at a write or at the end, it says what was never taken.
      {"closes after 0 bytes", Serving::ClosesAtOnce, 0, 3000, 160, "never took the last "},
      {"closes after 20 bytes", Serving::ClosesAfter20Bytes, 0, 3000, 160,
       "cannot finish the job on the printer"},
      {"resets after 20 bytes", Serving::ResetsAfter20Bytes, 0, 3000, 160,
       "the print server broke off the connection"},
      // It acknowledged every byte of the job: none is counted as never taken.
      {"reads all, then resets", Serving::ReadsAllAndResets, 0, 75, 160,
       "broke off the connection at the end of the job"},
      // The job is larger than the server's buffer, and fits in the program's.
      {"never reads", Serving::NeverReads, 4096, 30000, 160, "never took the last "},
      // The job is larger than both: a write waits for the server.
      {"stops reading mid-job", Serving::NeverReads, 4096, 8000000, 152,
       "took nothing for 2 seconds"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::string listing = "/V\r\n";
    while (listing.size() < row.listingBytes) listing += "1 2 + DROP\r\n";  // printed as it is
    writeFile(dir_ / "JOB.APP", listing);
    const std::string job = " " + kPc8 + listing + kEndOfJob;
    PrintServer server(row.serving, row.receiveBuffer, job.size());
    e2e::RunOptions o = options({"JOB", "+k"}, server.lpt1());
    o.env.push_back("QAXPRINT_TIMEOUT_MS=2000");
    e2e::Session s(o);
    const int exitCode = s.waitExit(kLong);
    EXPECT_EQ(exitCode, row.exitCode) << s.screenText() << s.stderrText();
    const std::string& received = server.finish();
    if (exitCode != row.exitCode) continue;
    if (row.exitCode == 0) {
      EXPECT_EQ(s.stderrText(), "");
      EXPECT_TRUE(received == job)
          << received.size() << " bytes received";
      continue;
    }
    EXPECT_TRUE(isFatalReport(s.stdoutText(), row.exitCode));
    EXPECT_NE(s.stderrText().find(server.lpt1()), std::string::npos) << s.stderrText();
    EXPECT_NE(s.stderrText().find(row.says), std::string::npos) << s.stderrText();
    EXPECT_EQ(s.rowText(10), rowWith(19, "Printing the file : JOB.APP"));
  }
}

// A destination or setting that cannot be right ends the program at once, before anything is
// drawn: a mistyped port must not print somewhere else, and nothing waits for a printer that cannot
// exist. The plain-words line quotes the value and, for LPT1, shows the forms it takes.
TEST_F(Qaxprint, MalformedDestinationIsFatalAtStart) {
  struct Row {
    std::string variable;  // "NAME=value"
    int exitCode;
    const char* says;  // in the plain-words line, after the quoted value
  };
  const Row rows[] = {
      {"LPT1=socket://127.0.0.1:99999", 3, "the port \"99999\" is no number from 1 to 65535"},
      {"LPT1=socket://127.0.0.1:0", 3, "the port \"0\" is no number"},
      {"LPT1=socket://127.0.0.1:", 3, "the port \"\" is no number"},
      {"LPT1=socket://127.0.0.1:+91", 3, "the port \"+91\" is no number"},
      {"LPT1=socket://127.0.0.1:9100/queue", 3, "the port \"9100/queue\" is no number"},
      {"LPT1=socket://[::1", 3, "the IPv6 address has no closing \"]\""},
      {"LPT1=socket://[::1]x", 3, "\"x\" follows the address"},
      {"LPT1=socket://[::1]:", 3, "the port \"\" is no number"},
      {"LPT1=socket://[printer]:9100", 3, "\"[printer]\" is no IPv6 address"},
      {"LPT1=socket://::1", 3, "an IPv6 address is written in brackets"},
      {"LPT1=socket://", 3, "the print server's name is missing"},
      {"LPT1=socket://:9100", 3, "the print server's name is missing"},
      {"LPT1=socket://[]:9100", 3, "the print server's name is missing"},
      {"LPT1=socket://print server", 3, "\"print server\" is no host name"},
      {"LPT1=socket://user@printer", 3, "\"user@printer\" is no host name"},
      {"LPT1=lpd://printer/queue", 3, "\"lpd://\" is no kind of printer qaxprint knows"},
      {"QAXPRINT_TIMEOUT_MS=0", 13, "is no number of milliseconds"},
      {"QAXPRINT_TIMEOUT_MS=5s", 13, "is no number of milliseconds"},
      {"QAXPRINT_TIMEOUT_MS=99999999", 13, "is no number of milliseconds"},
  };
  writeFile(dir_ / "ONE.APP", "/V 1\r\n");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.variable);
    e2e::RunOptions o = options({"ONE"});
    o.env.push_back(row.variable);
    e2e::Session s(o);
    ASSERT_EQ(s.waitExit(kLong), row.exitCode) << s.screenText() << s.stderrText();
    EXPECT_EQ(s.screenText(), std::string(24, '\n'));  // 25 blank rows
    EXPECT_TRUE(isFatalReport(s.stdoutText(), row.exitCode));
    const std::string name = row.variable.substr(0, row.variable.find('='));
    const std::string value = row.variable.substr(name.size() + 1);
    EXPECT_NE(s.stderrText().find(name + " \"" + value + "\" is no "), std::string::npos)
        << s.stderrText();
    EXPECT_NE(s.stderrText().find(row.says), std::string::npos) << s.stderrText();
    if (name == "LPT1") {
      EXPECT_NE(s.stderrText().find("socket://HOST:PORT, socket://[IPV6]"), std::string::npos);
    }
    EXPECT_TRUE(s.terminalRestored());
    EXPECT_TRUE(!fs::exists(printerPath_) || fs::file_size(printerPath_) == 0);
  }
}

// A listing printed whole with "+k", and as usual without it. With "+k" every escape comes out as
// the printer's glyph (code page 437: « 0xAE, » 0xAF, ≥ 0xF2, → 0x1A) and no backslash is left.
// Without it the head is dropped: the job is the "+k" job from the head marker on; of a listing
// without a marker nothing is printed, the page is still ejected and the screen says why. The name
// is given in small letters: the listings' names are capitals, as DOS kept them.
void Qaxprint::expectListingPrints(const fs::path& file) {
  SCOPED_TRACE(file.string());
  const std::string source = readFile(file);
  ASSERT_FALSE(source.empty());
  const std::string lower = os::asciiLowered(file.stem().string());
  std::string kept;
  for (bool keep : {true, false}) {
    SCOPED_TRACE(keep ? "+k" : "without +k");
    fs::remove(printerPath_);
    e2e::RunOptions o =
        options(keep ? std::vector<std::string>{lower, "+k"} : std::vector<std::string>{lower});
    o.cwd = file.parent_path().string();
    e2e::Session s(o);
    ASSERT_EQ(s.waitExit(kLong), 0) << s.screenText() << s.stderrText();
    EXPECT_EQ(s.rowText(10), rowWith(19, "Printing the file : " + lower + ".APP"));
    const std::string printed = readFile(printerPath_);
    ASSERT_GE(printed.size(), 1 + kPc8.size() + kEndOfJob.size());
    EXPECT_EQ(printed.substr(0, 1 + kPc8.size()), " " + kPc8);
    EXPECT_EQ(printed.substr(printed.size() - kEndOfJob.size()), kEndOfJob);
    const std::string body =
        printed.substr(1 + kPc8.size(), printed.size() - 1 - kPc8.size() - kEndOfJob.size());
    if (keep) {
      EXPECT_EQ(countOf(body, "\xAE"), countOf(source, "\\<<"));
      EXPECT_EQ(countOf(body, "\xAF"), countOf(source, "\\>>"));
      EXPECT_EQ(countOf(body, "\xF2"), countOf(source, "\\>="));
      EXPECT_EQ(countOf(body, "\x1A"), countOf(source, "\\->"));
      EXPECT_EQ(countOf(body, "\\"), 0u);
      EXPECT_EQ(countOf(body, "\r\n"), countOf(source, "\r\n"));
      EXPECT_EQ(body.substr(0, 18), source.substr(0, 18));
      EXPECT_EQ(s.rowText(11), kBlankRow);
      kept = body;
      continue;
    }
    const size_t marker = kept.find("/V");
    if (source.find("/V") != std::string::npos) {
      ASSERT_NE(marker, std::string::npos);
      EXPECT_EQ(body, kept.substr(marker));
      EXPECT_EQ(s.rowText(11), kBlankRow);
      continue;
    }
    // No marker: the whole file, as with the head kept.
    EXPECT_EQ(body, kept);
    const std::string message = s.rowText(11);
    EXPECT_EQ(message, rowWith(26, "No head marker /V found: the whole file was printed !"));
    const size_t first = message.find_first_not_of(' ');
    EXPECT_TRUE(isBlinkingYellow(s.cell(static_cast<int>(first) + 1, 11)));
    EXPECT_EQ(s.rowText(12), kBlankRow);
  }
}

// The project's own listings: with a head before the marker and without any marker.
TEST_F(Qaxprint, ProjectListings) {
  const std::vector<fs::path> listings = support::listingsIn(DATA_DIR);
  ASSERT_GE(listings.size(), 3u) << DATA_DIR;
  size_t marked = 0;
  for (const fs::path& file : listings) {
    marked += readFile(file).find("/V") != std::string::npos;
    expectListingPrints(file);
  }
  EXPECT_GE(marked, 1u);
  EXPECT_LT(marked, listings.size());
}

// Listings as users keep them, from public collections, where they lie beside the project.
TEST_F(Qaxprint, SharedSampleListings) {
  support::checkSharedSamples(SAMPLES_DIR,
                                  [this](const fs::path& file) { expectListingPrints(file); });
}

}  // namespace
