// A page as UTF-8 text, one line per printed line.
#include "pages/text_view.h"

#include <string_view>

#include "os/text.h"

namespace pages {
namespace {

// Overprinted pairs and the one character each pair depicts. The diacritic pairs are Unicode's
// own composition in NFC (a precomposed letter where Unicode has one, else the letter and the
// combining mark); the others are the symbols a listing builds by overprinting, which Unicode
// has as characters of their own. Either order of printing matches.
// Columns: one glyph, the other glyph, the UTF-8 shown.
struct Composition {
  char32_t a;
  char32_t b;
  std::string_view shown;
};
constexpr Composition kCompositions[] = {
    {U'<', U'\u2500', "\u2190"},        // < and ─: ←, also the left half of the CR glyph
    {U'/', U'\u2550', "\u2260"},        // / and ═: ≠
    {U'/', U'=', "\u2260"},             // / and =: ≠
    {U'\u2321', U'\u2320', "\u222B"},   // ⌡ and ⌠: ∫
    {U')', U'<', "\u2220"},             // ) and <: ∠
    {U',', U'\\', "\u03BB"},            // , and \: λ
    {U'-', U'^', "\u0394"},             // - and ^: Δ
    {U'\u2551', U'\u00AF', "\u03A0"},   // ║ and ¯: Π
    {U'\u00AF', U'x', "x\u0304"},       // ¯ and x: x̄ (no precomposed form)
    {U'\u00AF', U'v', "v\u0304"},       // ¯ and v: v̄ (no precomposed form)
    {U'\u00B8', U'n', "\u0146"},        // ¸ and n: ņ
    {U'p', U'o', "\u03C1"},             // p and o: ρ, which no symbol set has
    {U'w', U'u', "\u03C9"},             // w and u: ω, likewise
};
static_assert(std::size(kCompositions) == 13);

}  // namespace

std::string cellText(const Cell& cell) {
  // The last two different glyphs of the cell; a glyph printed twice over itself is bold, not new.
  char32_t last = 0;
  char32_t before = 0;
  for (int i = 0; i < cell.count; ++i) {
    char32_t g = cell.glyphs[i];
    if (g == last) continue;
    before = last;
    last = g;
  }
  std::string out;
  if (last == 0) return " ";
  for (const Composition& row : kCompositions)
    if ((row.a == before && row.b == last) || (row.b == before && row.a == last))
      return std::string(row.shown);
  os::appendUtf8(out, last);
  return out;
}

std::string lineText(const Page& page, int line) {
  int end = page.columns;
  while (end > 0 && cellAt(page, line, end - 1).count == 0) --end;
  std::string out;
  for (int column = 0; column < end; ++column) {
    const Cell& cell = cellAt(page, line, column);
    // A glyph twice as wide is one character, though it takes two cells.
    if (!(cell.style & kWideRight) || cell.count > 0) out += cellText(cell);
  }
  return out;
}

std::string pageText(const Page& page) {
  int lines = page.lines;
  while (lines > 0 && lineText(page, lines - 1).empty()) --lines;
  std::string out;
  for (int line = 0; line < lines; ++line) {
    out += lineText(page, line);
    out += '\n';
  }
  return out;
}

}  // namespace pages
