// The DeskJet 500C's text page: where each character of the stream lands, in columns of 1/10 inch
// and lines of 1/6 inch, with its underline and width, the raster pictures between them, and when a
// page ends.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "listing/deskjet_page.h"
#include "pages/page_marks.h"
#include "pages/paper.h"
#include "pages/pcl_parser.h"
#include "pages/symbol_sets.h"

namespace pages {

// Column and line pitch in points: 10 characters and 6 lines per inch.
constexpr double kColumnPitch = 72.0 / 10;
constexpr double kLinePitch = 72.0 / 6;

// The most lines a page of any paper holds.
constexpr int kMaxLines = [] {
  int most = 0;
  for (const PaperEntry& row : kPaperEntries) most = std::max(most, row.geometry.lines);
  return most;
}();
constexpr int kGlyphsPerCell = 4;  // overprinted glyphs kept per cell; older ones fall out

// One character cell: the glyphs printed there, in print order.
struct Cell {
  std::array<char32_t, kGlyphsPerCell> glyphs;
  uint8_t count;
  uint8_t style;  // CellStyle bits: underlined, half of a glyph twice as wide
};

struct Page {
  int number;    // 1 for the first page
  int columns;   // listing::kPageColumns, on every paper
  int lines;     // as in the geometry
  std::array<Cell, listing::kPageColumns * kMaxLines> cells;  // line by line
  std::vector<Picture> pictures;  // the raster graphics, in the order printed
};

inline const Cell& cellAt(const Page& page, int line, int column) {
  return page.cells[static_cast<size_t>(line * listing::kPageColumns + column)];
}

// The printer's state between events.
struct Layout {
  PageGeometry geometry;
  Page page;             // the page being printed
  bool pageInked;        // it holds a glyph other than a blank
  int line;              // cursor line, 0 to geometry.lines - 1
  int column;            // cursor column, 0 to listing::kPageColumns (the right margin)
  SymbolSet set;         // the primary symbol set
  int pagesPut;          // pages handed out so far
  MarkState marks;       // underlining, pitch, the cursor off its cell and raster graphics
};

using PageSink = std::function<void(const Page&)>;

void startLayout(Layout& layout, const PageGeometry& geometry);

// Carries out one event; every page that ends goes to `sink`.
void applyEvent(Layout& layout, const PclEvent& event, const PageSink& sink);

// The end of the stream: the last page goes out if it holds ink, and a stream that printed no page
// at all still gives one empty page.
void finishLayout(Layout& layout, const PageSink& sink);

}  // namespace pages
