// The pages' font, where its glyphs stand in a cell and how a cell is fitted inside its line, the
// same in the PDF writer and in cairo's drawings.
#pragma once

#include <fontconfig/fontconfig.h>
#include <hb.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "pages/page_layout.h"

namespace pages {

constexpr const char* kFontFamily = "DejaVu Sans Mono";
constexpr double kFontSize = 12;  // points: a monospace font of about 10 characters per inch

// PCL puts a line's baseline 3/4 of the line pitch below the line's top.
constexpr double kBaseline = 0.75 * kLinePitch;

// How far a glyph's advance as a PDF records it reaches past the column pitch, in points. A PDF
// keeps advances in whole thousandths of an em, and pdftotext, in its layout and its fixed-pitch
// modes, takes glyphs that fall short of the next cell for ones a blank apart; a thousandth of the
// pitch over it keeps every run closed up.
constexpr double kAdvanceReach = kColumnPitch / 1000;

// DejaVu Sans Mono's low lines reach down to half a point above the next line's capitals, where
// the DeskJet's Courier leaves about 3 points: an underscore read as the overline of the capital
// below it. They are drawn this much higher, just under their own line's letters.
constexpr double kLowLineRaise = 0.16 * kFontSize;

// The glyphs drawn raised: the low line and the double low line (PC-850's 0xF2).
constexpr char32_t kLowLines[] = {U'_', U'\u2017'};
static_assert(std::size(kLowLines) == 2);

// How far `glyph` is drawn above the baseline, in points.
constexpr double raiseOf(char32_t glyph) {
  return std::find(std::begin(kLowLines), std::end(kLowLines), glyph) != std::end(kLowLines)
             ? kLowLineRaise
             : 0;
}

// DejaVu Sans Mono as fontconfig knows it; the caller destroys the pattern. A system without it
// ends the program with a message that names the package.
FcPattern* matchPageFont();

// The font file at `path` mapped, else the one fontconfig names; the caller destroys the blob. A
// system without it ends the program with a message that names the package.
hb_blob_t* loadPageFont(const char* path);

// The characters that DejaVu Sans Mono has no glyph for, each drawn as the nearest glyph it has;
// the text stays the character's own.
// Columns: the character, the one drawn for it.
struct FontFallback {
  char32_t character;
  char32_t drawn;
};
constexpr FontFallback kFontFallbacks[] = {
    {U'\u2221', U'\u2220'},  // the calculator's measured angle ∡: the plain angle ∠, without arc
};
static_assert(std::size(kFontFallbacks) == 1);

// The character drawn for `c` where the font lacks it, 0 for none.
constexpr char32_t fallbackOf(char32_t c) {
  for (const FontFallback& row : kFontFallbacks)
    if (row.character == c) return row.drawn;
  return 0;
}

// Where a glyph's ink lies at kFontSize, in points from its origin on the baseline, y upwards.
struct InkBox {
  double left;
  double right;
  double bottom;
  double top;
};

// The box around both.
InkBox unite(const InkBox& a, const InkBox& b);

// The ink of a font's glyphs, each looked up once.
class GlyphInk {
 public:
  explicit GlyphInk(hb_font_t* font);  // the font outlives it

  // The ink of `glyph` drawn for `c`, raised as `c` is drawn.
  InkBox of(hb_codepoint_t glyph, char32_t c);

 private:
  hb_font_t* font_;            // the font the glyphs are of
  double toPoints_;            // points at kFontSize per font unit
  std::vector<InkBox> boxes_;  // by glyph, not raised
  std::vector<bool> known_;    // by glyph: its box is looked up
};

// How far ink may reach out of its cell's line and column before the calculator's look draws it
// smaller: the ascenders of DejaVu Sans Mono's l and | reach 0.18 points above the line.
constexpr double kInkTolerance = 0.2;

// How a cell's glyphs are drawn so that their ink stays inside the cell: at `scale` times the
// font's size, on the baseline, their origin `offset` points right of the cell's left edge.
struct CellFit {
  double scale;
  double offset;
};

// The fit of a cell whose glyphs' ink (raise included) is `ink`: at full size where it stays
// inside the cell's line and column within kInkTolerance, else as large as fits inside them,
// centred on the cell where it can be.
CellFit fitInCell(const InkBox& ink);

}  // namespace pages
