// Tests of the DeskJet stream of a printout, read back as pclpreview lays it out: the text in the
// printer's symbol sets, long lines, double width and underlining, and the pictures at the 82240B's
// proportions in their place.
#include "calculator-print/printout_pcl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "calculator-print/dot_geometry.h"
#include "pages/preview.h"
#include "pages/text_view.h"
#include "tests/support/memory_sink.h"
#include "tests/support/print_data.h"

namespace calculator_print {
namespace {

using support::printedLines;

constexpr int kLetterLines = 60;

// The DeskJet stream of the print data, as the printer gets it: the probe's reset first.
std::string deskJetStream(std::string_view printData, int pageLines = kLetterLines) {
  PrintDecoder decoder;
  decoder.feed({reinterpret_cast<const uint8_t*>(printData.data()), printData.size()});
  support::MemorySink sink;
  sink.write(kJobReset, os::codeLocation());
  writeDeskJetPrintout(sink, decoder.finish(), pageLines);
  return sink.take();
}

std::vector<pages::Page> layOut(const std::string& stream) {
  std::vector<pages::Page> pages;
  pages::layoutBytes({reinterpret_cast<const uint8_t*>(stream.data()), stream.size()},
                     pages::geometryFor(pages::Paper::Letter),
                     [&pages](const pages::Page& page) { pages.push_back(page); });
  return pages;
}

std::string textOf(std::string_view printData) {
  const std::string stream = deskJetStream(printData);
  return pages::textView({reinterpret_cast<const uint8_t*>(stream.data()), stream.size()},
                         pages::Paper::Letter);
}

TEST(DeskJetPrintout, PrintsTheTextAsTheCalculatorShowsIt) {
  const std::string x100(100, 'x');
  struct Row {
    std::string printData;
    std::string text;
  };
  const Row rows[] = {
      // « π → and Latin-1 letters from PC-8; ≠ and ∡ built by overprinting, read as themselves; a
      // control code as the calculator's box.
      {printedLines({"\xab \x87 \x8d \xe9\xfc\xdf \xbb"}), "« π → éüß »\n"},
      {printedLines({"1: \x8b \x80 A\x01" "B"}), "1: ≠ ∡ A■B\n"},
      // A stack of several lines, an empty one among them.
      {printedLines({"3: 1", "", "1: 'X'"}), "3: 1\n\n1: 'X'\n"},
      // A line longer than the page goes on after └; blanks past its end start no line.
      {printedLines({x100}), std::string(80, 'x') + "\n└ " + std::string(20, 'x') + "\n"},
      {printedLines({std::string(80, 'x') + "     "}), std::string(80, 'x') + "\n"},
      // Double width: each letter two columns, 40 to a line.
      {"\x1b\xfd" + std::string(41, 'W') + "\x1b\xfc\r\n",
       std::string(40, 'W') + "\n└ W\n"},
      // What could not be read is told in a line of hp48link's.
      {"AB\x1b\xc8\r\n", "AB\nhp48link: 1 escape the 82240B does not know, skipped: ESC 200\n"},
  };
  for (const Row& row : rows)
    EXPECT_EQ(textOf(row.printData), row.text) << testing::PrintToString(row.printData);
}

TEST(DeskJetPrintout, UnderlinesAndWidensAsThePrinterDid) {
  const std::vector<pages::Page> pages = layOut(deskJetStream(
      "a\x1b\xfb" "b c\x1b\xfd" "d\x1b\xfa" "e\x1b\xfc" "f\r\n"));
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages::pageText(pages[0]), "ab cdef\n");
  std::string styles;
  for (int column = 0; column < 9; ++column)
    styles += static_cast<char>('0' + pages::cellAt(pages[0], 0, column).style);
  // b, the blank and c underlined; d underlined and wide over two cells; e wide; f plain.
  EXPECT_EQ(styles, "011135240");
}

// Where a picture's dot (x, y) lies in its raster: the middle of the pixels it spans.
bool inkAt(const pages::Picture& picture, int x, int y) {
  const int px = (pixelsAcross(x) + pixelsAcross(x + 1)) / 2;
  const auto& row = picture.rows[static_cast<size_t>((pixelsDown(y) + pixelsDown(y + 1)) / 2)];
  const auto byte = static_cast<size_t>(px / 8);
  return byte < row.size() && (row[byte] >> (7 - px % 8)) & 1;
}

TEST(DeskJetPrintout, ScreenIsOnePictureAtThePrintersProportions) {
  const std::vector<pages::Page> pages =
      layOut(deskJetStream("\x1b\xf9" "A\r\n" + support::printedScreen() + "B\r\n"));
  ASSERT_EQ(pages.size(), 1u);
  ASSERT_EQ(pages[0].pictures.size(), 1u);
  const pages::Picture& screen = pages[0].pictures[0];
  EXPECT_EQ(screen.dotsPerInch, 300);
  // 131 x 64 dots of 46.1 / 166 by 55.2 / 166 mm: 36.4 x 21.3 mm.
  EXPECT_NEAR(pages::pictureWidth(screen) / 300.0 * 25.4, 131 * 46.1 / 166, 0.3);
  EXPECT_NEAR(screen.rows.size() / 300.0 * 25.4, 64 * 55.2 / 166, 0.3);
  for (int y = 0; y < support::kScreenHeight; ++y)
    for (int x = 0; x < support::kScreenWidth; ++x)
      ASSERT_EQ(inkAt(screen, x, y), support::screenDot(x, y)) << x << ", " << y;
  // From the top of the line below A, at the left margin; B on the first line below it.
  const pages::PageGeometry letter = pages::geometryFor(pages::Paper::Letter);
  EXPECT_NEAR(screen.left, letter.leftEdge, 1e-9);
  EXPECT_NEAR(screen.top, letter.topMargin + pages::kLinePitch, 0.24);
  const double bottom = screen.top + screen.rows.size() * 0.24;
  const std::string text = pages::pageText(pages[0]);
  const auto line = std::count(text.begin(), text.begin() + static_cast<ptrdiff_t>(text.find('B')),
                               '\n');
  EXPECT_EQ(text.substr(0, 2), "A\n");
  EXPECT_GT(letter.topMargin + line * pages::kLinePitch, bottom - 0.01);
  EXPECT_LT(letter.topMargin + (line - 1) * pages::kLinePitch, bottom);
}

TEST(DeskJetPrintout, GraphicsWithinALineStandInIt) {
  const std::vector<pages::Page> pages = layOut(deskJetStream(
      "AB" + support::graphics(std::string(10, '\xff')) + "C\r\nD\r\n"));
  ASSERT_EQ(pages.size(), 1u);
  // Ten columns are 2.8 mm: two of the page's columns.
  EXPECT_EQ(pages::pageText(pages[0]), "AB  C\nD\n");
  ASSERT_EQ(pages[0].pictures.size(), 1u);
  const pages::Picture& picture = pages[0].pictures[0];
  const pages::PageGeometry letter = pages::geometryFor(pages::Paper::Letter);
  const double baseline = letter.topMargin + 0.75 * pages::kLinePitch;
  EXPECT_NEAR(picture.left, letter.leftEdge + 2 * pages::kColumnPitch, 1e-9);
  // Seven dot rows above the baseline, the eighth below it, as a character's.
  EXPECT_NEAR(picture.top, baseline - pixelsDown(7) * 0.24, 1e-9);
  EXPECT_EQ(picture.rows.size(), static_cast<size_t>(pixelsDown(8)));
}

TEST(DeskJetPrintout, PictureThatDoesNotFitTheRestOfThePageBeginsTheNext) {
  std::vector<std::string> lines(kLetterLines - 3, "x");
  const std::vector<pages::Page> pages =
      layOut(deskJetStream(printedLines(lines) + support::printedScreen() + "y\r\n"));
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_TRUE(pages[0].pictures.empty());
  ASSERT_EQ(pages[1].pictures.size(), 1u);
  const pages::PageGeometry letter = pages::geometryFor(pages::Paper::Letter);
  EXPECT_NEAR(pages[1].pictures[0].top, letter.topMargin, 0.24);
  EXPECT_EQ(pages::pageText(pages[1]), "\n\n\n\n\n\ny\n");
}

TEST(DeskJetPrintout, JobLeavesThePrinterAtRest) {
  const std::string stream = deskJetStream("\x1b\xfb\x1b\xfd" "A\r\n");
  EXPECT_TRUE(stream.starts_with("\x1b" "E\x1b(10U")) << testing::PrintToString(stream);
  EXPECT_TRUE(stream.ends_with("\x1b&d@\x1b(s10H\x1b(10U\f")) << testing::PrintToString(stream);
  // A printout of nothing ejects no sheet.
  EXPECT_EQ(deskJetStream("\x1b\xf9"), "\x1b" "E\x1b(10U\x1b(10U");
}

}  // namespace
}  // namespace calculator_print
