// What a page holds beside its cells' glyphs, and the printer state that puts it there: raster
// pictures, underlined cells, glyphs twice as wide at 5 characters an inch, and a cursor moved in
// dots off its cell.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pages/pcl_parser.h"

namespace pages {

struct Layout;

// A cell's style bits.
enum CellStyle : uint8_t {
  kUnderlined = 1,  // printed while underlining was on
  kWideLeft = 2,    // its glyph is twice as wide, over this cell and the next
  kWideRight = 4,   // the right half of the wide glyph of the cell before
};

// Raster graphics as the printer put them on the page: black dots on white.
struct Picture {
  double left;      // of its first dot, in points from the sheet's left edge
  double top;       // of its first row, in points from the sheet's top edge
  int dotsPerInch;  // across and down
  // Row by row, each as long as it came: the leftmost dot in the high bit of the first byte, 1
  // for ink. Rows past the sheet's bottom are left out.
  std::vector<std::vector<uint8_t>> rows;
};

// The dots of the picture's longest row.
int pictureWidth(const Picture& picture);

// The printer's state for what it puts beside glyphs, between events.
struct MarkState {
  bool underline = false;    // ESC & d D until ESC & d @
  bool wide = false;         // the primary font's pitch is 5 characters an inch, not 10
  double xOffset = 0;        // the cursor's distance right of its column, in points
  double yOffset = 0;        // the cursor's distance below its line's baseline, in points
  int dotsPerInch = 75;      // of the raster graphics to come, PCL's default until ESC * t # R
  int compression = 0;       // of the raster rows to come: 0 none, 1 run-length, 2 TIFF
  bool rasterOn = false;     // raster graphics under way: rows go into the page's last picture
  uint64_t rasterRows = 0;   // rows of that picture so far, those past the sheet included
  uint64_t rowLeft = 0;      // bytes of the row being received still to come
  std::vector<uint8_t> row;  // the bytes of that row that came, as sent
  size_t pageBytes = 0;      // the picture rows' bytes the page holds, which are bounded
};

// True for the events applyMarkEvent carries out.
constexpr bool isMarkEvent(PclEventKind kind) { return kind >= PclEventKind::Underline; }

// True for the events that go on with raster graphics; any other one ends them first, as it does
// on the printer.
constexpr bool isRasterEvent(PclEventKind kind) {
  return kind >= PclEventKind::RasterResolution && kind != PclEventKind::RasterEnd;
}

// Carries out a mark event on the layout.
void applyMarkEvent(Layout& layout, const PclEvent& event);

// Raster graphics end: the cursor goes to the left edge of the picture, below its last row.
void endRaster(Layout& layout);

// The columns a glyph takes at the pitch in force: 2 at 5 characters an inch, else 1.
int glyphColumns(const Layout& layout);

// Marks the cells of a glyph printed at `column` as the state says (underlined, wide).
void markGlyphCells(Layout& layout, int column);

// A new page: its pictures gone, its cursor back on its line.
void clearMarks(Layout& layout);

// ESC E: underlining off, 10 characters an inch, raster graphics ended and their defaults back.
void resetMarks(Layout& layout);

}  // namespace pages
