// Tests of the text view of a page: each byte as the glyph of its symbol set, a stand-in read as
// the calculator's character it shows.
#include "pages/text_view.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "os/text.h"
#include "pages/preview.h"

namespace pages {
namespace {

std::string view(std::string_view stream, Paper paper = Paper::A4) {
  return textView({reinterpret_cast<const uint8_t*>(stream.data()), stream.size()}, paper);
}

// The glyphs printed on the first page's lines, the last of each cell, as the text view would
// show them without reading stand-ins.
std::string printed(std::string_view stream) {
  std::string out;
  layoutBytes({reinterpret_cast<const uint8_t*>(stream.data()), stream.size()},
              geometryFor(Paper::A4), [&out](const Page& page) {
                if (page.number > 1) return;
                for (int line = 0; line < page.lines; ++line) {
                  std::string text;
                  for (int column = 0; column < page.columns; ++column) {
                    const Cell& cell = cellAt(page, line, column);
                    if (cell.count == 0) text += ' ';
                    else os::appendUtf8(text, cell.glyphs[cell.count - 1]);
                  }
                  while (!text.empty() && text.back() == ' ') text.pop_back();
                  if (!text.empty()) out += text + "\n";
                }
              });
  return out;
}

// The glyphs are written here as a PCL symbol-set chart shows them, not taken from our tables.
TEST(TextView, PrintsEachByteAsTheGlyphOfItsSymbolSet) {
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
    EXPECT_EQ(printed(row.stream), row.text) << testing::PrintToString(std::string(row.stream));
}

// A glyph that qaxprint prints for a character that no symbol set has reads as that character,
// also in a stream of another maker: the calculator has none of these glyphs of its own.
TEST(TextView, StandInGlyphsReadAsTheCalculatorsCharacters) {
  EXPECT_EQ(view("\xe2\xe9\xdb\x7f\x10\xf9\x1f"), "γθ■▒▶·…\n");
  // The glyphs of the calculator's own characters read as themselves.
  EXPECT_EQ(view("\xeb\xe0\xe1\x1a-\x1b(12U\xf0\x1b(10U'"), "δαß→--'\n");
}

TEST(TextView, OverprintedCellShowsTheCharacterOrTheLastGlyph) {
  struct Row {
    std::string_view stream;
    std::string_view text;
  };
  const Row rows[] = {
      // The carriage-return glyph: "<" overprinted with ─ in one cell, ┘ in the next.
      {"<\x08\xc4\xd9", "←┘\n"},
      // The listing's overprinted escapes, bytes as the printer gets them.
      {")\x08<", "∡\n"},
      {"\x1b(8U\xb0\x08x\x1b(10U", "x̄\n"},
      {"\x1b(12U\xee\x08v\x1b(10U", "∇\n"},
      {"\xf5\x08\xf4", "∫\n"},
      {"\xeb\x08'", "∂\n"},
      {"/\x08\xcd", "≠\n"},
      {",\x08\\", "λ\n"},
      {"-\x08^", "Δ\n"},
      {"\xba\x08\x1b(8U\xb0\x1b(10U", "Π\n"},
      {"\x1b(12U\xf7\x08n\x1b(10U", "η\n"},
      {"p\x08o", "ρ\n"},
      {"w\x08u", "ω\n"},
      // √ and its bar beside it: the bar's cell reads as nothing; a bar after it is a macron.
      {"\xfb\x1b(8U\xb0\x1b(10U", "√\n"},
      {"\xfb\x1b(8U\xb0\x1b(10Ux", "√x\n"},
      {"\xfb\x1b(8U\xb0\x1b(10U x", "√ x\n"},
      {"\xfb\x1b(8U\xb0\xb0\x1b(10U", "√¯\n"},
      {"\xfb" "x", "√x\n"},
      // Either order reads; a pair that stands in for nothing shows the glyph printed last.
      {"\xc4\x08<", "←\n"},
      {"'\x08\xeb", "∂\n"},
      {"/\x08=", "=\n"},
      {"a\x08" "b", "b\n"},
      {"b\x08\x08" "a", "a\n"},
      // A glyph printed over itself is bold, and a blank over a glyph leaves it.
      {"x\x08x\x08x", "x\n"},
      {"\xe2\x08\xe2", "γ\n"},
      {"<\x08 \x08\xc4", "←\n"},
      // More glyphs than a cell keeps: the last ones count.
      {"a\x08" "b\x08" "c\x08" "d\x08" "e\x08<\x08\xc4", "←\n"},
  };
  for (const Row& row : rows)
    EXPECT_EQ(view(row.stream), row.text) << testing::PrintToString(std::string(row.stream));
}

}  // namespace
}  // namespace pages
