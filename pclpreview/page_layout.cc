#include "pclpreview/page_layout.h"

#include <algorithm>

namespace pclpreview {
namespace {

// The DeskJet 500C's defaults for a portrait page, as it applies them after ESC E:
// - column 0, the default left margin (ESC & a 0 L), stands at the left edge of the printable
//   area: 1/4 inch (6.4 mm) from the sheet's edge on letter paper, 3.2 mm on A4. Both leave 8
//   inches up to the printable area's right edge, 80 columns at 10 cpi (ESC & k 0 S, ESC ( s 10 H);
//   the default right margin is that edge, and with end-of-line wrap off (ESC & s 1 C) text past
//   it is lost.
// - the default top margin (ESC & l 3 E) is 1/2 inch: 3 lines at 6 lpi (ESC & l 6 D).
// - the default text length (ESC & l # F) is the page length less 1 inch (the top margin and
//   1/2 inch at the bottom): letter 66 - 6 = 60 lines, A4 70 - 6 = 64 lines (297 mm is 70.1).
// Columns: paper, sheet width and height (points), left edge of column 0 (points), columns, lines.
struct PaperRow {
  Paper paper;
  double width;
  double height;
  double leftEdge;
  int columns;
  int lines;
};
constexpr PaperRow kPaperRows[] = {
    {Paper::A4, 595.276, 841.890, 3.2 / 25.4 * 72, 80, 64},
    {Paper::Letter, 612.0, 792.0, 18.0, 80, 60},
};
static_assert(std::size(kPaperRows) == 2);

constexpr int kTabStop = 8;  // PCL's default tab stops: every 8 columns from the left margin

void clearPage(Layout& layout) {
  for (Cell& cell : layout.page.cells) cell.count = 0;
  layout.pageInked = false;
}

void endPage(Layout& layout, const PageSink& sink) {
  layout.page.number = ++layout.pagesPut;
  sink(layout.page);
  clearPage(layout);
}

void printGlyph(Layout& layout, uint8_t byte) {
  char32_t glyph = glyphOf(layout.set, byte);
  if (glyph == 0) return;
  if (layout.column >= layout.geometry.columns) return;  // past the right margin: clipped
  Cell& cell = layout.page.cells[static_cast<size_t>(layout.line * kMaxColumns + layout.column)];
  if (glyph != U' ') {
    if (cell.count == kGlyphsPerCell) {
      for (int i = 1; i < kGlyphsPerCell; ++i) cell.glyphs[i - 1] = cell.glyphs[i];
      --cell.count;
    }
    cell.glyphs[cell.count++] = glyph;
    layout.pageInked = true;
  }
  ++layout.column;
}

void lineFeed(Layout& layout, const PageSink& sink) {
  if (++layout.line < layout.geometry.lines) return;
  // Past the text length the paper moves on to the next page's first line (perforation skip on).
  endPage(layout, sink);
  layout.line = 0;
}

void reset(Layout& layout, const PageSink& sink) {
  if (layout.pageInked) endPage(layout, sink);
  layout.line = 0;
  layout.column = 0;
  layout.set = SymbolSet::Pc8;
}

}  // namespace

PageGeometry geometryFor(Paper paper) {
  for (const PaperRow& row : kPaperRows)
    if (row.paper == paper)
      return {row.width, row.height, row.leftEdge, 36.0, row.columns, row.lines};
  return geometryFor(Paper::A4);
}

void startLayout(Layout& layout, const PageGeometry& geometry) {
  layout.geometry = geometry;
  layout.page.columns = geometry.columns;
  layout.page.lines = geometry.lines;
  layout.page.number = 0;
  layout.pagesPut = 0;
  clearPage(layout);
  layout.line = 0;
  layout.column = 0;
  layout.set = SymbolSet::Pc8;
}

void applyEvent(Layout& layout, const PclEvent& event, const PageSink& sink) {
  switch (event.kind) {
    case PclEventKind::Character: printGlyph(layout, event.byte); break;
    case PclEventKind::CarriageReturn: layout.column = 0; break;
    case PclEventKind::LineFeed: lineFeed(layout, sink); break;
    case PclEventKind::FormFeed:
      // The column stays; the next page starts at its first line.
      endPage(layout, sink);
      layout.line = 0;
      break;
    case PclEventKind::Backspace:
      if (layout.column > 0) --layout.column;
      break;
    case PclEventKind::HorizontalTab:
      layout.column = std::min(layout.geometry.columns, (layout.column / kTabStop + 1) * kTabStop);
      break;
    case PclEventKind::SelectSet: layout.set = event.set; break;
    case PclEventKind::Reset: reset(layout, sink); break;
  }
}

void finishLayout(Layout& layout, const PageSink& sink) {
  if (layout.pageInked || layout.pagesPut == 0) endPage(layout, sink);
}

}  // namespace pclpreview
