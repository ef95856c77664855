// The marks beside the glyphs laid out: underlining, the pitch, cursor moves in dots and raster
// graphics, each row decompressed into the page's picture as it ends.
#include "pages/page_marks.h"

#include <algorithm>
#include <cmath>

#include "pages/page_font.h"
#include "pages/page_layout.h"

namespace pages {
namespace {

constexpr double kPclUnitsPerInch = 300;  // ESC * p's dots, PCL's default unit of measure
constexpr size_t kMaxRowBytes = 8192;     // more than a sheet's row at 1200 dots an inch
// A page's pictures hold at most this much: a stream of raster graphics without end, drawn over
// and over the same sheet, cannot take the memory.
constexpr size_t kMaxPageBytes = size_t{64} << 20;

// The resolutions the printer has; it takes any other value as the next one up.
constexpr int kResolutions[] = {75, 100, 150, 300};
static_assert(std::size(kResolutions) == 4);

int resolutionFor(int64_t requested) {
  for (int dots : kResolutions)
    if (requested <= dots) return dots;
  return kResolutions[std::size(kResolutions) - 1];
}

// Where the cursor stands, in points from the first line's baseline and from column 0.
double cursorY(const Layout& l) { return l.line * kLinePitch + l.marks.yOffset; }
double cursorX(const Layout& l) { return l.column * kColumnPitch + l.marks.xOffset; }

// Puts the cursor at `y` points below the first line's baseline: on the nearest line, the rest an
// offset from it, kept on the sheet.
void setCursorY(Layout& l, double y) {
  const double highest = -(l.geometry.topMargin + kBaseline);
  y = std::clamp(y, highest, l.geometry.height + highest);
  l.line = std::clamp(static_cast<int>(std::lround(y / kLinePitch)), 0, l.geometry.lines - 1);
  l.marks.yOffset = y - l.line * kLinePitch;
}

// Puts the cursor at `x` points right of column 0, likewise on the nearest column.
void setCursorX(Layout& l, double x) {
  x = std::clamp(x, -l.geometry.leftEdge, l.geometry.width - l.geometry.leftEdge);
  l.column = std::clamp(static_cast<int>(std::lround(x / kColumnPitch)), 0, listing::kPageColumns);
  l.marks.xOffset = x - l.column * kColumnPitch;
}

void move(Layout& l, const PclEvent& event, bool down) {
  const double by = static_cast<double>(event.value) * 72 / kPclUnitsPerInch;
  if (down)
    setCursorY(l, event.relative ? cursorY(l) + by : by - kBaseline);
  else
    setCursorX(l, event.relative ? cursorX(l) + by : by);
}

void startRaster(Layout& l, bool atCursor) {
  MarkState& m = l.marks;
  if (m.rasterOn) return;  // the printer ignores a start while graphics are under way
  const PageGeometry& g = l.geometry;
  l.page.pictures.push_back({g.leftEdge + (atCursor ? cursorX(l) : 0),
                             g.topMargin + kBaseline + cursorY(l), m.dotsPerInch, {}});
  m.rasterOn = true;
  m.rasterRows = 0;
}

// PCL's run-length encoding (mode 1): pairs of a repeat count less one and a byte.
std::vector<uint8_t> runLengthRow(const std::vector<uint8_t>& sent) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < sent.size() && out.size() < kMaxRowBytes; i += 2)
    out.insert(out.end(), size_t{sent[i]} + 1, sent[i + 1]);
  return out;
}

// TIFF PackBits (mode 2): a control byte, then that many and one bytes as they are (0 to 127),
// or the next byte 257 less that many times (129 to 255); 128 does nothing.
std::vector<uint8_t> packBitsRow(const std::vector<uint8_t>& sent) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i < sent.size() && out.size() < kMaxRowBytes;) {
    const uint8_t control = sent[i++];
    if (control < 128) {
      const size_t count = std::min<size_t>(size_t{control} + 1, sent.size() - i);
      out.insert(out.end(), sent.begin() + static_cast<ptrdiff_t>(i),
                 sent.begin() + static_cast<ptrdiff_t>(i + count));
      i += count;
    } else if (control > 128 && i < sent.size()) {
      out.insert(out.end(), size_t{257} - control, sent[i++]);
    }
  }
  return out;
}

// The row as its dots, by the compression in force; a mode not drawn gives a blank row.
std::vector<uint8_t> decodeRow(const MarkState& m) {
  switch (m.compression) {
    case 0: return m.row;
    case 1: return runLengthRow(m.row);
    case 2: return packBitsRow(m.row);
    default: return {};
  }
}

// Where the next row of the picture under way begins, in points from the sheet's top edge.
double nextRowTop(const Layout& l) {
  const Picture& picture = l.page.pictures.back();
  return picture.top + static_cast<double>(l.marks.rasterRows) * 72 / picture.dotsPerInch;
}

// A row of the picture under way: kept where it lies on the sheet, cut at its right edge.
void putRow(Layout& l, std::vector<uint8_t> dots) {
  MarkState& m = l.marks;
  Picture& picture = l.page.pictures.back();
  const double top = nextRowTop(l);
  ++m.rasterRows;
  const double room = l.geometry.width - picture.left;
  if (top >= l.geometry.height || room <= 0 || m.pageBytes >= kMaxPageBytes) return;
  const auto bytes = static_cast<size_t>(std::ceil(room / 72 * picture.dotsPerInch / 8));
  if (dots.size() > bytes) dots.resize(bytes);
  while (!dots.empty() && dots.back() == 0) dots.pop_back();
  m.pageBytes += dots.size() + sizeof dots;
  picture.rows.push_back(std::move(dots));
}

// Blank rows: those on the sheet kept as rows without ink, the rest counted.
void skipRows(Layout& l, int64_t count) {
  for (int64_t i = 0; i < count; ++i) {
    if (nextRowTop(l) >= l.geometry.height) {
      l.marks.rasterRows += static_cast<uint64_t>(count - i);
      return;
    }
    putRow(l, {});
  }
}

void rasterData(Layout& l, std::span<const uint8_t> data) {
  MarkState& m = l.marks;
  const size_t room = kMaxRowBytes - std::min(kMaxRowBytes, m.row.size());
  m.row.insert(m.row.end(), data.begin(), data.begin() + std::min(room, data.size()));
  m.rowLeft -= std::min<uint64_t>(m.rowLeft, data.size());
  if (m.rowLeft == 0) putRow(l, decodeRow(m));
}

void rasterRow(Layout& l, int64_t bytes) {
  MarkState& m = l.marks;
  startRaster(l, false);
  m.row.clear();
  m.rowLeft = static_cast<uint64_t>(std::max<int64_t>(bytes, 0));
  if (m.rowLeft == 0) putRow(l, {});
}

}  // namespace

int pictureWidth(const Picture& picture) {
  size_t bytes = 0;
  for (const std::vector<uint8_t>& row : picture.rows) bytes = std::max(bytes, row.size());
  return static_cast<int>(bytes * 8);
}

void applyMarkEvent(Layout& layout, const PclEvent& event) {
  MarkState& m = layout.marks;
  switch (event.kind) {
    case PclEventKind::Underline: m.underline = event.value != 0; break;
    case PclEventKind::Pitch:
      if (event.value == 5 || event.value == 10) m.wide = event.value == 5;
      break;
    case PclEventKind::MoveX: move(layout, event, false); break;
    case PclEventKind::MoveY: move(layout, event, true); break;
    case PclEventKind::RasterResolution:
      if (!m.rasterOn) m.dotsPerInch = resolutionFor(event.value);
      break;
    case PclEventKind::RasterStart: startRaster(layout, event.value == 1); break;
    case PclEventKind::RasterEnd: endRaster(layout); break;
    case PclEventKind::RasterCompression: m.compression = static_cast<int>(event.value); break;
    case PclEventKind::RasterSkip:
      startRaster(layout, false);
      skipRows(layout, event.value);
      break;
    case PclEventKind::RasterRow: rasterRow(layout, event.value); break;
    case PclEventKind::RasterData: rasterData(layout, event.data); break;
    default: break;
  }
}

void endRaster(Layout& layout) {
  MarkState& m = layout.marks;
  if (!m.rasterOn) return;
  m.rasterOn = false;
  m.rowLeft = 0;
  m.row.clear();
  Picture picture = std::move(layout.page.pictures.back());
  layout.page.pictures.pop_back();
  const PageGeometry& g = layout.geometry;
  setCursorX(layout, picture.left - g.leftEdge);
  setCursorY(layout, picture.top - g.topMargin - kBaseline +
                         static_cast<double>(m.rasterRows) * 72 / picture.dotsPerInch);
  if (pictureWidth(picture) > 0) {
    layout.page.pictures.push_back(std::move(picture));
    layout.pageInked = true;
  }
}

int glyphColumns(const Layout& layout) { return layout.marks.wide ? 2 : 1; }

void markGlyphCells(Layout& layout, int column) {
  const MarkState& m = layout.marks;
  if (!m.underline && !m.wide) return;
  const auto at = [&layout](int c) -> Cell& {
    return layout.page.cells[static_cast<size_t>(layout.line * listing::kPageColumns + c)];
  };
  const uint8_t underlined = m.underline ? kUnderlined : 0;
  at(column).style |= static_cast<uint8_t>(underlined | (m.wide ? kWideLeft : 0));
  if (m.wide && column + 1 < listing::kPageColumns)
    at(column + 1).style |= static_cast<uint8_t>(underlined | kWideRight);
  if (m.underline) layout.pageInked = true;
}

void clearMarks(Layout& layout) {
  layout.page.pictures.clear();
  layout.marks.pageBytes = 0;
  layout.marks.yOffset = 0;
}

void resetMarks(Layout& layout) {
  endRaster(layout);
  layout.marks = MarkState{};
}

}  // namespace pages
