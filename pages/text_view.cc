// A page as UTF-8 text, one line per printed line.
#include "pages/text_view.h"

#include "listing/calculator_characters.h"
#include "os/text.h"
#include "pages/cell_reading.h"

namespace pages {

std::string cellText(const Page& page, int line, int column) {
  const CellReading reading = readCell(page, line, column);
  if (reading.tail) return "";
  if (reading.last == 0) return " ";
  if (reading.code >= 0)
    return listing::calculatorCharacterUtf8(static_cast<uint8_t>(reading.code));
  std::string out;
  os::appendUtf8(out, reading.last);
  return out;
}

std::string lineText(const Page& page, int line) {
  int end = page.columns;
  while (end > 0 && cellAt(page, line, end - 1).count == 0) --end;
  std::string out;
  for (int column = 0; column < end; ++column) {
    // A glyph twice as wide is one character, though it takes two cells.
    const Cell& cell = cellAt(page, line, column);
    if ((cell.style & kWideRight) && cell.count == 0) continue;
    out += cellText(page, line, column);
  }
  return out;
}

std::string pageText(const Page& page) {
  int lines = page.lines;
  while (lines > 0 && lineText(page, lines - 1).empty()) --lines;
  std::string out;
  for (int line = 0; line < lines; ++line) {
    out += lineText(page, line);
    out += '\n';
  }
  return out;
}

}  // namespace pages
