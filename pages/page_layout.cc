// The page layout: each character of the stream put in its cell as the DeskJet would print it.
#include "pages/page_layout.h"

#include <algorithm>

namespace pages {
namespace {

// The DeskJet 500C's defaults for a portrait page, as it applies them after ESC E:
// - the printable area (HP's DeskJet 500 series technical reference, black cartridge): 1/4 inch
//   left and right on letter, 3.1 mm left and 3.6 mm right on A4, 0.1 inch at the top and
//   0.4 inch at the bottom. Either paper leaves 8 inches across: 80 columns at 10 cpi
//   (ESC & k 0 S, ESC ( s 10 H).
// - column 0, the default left margin (ESC & a 0 L), is the left edge of the logical page; we put
//   that edge at the printable area's left edge: 1/4 inch on letter. On A4 the 3.2 mm is an
//   estimate (1/8 inch, as other HP notes give the left margin): it ends column 79 at the
//   printable area's right edge, and the truth lies within a few tenths of a millimetre of it.
// - the default right margin is the logical page's right edge; with end-of-line wrap off
//   (ESC & s 1 C, the default) text past it is lost.
// - the default top margin (ESC & l # E) is 1/2 inch below the sheet's top edge with perforation
//   skip on (ESC & l 1 L, the default): 3 lines at 6 lpi (ESC & l 6 D). The first baseline is
//   3/4 of a line below that.
// - the default text length (ESC & l # F) is the page length in whole lines (HP: letter 66, A4 70
//   at 6 lpi) less the top margin, less 1/2 inch more: letter 66 - 3 - 3 = 60 lines, A4
//   70 - 3 - 3 = 64. Both leave more than the 0.4 inch at the bottom that the printer cannot reach.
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

}  // namespace pages
