// Tests of the text view of a page, an overprinted cell read as the character it shows.
#include "pages/text_view.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "pages/preview.h"

namespace pages {
namespace {

std::string view(std::string_view stream, Paper paper = Paper::A4) {
  return textView({reinterpret_cast<const uint8_t*>(stream.data()), stream.size()}, paper);
}

// The glyphs are written here as a PCL symbol-set chart shows them, not taken from our tables.
TEST(TextView, ShowsEachByteAsTheGlyphOfItsSymbolSet) {
  struct Row {
    std::string_view stream;
    std::string_view text;
  };
  const Row rows[] = {
      // PC-8, the resting set: the listing's escapes.
      {"\xae\xaf\xe0\xe4\xe3\xf3\xf2\xeb\xee\xe9\xe5\xe7\xea\xdb\xec\xf8\xe6\xf6\xe1\x9d",
       "«»αΣπ≤≥δεΘστΩ█∞°µ÷ß¥\n"},
      // PC-8's control range prints, except for the codes the printer obeys.
      {"\x1a\x10\x18\x19\x15\x14\x01\x1f\x7f", "→►↑↓§¶☺▼⌂\n"},
      {"\xc4\xd9\xba\xcd\xfb\xf5\xf4\xf9", "─┘║═√⌡⌠∙\n"},
      // PC-850 and Roman-8 for single characters, then back to PC-8.
      {"\x1b(12U\xb8\xcf\xdd\xd0\x9e\xee\x1b(10U\xb8", "©¤¦ð×¯╕\n"},
      {"\x1b(8U\xbf\xb0\x1b(10U\xbf", "¢¯┐\n"},
      // The no-break space at 0xFF of the PC sets is a blank; the soft hyphen prints as a hyphen.
      {"A\xff" "B", "A B\n"},
      {"\x1b(12U\xf0\x1b(8U\xa9", "-`\n"},
      // Roman-8 prints nothing for its control range: the cursor does not move.
      {"\x1b(8UA\x14\x1a" "B", "AB\n"},
      // Transparent print data prints the bytes that are otherwise controls.
      {"\x1b&p2X\r\n", "♪◙\n"},
  };
  for (const Row& row : rows)
    EXPECT_EQ(view(row.stream), row.text) << testing::PrintToString(std::string(row.stream));
}

TEST(TextView, OverprintedCellShowsTheCompositionOrTheLastGlyph) {
  struct Row {
    std::string_view stream;
    std::string_view text;
  };
  const Row rows[] = {
      // The carriage-return glyph: "<" overprinted with ─ in one cell, ┘ in the next.
      {"<\x08\xc4\xd9", "←┘\n"},
      // The listing's overprinted escapes, bytes as the printer gets them.
      {")\x08<", "∠\n"},
      {"\x1b(8U\xb0\x08x\x1b(10U", "x̄\n"},
      {"\x1b(12U\xee\x08v\x1b(10U", "v̄\n"},
      {"\xf5\x08\xf4", "∫\n"},
      {"/\x08\xcd", "≠\n"},
      {",\x08\\", "λ\n"},
      {"-\x08^", "Δ\n"},
      {"\xba\x08\x1b(8U\xb0\x1b(10U", "Π\n"},
      {"\x1b(12U\xf7\x08n\x1b(10U", "ņ\n"},
      {"p\x08o", "ρ\n"},
      {"w\x08u", "ω\n"},
      // √ and ¯ stand side by side: no overprint.
      {"\xfb\x1b(8U\xb0\x1b(10U", "√¯\n"},
      // Either order composes; no composition shows the glyph printed last.
      {"\xc4\x08<", "←\n"},
      {"a\x08" "b", "b\n"},
      {"b\x08\x08" "a", "a\n"},
      // A glyph printed over itself is bold, and a blank over a glyph leaves it.
      {"x\x08x\x08x", "x\n"},
      {"<\x08 \x08\xc4", "←\n"},
      // More glyphs than a cell keeps: the last ones count.
      {"a\x08" "b\x08" "c\x08" "d\x08" "e\x08<\x08\xc4", "←\n"},
  };
  for (const Row& row : rows)
    EXPECT_EQ(view(row.stream), row.text) << testing::PrintToString(std::string(row.stream));
}

}  // namespace
}  // namespace pages
