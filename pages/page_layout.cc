// The page layout: each character of the stream put in its cell as the DeskJet would print it, with
// the marks beside them (page_marks.cc).
#include "pages/page_layout.h"

namespace pages {
namespace {

using listing::PrinterByte;

void clearPage(Layout& layout) {
  for (Cell& cell : layout.page.cells) {
    cell.count = 0;
    cell.style = 0;
  }
  clearMarks(layout);
  layout.pageInked = false;
}

void endPage(Layout& layout, const PageSink& sink) {
  layout.page.number = ++layout.pagesPut;
  sink(layout.page);
  clearPage(layout);
}

void printGlyph(Layout& layout, uint8_t byte) {
  char32_t glyph = glyphOf(layout.set, byte);
  if (glyph == 0) return;  // none in this set: nothing printed, the column stays
  if (listing::pastRightMargin(layout.column)) return;  // clipped
  Cell& cell =
      layout.page.cells[static_cast<size_t>(layout.line * listing::kPageColumns + layout.column)];
  if (glyph != U' ') {
    if (cell.count == kGlyphsPerCell) {
      for (int i = 1; i < kGlyphsPerCell; ++i) cell.glyphs[i - 1] = cell.glyphs[i];
      --cell.count;
    }
    cell.glyphs[cell.count++] = glyph;
    layout.pageInked = true;
  }
  markGlyphCells(layout, layout.column);
  for (int i = 0; i < glyphColumns(layout); ++i)
    layout.column = listing::columnAfter(PrinterByte::Glyph, layout.column);
}

void lineFeed(Layout& layout, const PageSink& sink) {
  if (++layout.line < layout.geometry.lines) return;
  // Past the text length the paper moves on to the next page's first line (perforation skip on).
  endPage(layout, sink);
  layout.line = 0;
}

void reset(Layout& layout, const PageSink& sink) {
  resetMarks(layout);
  if (layout.pageInked) endPage(layout, sink);
  layout.line = 0;
  layout.column = 0;
  layout.set = SymbolSet::Pc8;
}

}  // namespace

void startLayout(Layout& layout, const PageGeometry& geometry) {
  layout.geometry = geometry;
  layout.marks = MarkState{};
  layout.page.columns = listing::kPageColumns;
  layout.page.lines = geometry.lines;
  layout.page.number = 0;
  layout.pagesPut = 0;
  clearPage(layout);
  layout.line = 0;
  layout.column = 0;
  layout.set = SymbolSet::Pc8;
}

void applyEvent(Layout& layout, const PclEvent& event, const PageSink& sink) {
  if (layout.marks.rasterOn && !isRasterEvent(event.kind)) endRaster(layout);
  if (isMarkEvent(event.kind)) {
    applyMarkEvent(layout, event);
    return;
  }
  switch (event.kind) {
    case PclEventKind::Character: printGlyph(layout, event.byte); break;
    case PclEventKind::CarriageReturn:
      layout.column = listing::columnAfter(PrinterByte::Return, layout.column);
      layout.marks.xOffset = 0;
      break;
    case PclEventKind::LineFeed: lineFeed(layout, sink); break;
    case PclEventKind::FormFeed:
      // The column stays; the next page starts at its first line.
      endPage(layout, sink);
      layout.line = 0;
      break;
    case PclEventKind::Backspace:
      for (int i = 0; i < glyphColumns(layout); ++i)
        layout.column = listing::columnAfter(PrinterByte::Backspace, layout.column);
      break;
    case PclEventKind::HorizontalTab:
      layout.column = listing::columnAfter(PrinterByte::Tab, layout.column);
      break;
    case PclEventKind::SelectSet: layout.set = event.set; break;
    case PclEventKind::Reset: reset(layout, sink); break;
    default: break;
  }
}

void finishLayout(Layout& layout, const PageSink& sink) {
  endRaster(layout);
  if (layout.pageInked || layout.pagesPut == 0) endPage(layout, sink);
}

}  // namespace pages
