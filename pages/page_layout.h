// The DeskJet 500C's text page: where each character of the stream lands, in columns of 1/10 inch
// and lines of 1/6 inch, and when a page ends.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "pages/pcl_parser.h"
#include "pages/symbol_sets.h"

namespace pages {

enum class Paper : uint8_t { A4, Letter };

// The printer's defaults for a paper size, in PostScript points (1/72 inch).
struct PageGeometry {
  double width;       // of the sheet
  double height;
  double leftEdge;    // from the sheet's left edge to column 0 (the printable area's edge)
  double topMargin;   // from the sheet's top edge to the top of the first line
  int columns;        // print columns between the left and the right margin
  int lines;          // lines of the text length
};

PageGeometry geometryFor(Paper paper);

// Column and line pitch in points: 10 characters and 6 lines per inch.
constexpr double kColumnPitch = 72.0 / 10;
constexpr double kLinePitch = 72.0 / 6;

constexpr int kMaxColumns = 80;     // both papers
constexpr int kMaxLines = 64;       // A4; letter has fewer
constexpr int kGlyphsPerCell = 4;   // overprinted glyphs kept per cell; older ones fall out

// One character cell: the glyphs printed there, in print order.
struct Cell {
  std::array<char32_t, kGlyphsPerCell> glyphs;
  uint8_t count;
};

struct Page {
  int number;    // 1 for the first page
  int columns;   // as in the geometry
  int lines;
  std::array<Cell, kMaxColumns * kMaxLines> cells;  // line by line
};

inline const Cell& cellAt(const Page& page, int line, int column) {
  return page.cells[static_cast<size_t>(line * kMaxColumns + column)];
}

// The printer's state between events.
struct Layout {
  PageGeometry geometry;
  Page page;             // the page being printed
  bool pageInked;        // it holds a glyph other than a blank
  int line;              // cursor line, 0 to geometry.lines - 1
  int column;            // cursor column, 0 to geometry.columns (the right margin)
  SymbolSet set;         // the primary symbol set
  int pagesPut;          // pages handed out so far
};

using PageSink = std::function<void(const Page&)>;

void startLayout(Layout& layout, const PageGeometry& geometry);

// Carries out one event; every page that ends goes to `sink`.
void applyEvent(Layout& layout, const PclEvent& event, const PageSink& sink);

// The end of the stream: the last page goes out if it holds ink, and a stream that printed no page
// at all still gives one empty page.
void finishLayout(Layout& layout, const PageSink& sink);

}  // namespace pages
