// Tests of a printout's text: the calculator's characters in UTF-8, lines whole, pictures as half
// blocks and what could not be read at the end.
#include "calculator-print/printout_text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "tests/support/print_data.h"

namespace calculator_print {
namespace {

std::string textOf(std::string_view printData) {
  PrintDecoder decoder;
  decoder.feed({reinterpret_cast<const uint8_t*>(printData.data()), printData.size()});
  return printoutText(decoder.finish());
}

TEST(PrintoutText, IsTheCalculatorsText) {
  struct Row {
    std::string printData;
    std::string text;
  };
  const Row rows[] = {
      // The codes as HP's manuals table them: « π → ∡ ≠ …, Latin-1 letters.
      {support::printedLines({"\xab \x87 \x8d \x80 \x8b \x1f \xe9\xfc\xdf \xbb"}),
       "« π → ∡ ≠ … éüß »\n"},
      // Lines of any length whole; double width and underlining are the same letters.
      {support::printedLines({std::string(120, 'x')}), std::string(120, 'x') + "\n"},
      {"\x1b\xfd" "AB\x1b\xfc\x1b\xfb" "CD\r\n", "ABCD\n"},
      // Control codes as the calculator's boxes; graphics in a line as the page's columns they
      // take (ten columns of dots are two).
      {"A\x01" "B" + support::graphics(std::string(10, '\xff')) + "C\r\n", "A▪B░░C\n"},
      // A picture: two dot rows a line, a dot column a character.
      {support::graphics(std::string("\x03\x01\x02\x00\xff", 5)) + "\n\r",
       "█▀▄ █\n    █\n    █\n    █\n"},
      {"A\x1b\xc8\r\n", "A\nhp48link: 1 escape the 82240B does not know, skipped: ESC 200\n"},
  };
  for (const Row& row : rows)
    EXPECT_EQ(textOf(row.printData), row.text) << testing::PrintToString(row.printData);
}

TEST(PrintoutText, ScreenIsThirtyTwoLinesOfHalfBlocks) {
  const std::string text = textOf(support::printedScreen());
  std::vector<std::string> lines;
  for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  ASSERT_EQ(lines.size(), 32u);
  // Squares of 8 dots: 8 half blocks across, 4 lines down; the last column's square is white in
  // every other row of squares, where the line ends short.
  EXPECT_TRUE(lines[0].starts_with("████████        ████████")) << lines[0];
  EXPECT_TRUE(lines[4].starts_with("        ████████")) << lines[4];
  EXPECT_EQ(lines[0], lines[3]);
  EXPECT_NE(lines[3], lines[4]);
}

}  // namespace
}  // namespace calculator_print
