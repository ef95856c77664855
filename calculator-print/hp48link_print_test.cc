// hp48link print as the calculator's printer: the calculator's print data written into the far
// end of a pseudo-terminal pair at 9600 bps, the way a calculator with flag -34 set sends it, and
// each printout read back from where it went: a PDF (its text through pdftotext, its screen found
// in the page image at its place and proportions), a text file, and the DeskJet's PCL in a file
// read back through pclpreview. Bad input, a port that is none, Ctrl-C.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/support/fake_ipp_printer.h"
#include "tests/support/png_reader.h"
#include "tests/support/print_data.h"
#include "tests/support/test_files.h"

namespace {

namespace fs = std::filesystem;
using support::printedLines;
using support::readFile;

constexpr std::chrono::seconds kLong(60);
// The quiet that ends a printout, in seconds: many times the 0.1 s between the pieces the test
// writes, so that a slow machine does not cut a printout in two.
constexpr const char* kPause = "2";

// PR1 of a string with « π → and Latin-1 letters, a PRST of several lines, a PRLCD, double width
// and underlining, a line longer than PRTPAR's 80: what the calculator sends for each.
const std::string kString = printedLines({"\xab \x87 \x8d \xc4rger \xe9t\xe9 \xdf \xbb"});
const std::string kStack =
    printedLines({"4: 3.14159265359", "3: 'X^2+1'", "2: \"ABC\"", "1: { 1 2 3 }"});
const std::string kScreen = support::printedScreen();
const std::string kStyles = support::kPrintStart +
                            "\x1b\xfd"
                            "WIDE\x1b\xfc and \x1b\xfb"
                            "under\x1b\xfa\r\n" +
                            std::string(60, 'a') + std::string(40, 'b') + "\r\n";

// The pseudo-terminal the listener takes for the calculator's cable: the test writes into its
// far end, at the calculator's 9600 bps (960 bytes a second), and keeps both ends open.
class CalculatorCable {
 public:
  CalculatorCable() {
    char name[256];
    EXPECT_EQ(openpty(&master_, &slave_, name, nullptr, nullptr), 0);
    port_ = name;
    termios t;
    EXPECT_EQ(tcgetattr(slave_, &t), 0);
    cfmakeraw(&t);
    EXPECT_EQ(tcsetattr(slave_, TCSANOW, &t), 0);
    EXPECT_EQ(tcgetattr(slave_, &before_), 0);
  }
  ~CalculatorCable() {
    close(master_);
    close(slave_);
  }
  const std::string& port() const { return port_; }

  void send(const std::string& bytes) {
    constexpr size_t kPiece = 96;  // a tenth of a second's worth
    for (size_t at = 0; at < bytes.size(); at += kPiece) {
      const std::string piece = bytes.substr(at, kPiece);
      EXPECT_EQ(write(master_, piece.data(), piece.size()), static_cast<ssize_t>(piece.size()));
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }

  // The port's settings are those it had before the listener took it.
  bool restored() const {
    termios now;
    if (tcgetattr(slave_, &now) != 0) return false;
    return now.c_iflag == before_.c_iflag && now.c_oflag == before_.c_oflag &&
           now.c_cflag == before_.c_cflag && now.c_lflag == before_.c_lflag &&
           cfgetispeed(&now) == cfgetispeed(&before_);
  }

 private:
  int master_ = -1;  // the calculator's end
  int slave_ = -1;   // the port the listener opens, held open so that it never hangs up
  std::string port_;
  termios before_{};
};

class Hp48linkPrint : public ::testing::Test {
 protected:
  e2e::RunOptions options(std::vector<std::string> args, std::vector<std::string> env = {}) {
    e2e::RunOptions o;
    o.argv = {e2e::programPath("hp48link"), "print", "-l", cable_.port(), "--pause", kPause};
    o.argv.insert(o.argv.end(), args.begin(), args.end());
    o.cwd = dir_.string();
    o.env = std::move(env);
    return o;
  }

  // hp48link print --once: started, the printout sent once it listens; its exit code.
  int printOnce(e2e::Session& s, const std::string& printout) {
    EXPECT_TRUE(listening(s)) << s.stderrText();
    cable_.send(printout);
    return s.waitExit(kLong);
  }

  static bool listening(e2e::Session& s) {
    return s.waitUntil([&s] { return s.stderrText().find("waiting for") != std::string::npos; },
                       kLong);
  }

  // What the program says of printout `n`, once it has.
  static std::string told(e2e::Session& s, int n) {
    const std::string mark = "printout " + std::to_string(n) + ":";
    s.waitUntil([&] { return s.stderrText().find(mark) != std::string::npos; }, kLong);
    const std::string err = s.stderrText();
    const size_t at = err.find(mark);
    return at == std::string::npos ? "" : err.substr(at, err.find('\n', at) - at);
  }

  // What the command prints, run in the test's folder.
  std::string command(const std::string& line) {
    return support::commandOutput("cd '" + dir_.string() + "' && " + line);
  }

  CalculatorCable cable_;
  support::TempDir tempDir_{"hp48link_print"};
  fs::path dir_ = tempDir_.path();
};

// A page image at 300 dpi from pdftoppm: its size and its grey dots.
struct PageImage {
  int width = 0;
  int height = 0;
  std::string grey;
  bool ink(int x, int y) const {
    return static_cast<uint8_t>(grey[static_cast<size_t>(y * width + x)]) < 128;
  }
};

PageImage pageImage(const fs::path& pdf) {
  const std::string pgm = support::commandOutput("pdftoppm -gray -r 300 -f 1 -l 1 " + pdf.string());
  PageImage image;
  int maxValue = 0, consumed = 0;
  EXPECT_EQ(
      std::sscanf(pgm.c_str(), "P5 %d %d %d%n", &image.width, &image.height, &maxValue, &consumed),
      3);
  image.grey = pgm.substr(static_cast<size_t>(consumed) + 1);
  return image;
}

TEST_F(Hp48linkPrint, EachPrintoutIsAPdfOfItsOwn) {
  e2e::Session s(options({"-o", "out.pdf", "--paper", "A4"}));
  ASSERT_TRUE(listening(s)) << s.stderrText();
  const std::string printouts[] = {kString, kStack, kScreen, kStyles};
  const char* said[] = {
      "1 line, 0 pictures, into out.pdf",
      "4 lines, 0 pictures, into out-2.pdf",
      "0 lines, 1 picture, into out-3.pdf",
      "2 lines, 0 pictures, into out-4.pdf",
  };
  for (int n = 1; n <= 4; ++n) {
    cable_.send(printouts[n - 1]);
    EXPECT_EQ(told(s, n), "printout " + std::to_string(n) + ": " + said[n - 1]);
  }
  // Ctrl-C ends the listener, the port as it was.
  s.type("\x03");
  EXPECT_EQ(s.waitExit(kLong), 128 + SIGINT);
  EXPECT_NE(s.stderrText().find("stopped: 4 of 4 printouts delivered"), std::string::npos)
      << s.stderrText();
  EXPECT_TRUE(cable_.restored());
  const std::string pdfToText = "pdftotext -enc UTF-8 -raw ";
  EXPECT_EQ(command(pdfToText + "out.pdf -"), "« π → Ärger été ß »\n\f");
  EXPECT_EQ(command(pdfToText + "out-2.pdf -"),
            "4: 3.14159265359\n3: 'X^2+1'\n2: \"ABC\"\n1: { 1 2 3 }\n\f");
  EXPECT_EQ(command(pdfToText + "out-4.pdf -"), "WIDE and under\n" + std::string(60, 'a') +
                                                    std::string(20, 'b') + "\n└ " +
                                                    std::string(20, 'b') + "\n\f");
  // On the page, A4's column 0 is 3.2 mm in, its first baseline 3/4 of a line below the top
  // margin: WIDE's four letters take eight columns, "under" has its line under it, " and " none.
  const PageImage page = pageImage(dir_ / "out-4.pdf");
  const auto inkIn = [&page](double firstColumn, double columns, double top, double bottom) {
    int ink = 0;
    const double left = 3.2 / 25.4 * 300;
    for (int y = static_cast<int>(top); y < static_cast<int>(bottom); ++y)
      for (int x = static_cast<int>(left + firstColumn * 30);
           x < left + (firstColumn + columns) * 30; ++x)
        ink += page.ink(x, y);
    return ink;
  };
  const double baseline = (0.5 + 0.75 / 6) * 300;
  EXPECT_GT(inkIn(6, 2, baseline - 30, baseline), 200);  // E's right half
  const double underline = baseline + 1.2 / 72 * 300;
  EXPECT_GT(inkIn(13, 5, underline, underline + 3), 5 * 30 * 2);
  EXPECT_EQ(inkIn(8, 5, underline, underline + 3), 0);
}

// Ctrl-C while a printout comes: what came of it is delivered before the listener ends.
TEST_F(Hp48linkPrint, CtrlCDeliversThePrintoutUnderWay) {
  e2e::Session s(options({"-o", "cut.txt"}));
  ASSERT_TRUE(listening(s)) << s.stderrText();
  cable_.send(kStack);
  s.type("\x03");
  EXPECT_EQ(s.waitExit(kLong), 128 + SIGINT);
  EXPECT_NE(s.stderrText().find("printout 1: 4 lines, 0 pictures, into cut.txt"), std::string::npos)
      << s.stderrText();
  EXPECT_EQ(readFile(dir_ / "cut.txt"), "4: 3.14159265359\n3: 'X^2+1'\n2: \"ABC\"\n1: { 1 2 3 }\n");
  EXPECT_TRUE(cable_.restored());
  EXPECT_TRUE(s.terminalRestored());
}

// The screen on the PDF's page: 131 x 64 dots of 46.1 / 166 by 55.2 / 166 mm, at the left edge of
// column 0 and the top of the first line, each dot where the screen has it.
TEST_F(Hp48linkPrint, ScreenStandsOnThePageAtThePrintersProportions) {
  e2e::Session s(options({"-o", "screen.pdf", "--once", "--paper", "letter"}));
  ASSERT_EQ(printOnce(s, kScreen), 0) << s.stderrText();
  const PageImage page = pageImage(dir_ / "screen.pdf");
  int left = page.width, right = -1, top = page.height, bottom = -1;
  for (int y = 0; y < page.height; ++y)
    for (int x = 0; x < page.width; ++x)
      if (page.ink(x, y)) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  const double perMillimetre = 300 / 25.4;
  const double width = (right - left + 1) / perMillimetre;
  const double height = (bottom - top + 1) / perMillimetre;
  EXPECT_NEAR(width, 131 * 46.1 / 166, 0.3);
  EXPECT_NEAR(height, 64 * 55.2 / 166, 0.3);
  // Letter's column 0 is a quarter inch from the sheet's edge, its first line half an inch down.
  EXPECT_NEAR(left, 75, 1);
  EXPECT_NEAR(top, 150, 1);
  for (int y = 0; y < support::kScreenHeight; ++y)
    for (int x = 0; x < support::kScreenWidth; ++x) {
      const int px = left + static_cast<int>((x + 0.5) * (right - left + 1) / 131);
      const int py = top + static_cast<int>((y + 0.5) * (bottom - top + 1) / 64);
      ASSERT_EQ(page.ink(px, py), support::screenDot(x, y)) << x << ", " << y;
    }
}

TEST_F(Hp48linkPrint, TextFileHoldsTheCalculatorsText) {
  e2e::Session s(options({"-o", "printout.txt", "--once"}));
  ASSERT_EQ(printOnce(s, kString + kStack + kStyles), 0) << s.stderrText();
  EXPECT_EQ(readFile(dir_ / "printout.txt"),
            "« π → Ärger été ß »\n4: 3.14159265359\n3: 'X^2+1'\n2: \"ABC\"\n1: { 1 2 3 }\n"
            "WIDE and under\n" +
                std::string(60, 'a') + std::string(40, 'b') + "\n");
  EXPECT_TRUE(cable_.restored());
}

// The DeskJet's stream in the file LPT1 names, as qaxprint prints into it, read back through
// pclpreview: the text, and the screen's raster graphics in its PNG page.
TEST_F(Hp48linkPrint, DeskJetGetsPclThatPclpreviewShows) {
  e2e::Session s(options({"--once"}, {"LPT1=" + (dir_ / "deskjet.pcl").string()}));
  ASSERT_EQ(printOnce(s, kString + kScreen + kStyles), 0) << s.stderrText();
  EXPECT_NE(s.stderrText().find("printout 1: 3 lines, 1 picture, printed on "), std::string::npos)
      << s.stderrText();
  const std::string pcl = readFile(dir_ / "deskjet.pcl");
  EXPECT_TRUE(
      pcl.starts_with("\x1b"
                      "E\x1b(10U"));
  EXPECT_NE(pcl.find("\x1b*t300R\x1b*r1A"), std::string::npos);
  const std::string pclpreview = e2e::programPath("pclpreview");
  const std::string view = command(pclpreview + " --paper A4 deskjet.pcl");
  EXPECT_EQ(view, "« π → Ärger été ß »\n\n\n\n\n\n\nWIDE and under\n" + std::string(60, 'a') +
                      std::string(20, 'b') + "\n└ " + std::string(20, 'b') + "\n");
  command(pclpreview + " --paper A4 -o page.png deskjet.pcl");
  const support::PngFile png = support::readPng((dir_ / "page-1.png").string());
  ASSERT_EQ(png.error, "");
  // At 150 dpi the screen's squares of 8 x 8 dots are 6.5 x 7.8 pixels: one in the middle of
  // each square, from the top of the second line on A4, 3.2 mm in.
  const double left = 3.2 / 25.4 * 150, top = (0.5 + 1 / 6.0) * 150;
  for (int row = 0; row < 8; ++row)
    for (int column = 0; column < 16; ++column) {
      const int x = static_cast<int>(left + (column * 8 + 4) * 46.1 / 166 / 25.4 * 150);
      const int y = static_cast<int>(top + (row * 8 + 4) * 55.2 / 166 / 25.4 * 150);
      EXPECT_EQ(png.at(x, y) < 128, (row + column) % 2 == 0) << row << ", " << column;
    }
}

// An IPP printer that takes no PCL gets the pages as pclpreview draws them, the screen in its
// place: a PDF here, named after the printout in the printer's queue.
TEST_F(Hp48linkPrint, PrinterThatTakesNoPclGetsThePagesDrawn) {
  support::FakeIppOptions printerOptions;
  printerOptions.formats = {"application/pdf"};
  support::FakeIppPrinter printer(printerOptions);
  e2e::Session s(options({"--once", "--to", printer.uri(), "--paper", "A4"}));
  ASSERT_EQ(printOnce(s, kString + kScreen), 0) << s.stderrText();
  ASSERT_EQ(printer.documents().size(), 1u);
  EXPECT_EQ(printer.jobNames(), std::vector<std::string>{"HP48 printout 1"});
  support::writeFile(dir_ / "job.pdf", printer.documents()[0]);
  EXPECT_EQ(command("pdftotext -enc UTF-8 -raw job.pdf -"), "« π → Ärger été ß »\n\f");
  const PageImage page = pageImage(dir_ / "job.pdf");
  // The screen's top left square, from the top of the second line, 3.2 mm in: black, the one
  // beside it white.
  const int left = static_cast<int>(3.2 / 25.4 * 300), top = (3 + 1) * 50;
  EXPECT_TRUE(page.ink(left + 13, top + 16));
  EXPECT_FALSE(page.ink(left + 13 + 26, top + 16));
}

TEST_F(Hp48linkPrint, BadInputStillComesOutWithALineOfWhatWasNot) {
  struct Row {
    std::string printout;
    std::string text;     // the text file, its last line hp48link's
    std::string problem;  // as standard error tells it
  };
  const Row rows[] = {
      {support::kPrintStart + "AB\r\n\x1b\x83\x01\x02\x03", "AB\n▀▄█\n\n\n\n",
       "the printout ended inside a graphics sequence: 3 of its 131 columns came"},
      {support::kPrintStart + "A\x1b\xc8"
                              "B\r\n",
       "AB\n", "1 escape the 82240B does not know, skipped: ESC 200"},
      {std::string("\x00\x80\x00\xf8\x00\x00\xfe\x00\x1b\x00\x01\xe0\x00\x00\x02\xfc", 16), "",
       "10 bytes of 15 are control codes or escapes that no printout holds: they came at "
       "another speed"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.problem);
    e2e::Session s(options({"-o", "bad.txt", "--once"}));
    ASSERT_EQ(printOnce(s, row.printout), 0) << s.stderrText();
    EXPECT_NE(s.stderrText().find("printout 1: " + row.problem.substr(0, 30)), std::string::npos)
        << s.stderrText();
    const std::string text = readFile(dir_ / "bad.txt");
    if (!row.text.empty()) {
      EXPECT_TRUE(text.starts_with(row.text)) << text;
    }
    EXPECT_NE(text.find("hp48link: " + row.problem), std::string::npos) << text;
    EXPECT_TRUE(cable_.restored());
  }
}

TEST_F(Hp48linkPrint, PortThatIsNoneOrAPrinterThatIsNotThereEndsWithItsCode) {
  support::writeFile(dir_ / "file", "x");
  struct Row {
    std::vector<std::string> args;
    int exitCode;
    std::string said;
  };
  const Row rows[] = {
      {{"-l", (dir_ / "missing").string()}, 3, "does not exist: is the cable plugged in?"},
      {{"-l", (dir_ / "file").string()}, 3, "is no serial port"},
  };
  for (const Row& row : rows) {
    e2e::RunOptions o = options(row.args);
    const e2e::DetachedResult r = e2e::runWithoutTerminal(o, kLong);
    EXPECT_EQ(r.exitCode, row.exitCode) << r.stderrText;
    EXPECT_NE(r.stderrText.find(row.said), std::string::npos) << r.stderrText;
  }
  // A printer device that is not there: the printout is not printed, and --once says so.
  e2e::Session s(options({"--once", "--to", "/dev/lp9"}));
  EXPECT_EQ(printOnce(s, kString), 9) << s.stderrText();
  EXPECT_NE(s.stderrText().find("not printed: LPT1 = /dev/lp9: "), std::string::npos)
      << s.stderrText();
}

}  // namespace
