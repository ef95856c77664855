// Tests of the DeskJet's text page layout: columns, lines, margins and page breaks, and the marks
// beside the glyphs: raster pictures, underlines, wide glyphs and moves in dots.
#include "pages/page_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "pages/preview.h"
#include "pages/text_view.h"

namespace pages {
namespace {

std::string view(std::string_view stream, Paper paper) {
  return textView({reinterpret_cast<const uint8_t*>(stream.data()), stream.size()}, paper);
}

TEST(PageLayout, MovesTheCursorAsTheDeskJetDoes) {
  struct Row {
    std::string stream;
    Paper paper;
    std::string text;
  };
  const Row rows[] = {
      {"ABC\rx", Paper::A4, "xBC\n"},
      // LF keeps the column.
      {"AB\nC\r\nD", Paper::A4, "AB\n  C\nD\n"},
      // BS at the left margin does nothing.
      {"\x08" "A\x08\x08" "B", Paper::A4, "B\n"},
      {"AB\x08\x08" "C", Paper::A4, "CB\n"},
      // Tab stops every 8 columns.
      {"A\tB\tC", Paper::A4, "A       B       C\n"},
      {"ABCDEFGH\tI", Paper::A4, "ABCDEFGH        I\n"},
      // Text past the right margin, 80 columns on either paper, is lost.
      {std::string(90, 'x') + "\r\ny", Paper::A4, std::string(80, 'x') + "\ny\n"},
      {std::string(90, 'x'), Paper::Letter, std::string(80, 'x') + "\n"},
      {std::string(90, 'x') + "\x08" "a", Paper::A4, std::string(79, 'x') + "a\n"},
      {std::string(78, 'x') + "\t" "a", Paper::A4, std::string(78, 'x') + "\n"},
      // Blank lines above stay; trailing blanks and lines below the last text do not.
      {"\r\n\r\nA   \r\n\r\n", Paper::A4, "\n\nA\n"},
  };
  for (const Row& row : rows)
    EXPECT_EQ(view(row.stream, row.paper), row.text) << testing::PrintToString(row.stream);
}

TEST(PageLayout, StartsNewPages) {
  struct Row {
    std::string stream;
    Paper paper;
    std::string text;
  };
  const std::string lf60(60, '\n');
  const Row rows[] = {
      // FF ends the page and keeps the column; an FF at the end leaves no empty page behind.
      {"A\fB\f", Paper::A4, "A\n\f B\n"},
      {"A\f\fB", Paper::A4, "A\n\f\f B\n"},
      // The text length: 64 lines on A4, 60 on letter; the 65th (61st) line is on a new page.
      {"A" + std::string(63, '\n') + "\rB\n\rC", Paper::A4,
       "A" + std::string(63, '\n') + "B\n\fC\n"},
      {"A" + lf60 + "B", Paper::Letter, "A\n\f B\n"},
      {"A" + std::string(59, '\n') + "\rB", Paper::Letter, "A" + std::string(59, '\n') + "B\n"},
      // ESC E puts out a page that has text and goes back to PC-8 at the top left.
      {"A\x1b" "EB", Paper::A4, "A\n\fB\n"},
      {"\x1b" "E\r\n\x1b(12U\x1b" "E\xb8", Paper::A4, "╕\n"},
      // A stream that prints nothing is one empty page.
      {"", Paper::A4, ""},
      {"\x1b" "E", Paper::A4, ""},
  };
  for (const Row& row : rows)
    EXPECT_EQ(view(row.stream, row.paper), row.text) << testing::PrintToString(row.stream);
}

// The pages of a stream laid out on A4.
std::vector<Page> layOut(std::string_view stream) {
  std::vector<Page> pages;
  layoutBytes({reinterpret_cast<const uint8_t*>(stream.data()), stream.size()},
              geometryFor(Paper::A4), [&pages](const Page& page) { pages.push_back(page); });
  return pages;
}

// The picture's rows as hexadecimal bytes, each row ended by "|".
std::string rowsOf(const Picture& picture) {
  std::string out;
  constexpr char kDigits[] = "0123456789ABCDEF";
  for (const std::vector<uint8_t>& row : picture.rows) {
    for (uint8_t byte : row) out += {kDigits[byte >> 4], kDigits[byte & 15]};
    out += '|';
  }
  return out;
}

TEST(PageLayout, PutsRasterRowsIntoAPictureAtTheCursor) {
  using namespace std::string_literals;
  const PageGeometry a4 = geometryFor(Paper::A4);
  const double firstBaseline = a4.topMargin + 0.75 * kLinePitch;
  struct Row {
    std::string stream;
    std::string text;  // the page's text view
    double left;       // the picture's, in columns from column 0
    double top;        // ... in points below the first line's baseline
    int dotsPerInch;
    std::string rows;  // as rowsOf writes them
  };
  const Row rows[] = {
      // At the cursor, 300 dpi; a row of no bytes is blank; after the end the text goes on at
      // the picture's left edge, on the line nearest to its bottom.
      {"AB\x1b*t300R\x1b*r1A\x1b*b1W\xff\x1b*b0W\x1b*b2W\x80\x00\x1b*rBC"s, "ABC\n",
       2, 0, 300, "FF||80|"},
      // At the left edge; PCL's default 75 dpi; a resolution it lacks is the next one up.
      {"AB\x1b*r0A\x1b*b1W\x0f\x1b*rB", "AB\n", 0, 0, 75, "0F|"},
      {"\x1b*t120R\x1b*r0A\x1b*b1W\x01\x1b*rB", "", 0, 0, 150, "01|"},
      // Run-length and TIFF rows; a mode it does not draw leaves its row blank; blank rows.
      {"\x1b*b1M\x1b*r1A\x1b*b4W\x02\xf0\x00\x0f\x1b*b3M\x1b*b1W\xff\x1b*b2Y"
       "\x1b*b2m5W\xfe\xaa\x01\x12\x34\x1b*rB"s,
       "", 0, 0, 75, "F0F0F00F||||AAAAAA1234|"},
      // A row without an end, from moves in dots: 37 dots up, 300 right.
      {"\x1b*p-37Y\x1b*p+300X\x1b*r1A\x1b*b1W\x01X", "          X\n", 10, -37 * 0.24,
       75, "01|"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.stream));
    const std::vector<Page> pages = layOut(row.stream);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pageText(pages[0]), row.text);
    ASSERT_EQ(pages[0].pictures.size(), 1u);
    const Picture& picture = pages[0].pictures[0];
    EXPECT_NEAR(picture.left, a4.leftEdge + row.left * kColumnPitch, 1e-9);
    EXPECT_NEAR(picture.top, firstBaseline + row.top, 1e-9);
    EXPECT_EQ(picture.dotsPerInch, row.dotsPerInch);
    EXPECT_EQ(rowsOf(picture), row.rows);
  }
}

TEST(PageLayout, TextAfterAPictureGoesOnBelowIt) {
  // 100 rows at 300 dpi from the first baseline, 24 points: the cursor ends two lines down; a
  // move of whole lines in dots, and one back up, keep it on lines.
  const std::string picture = "\x1b*t300R\x1b*r1A" + [] {
    std::string rows;
    for (int i = 0; i < 100; ++i) rows += "\x1b*b1W\x80";
    return rows;
  }() + "\x1b*rB";
  struct Row {
    std::string stream;
    std::string text;
  };
  const Row rows[] = {
      {"A\r" + picture + "B", "A\n\nB\n"},
      {"A\r" + picture + "\x1b*p+50YB\r\nC", "A\n\n\nB\nC\n"},
      {"A\x1b*p+100Y\x1b*p-50YB", "A\n B\n"},
      // An absolute move is from the top margin, a line's top: 3 lines and 3/4 down is line 3.
      {"A\x1b*p188YB", "A\n\n\n B\n"},
  };
  for (const Row& row : rows) {
    const std::vector<Page> pages = layOut(row.stream);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pageText(pages[0]), row.text) << testing::PrintToString(row.stream);
  }
}

TEST(PageLayout, MarksUnderlinedAndWideCells) {
  const std::vector<Page> pages = layOut(
      "A\x1b&d0DB C\x1b&d@D\r\n\x1b(s5HWI\x1b&d3DD\x1b(s10H\x1b&d@E\r\n\x1b(s5HAB\x08" "C");
  ASSERT_EQ(pages.size(), 1u);
  const Page& page = pages[0];
  // The blank between underlined letters is underlined too; "WID" take two columns each, and a
  // backspace at 5 characters an inch goes back two: C over B.
  EXPECT_EQ(pageText(page), "AB CD\nWIDE\nAC\n");
  std::string styles;
  for (int line = 0; line < 2; ++line) {
    for (int column = 0; column < 9; ++column)
      styles += static_cast<char>('0' + cellAt(page, line, column).style);
    styles += '|';
  }
  EXPECT_EQ(styles, "011100000|242435000|");
}

TEST(PageLayout, PicturesAndMarksEndWithTheirPage) {
  const std::vector<Page> pages =
      layOut("\x1b&d0D \x1b*r1A\x1b*b1W\x01\x1b*rB\f\x1b&d@A\x1b" "E\x1b*b1W\x80");
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(pages[0].pictures.size(), 1u);
  EXPECT_EQ(cellAt(pages[0], 0, 0).style, kUnderlined);
  EXPECT_TRUE(pages[1].pictures.empty());
  EXPECT_EQ(cellAt(pages[1], 0, 0).style, 0);
  // After the reset a row starts a picture of its own at the left edge, at 75 dpi.
  ASSERT_EQ(pages[2].pictures.size(), 1u);
  EXPECT_EQ(pages[2].pictures[0].dotsPerInch, 75);
}

TEST(PageLayout, PaperDefaults) {
  PageGeometry a4 = geometryFor(Paper::A4);
  PageGeometry letter = geometryFor(Paper::Letter);
  EXPECT_NEAR(a4.width, 595.3, 0.1);
  EXPECT_NEAR(a4.height, 841.9, 0.1);
  EXPECT_EQ(letter.width, 612);
  EXPECT_EQ(letter.height, 792);
  EXPECT_EQ(a4.topMargin, 36);  // 1/2 inch
  EXPECT_EQ(letter.leftEdge, 18);  // 1/4 inch
  EXPECT_NEAR(a4.leftEdge, 9.07, 0.01);  // 3.2 mm
}

}  // namespace
}  // namespace pages
