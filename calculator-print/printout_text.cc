// A printout's text: characters through the calculator's table, pictures as half blocks.
#include "calculator-print/printout_text.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "calculator-print/dot_geometry.h"
#include "listing/calculator_characters.h"

namespace calculator_print {
namespace {

// Columns: the upper dot's ink, the lower dot's ink, the half block.
struct HalfBlock {
  bool upper;
  bool lower;
  const char* shown;
};
constexpr HalfBlock kHalfBlocks[] = {
    {false, false, " "},
    {true, false, "\u2580"},  // ▀
    {false, true, "\u2584"},  // ▄
    {true, true, "\u2588"},   // █
};
static_assert(std::size(kHalfBlocks) == 4);

constexpr const char* kControlCode = "\u25aa";     // ▪: the calculator's box for 0 to 30
constexpr const char* kInlineGraphics = "\u2591";  // ░

const char* halfBlock(bool upper, bool lower) {
  for (const HalfBlock& row : kHalfBlocks)
    if (row.upper == upper && row.lower == lower) return row.shown;
  return " ";
}

// The bands from `first` to the last of their run, as half blocks; the index after them.
size_t appendPicture(std::string& out, const std::vector<PrintLine>& lines, size_t first) {
  size_t end = first;
  while (end < lines.size() && lines[end].isBand()) ++end;
  for (size_t band = first; band < end; ++band) {
    const std::vector<PrintItem>& columns = lines[band].items;
    for (int row = 0; row < kDotRows; row += 2) {
      std::string text;
      for (const PrintItem& column : columns)
        text += halfBlock((column.value >> row) & 1, (column.value >> (row + 1)) & 1);
      while (text.ends_with(' ')) text.pop_back();
      out += text + "\n";
    }
  }
  return end;
}

// A line of text, the graphics within it as the page's columns they take.
void appendTextLine(std::string& out, const PrintLine& line) {
  const std::vector<PrintItem>& items = line.items;
  for (size_t i = 0; i < items.size();) {
    if (!items[i].graphics) {
      const uint8_t code = items[i++].value;
      out += code < 31 ? kControlCode : listing::calculatorCharacterUtf8(code);
      continue;
    }
    size_t end = i;
    while (end < items.size() && items[end].graphics) ++end;
    for (int c = columnsTaken(static_cast<int>(end - i)); c > 0; --c) out += kInlineGraphics;
    i = end;
  }
  out += "\n";
}

}  // namespace

std::string printoutText(const Printout& printout) {
  std::string out;
  const std::vector<PrintLine>& lines = printout.lines;
  for (size_t i = 0; i < lines.size();) {
    if (lines[i].isBand()) {
      i = appendPicture(out, lines, i);
      continue;
    }
    appendTextLine(out, lines[i++]);
  }
  for (const std::string& problem : printout.problems) out += kOwnLineMark + problem + "\n";
  return out;
}

}  // namespace calculator_print
