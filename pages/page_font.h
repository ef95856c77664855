// The pages' font and where its glyphs stand in a cell, the same in the PDF writer and in cairo's
// drawings.
#pragma once

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <iterator>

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

}  // namespace pages
