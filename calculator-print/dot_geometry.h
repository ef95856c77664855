// The 82240B's dots on the DeskJet's page: not square, a printed square of 166 x 166 dots measures
// 46.1 mm across and 55.2 mm down (tinue/hp82240's measurement on an 82240A, about 92 and 76 dots
// an inch), drawn at 300 dpi as runs of whole pixels that keep those proportions.
#pragma once

#include <cmath>

namespace calculator_print {

constexpr double kMillimetresPerInch = 25.4;
constexpr double kDotWidthInches = 46.1 / 166 / kMillimetresPerInch;
constexpr double kDotHeightInches = 55.2 / 166 / kMillimetresPerInch;

// The raster's resolution, the DeskJet 500C's finest, and its text pitch and line in its pixels.
constexpr int kRasterDotsPerInch = 300;
constexpr int kColumnPixels = kRasterDotsPerInch / 10;  // 10 characters an inch
constexpr int kLinePixels = kRasterDotsPerInch / 6;     // 6 lines an inch

// Where the printer's dot column `dots` begins, in raster pixels from the first one's left edge:
// each dot spans the pixels from its own start to the next one's.
inline int pixelsAcross(int dots) {
  return static_cast<int>(std::lround(dots * kDotWidthInches * kRasterDotsPerInch));
}

// Likewise for dot rows, down.
inline int pixelsDown(int dots) {
  return static_cast<int>(std::lround(dots * kDotHeightInches * kRasterDotsPerInch));
}

// The page's columns that `dots` graphics columns take, a part of one a whole one.
inline int columnsTaken(int dots) {
  return (pixelsAcross(dots) + kColumnPixels - 1) / kColumnPixels;
}

}  // namespace calculator_print
