// Tests of the DeskJet's text page layout: columns, lines, margins and page breaks.
#include "pages/page_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "pages/preview.h"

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
