// Tests of how a printed cell reads and what each look draws for it, on qaxprint's own bytes for
// every code and on streams of other makers.
#include "pages/cell_reading.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "listing/calculator_characters.h"
#include "os/text.h"
#include "pages/preview.h"
#include "pages/text_view.h"
#include "tests/support/printed_codes.h"

namespace pages {
namespace {

// The first page of `stream`, laid out on A4.
std::unique_ptr<Page> pageOf(std::string_view stream) {
  auto first = std::make_unique<Page>();
  layoutBytes({reinterpret_cast<const uint8_t*>(stream.data()), stream.size()},
              geometryFor(Paper::A4), [&first](const Page& page) {
                if (page.number == 1) *first = page;
              });
  return first;
}

// What line 0 draws, cell by cell up to the last that draws a glyph: each cell's glyphs in UTF-8, a
// cell marked with a text of its own in braces, one whose text takes in the next cell with a "+"
// after it, cells separated by "|".
std::string drawnLine(const Page& page, Look look) {
  std::string out;
  size_t end = 0;  // the length of `out` up to the last cell that draws a glyph
  for (int column = 0; column < page.columns; ++column) {
    const DrawnCell drawn = drawnCell(page, 0, column, look);
    std::string glyphs;
    for (int i = 0; i < drawn.count; ++i) os::appendUtf8(glyphs, drawn.glyphs[i]);
    if (column > 0) out += "|";
    out += drawn.ownText ? "{" + glyphs + "}" : glyphs;
    if (drawn.withNext) out += "+";
    if (drawn.count > 0) end = out.size();
  }
  return out.substr(0, end);
}

// Every code that prints a character reads back as it, and the calculator's look draws it as its
// own glyph in one cell (x̄ as x and the combining macron), whatever stand-in the DeskJet prints.
TEST(CellReading, EveryCodeReadsAndIsDrawnAsItsCharacter) {
  for (int code = 1; code <= 255; ++code) {
    if (!support::printsACharacter(static_cast<uint8_t>(code))) continue;
    SCOPED_TRACE(code);
    const std::unique_ptr<Page> page = pageOf(support::printedCode(static_cast<uint8_t>(code)));
    const std::string shown = support::shownCharacter(static_cast<uint8_t>(code));
    EXPECT_EQ(pageText(*page), shown == " " ? "" : shown + "\n");
    const std::string drawn = drawnLine(*page, Look::Calculator);
    // Only x̄ draws two glyphs, and is marked with its text.
    const bool marked = listing::calculatorCharacter(static_cast<uint8_t>(code)).mark != 0;
    // √, whose bar the DeskJet prints beside it, takes in the bar's cell.
    const std::string wide = code == 131 ? "+" : "";
    EXPECT_EQ(drawn, shown == " " ? "" : (marked ? "{" + shown + "}" : shown) + wide);
  }
}

// The DeskJet's look draws every cell as printed; a cell whose text is not its one glyph is marked.
// Columns: the stream, line 0 drawn in the calculator's look, in the DeskJet's.
struct LookRow {
  std::string_view stream;
  std::string_view calculator;
  std::string_view deskjet;
};
constexpr LookRow kLookRows[] = {
    {"A", "A", "A"},
    {"\xe2", "γ", "{Γ}"},                             // PC-8's Γ, the stand-in of γ
    {"\xdb\x7f", "■|▒", "{█}|{⌂}"},
    {"\xf5\x08\xf4", "∫", "{⌡⌠}"},                    // ⌡ under ⌠
    {"\xf4\x08\xf5", "∫", "{⌠⌡}"},                    // either order
    {"\x1b(8U\xb0\x08x\x1b(10U", "{x\u0304}", "{¯x}"},  // x̄: a letter and its mark
    {"\xfb\x1b(8U\xb0\x1b(10Ux", "√+||x", "√+|{¯}|x"},  // √ and its bar beside it
    {"\xfb" "x", "√|x", "√|x"},                       // a root sign alone
    {"\x1b(8U\xb0", "¯", "¯"},                         // a macron alone
    {"x\x08x", "x", "{xx}"},                          // bold: the calculator has none
    {"a\x08" "b", "{ab}", "{ab}"},                    // no stand-in: as printed
    {"\xc0\xc4", "└|─", "└|─"},                       // glyphs no code prints
};
static_assert(std::size(kLookRows) == 12);

TEST(CellReading, EachLookDrawsItsGlyphs) {
  for (const LookRow& row : kLookRows) {
    SCOPED_TRACE(testing::PrintToString(std::string(row.stream)));
    const std::unique_ptr<Page> page = pageOf(row.stream);
    EXPECT_EQ(drawnLine(*page, Look::Calculator), row.calculator);
    EXPECT_EQ(drawnLine(*page, Look::DeskJet), row.deskjet);
  }
}

}  // namespace
}  // namespace pages
