// The stand-ins read back from qaxprint's own bytes for every code, and each cell read by them.
#include "pages/cell_reading.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "listing/calculator_characters.h"
#include "listing/glyph_tables.h"
#include "pages/layout_sink.h"
#include "pages/paper.h"

namespace pages {
namespace {

// A cell's glyphs, each once, in the order they were last printed.
using Glyphs = std::vector<char32_t>;

Glyphs distinctGlyphs(const Cell& cell) {
  Glyphs out;
  for (int i = 0; i < cell.count; ++i) {
    out.erase(std::remove(out.begin(), out.end(), cell.glyphs[i]), out.end());
    out.push_back(cell.glyphs[i]);
  }
  return out;
}

// The inked cells that qaxprint's bytes for `code` leave on a line, in column order: the lookup's
// bytes and the byte it returns, laid out by the page layout from a fresh PC-8.
std::vector<Glyphs> printedCells(uint8_t code) {
  std::vector<Glyphs> cells;
  LayoutSink layout(geometryFor(Paper::A4), [&cells](const Page& page) {
    for (int column = 0; column < page.columns; ++column) {
      const Cell& cell = cellAt(page, 0, column);
      if (cell.count > 0) cells.push_back(distinctGlyphs(cell));
    }
  });
  listing::SymbolSets sets;
  const uint8_t byte = sets.translateCode(layout, code);
  layout.writeByte(byte);
  layout.finish();
  return cells;
}

// A stand-in: one glyph, two glyphs in a cell (`first` the lower code point), or a glyph and the
// glyph of the cell after it.
struct StandIn {
  char32_t first;
  char32_t second;  // the other glyph of the cell, 0 for none
  char32_t next;    // the one glyph of the next cell, 0 for a stand-in of one cell
  auto key() const { return std::tie(first, second, next); }
  bool operator<(const StandIn& other) const { return key() < other.key(); }
};

// What a glyph printed alone in a cell may stand in for.
struct AloneGlyph {
  uint8_t code;  // the code that the glyph stands in for, 0 for none
  uint8_t pair;  // 1: the first cell of a stand-in two cells wide, 2: the second, 0: neither
};

// The stand-ins, for the lookups of every cell.
struct StandIns {
  std::vector<AloneGlyph> alone;                   // by glyph, up to the highest of any stand-in
  std::vector<std::pair<StandIn, uint8_t>> cells;  // two glyphs in a cell, and two cells
};

// Every code's printed cells, and what they stand in for: a look that some code prints as its own
// character (the soft hyphen prints as "-") or that two codes print stands in for none.
std::map<StandIn, int> standInsOfEveryCode() {
  std::map<StandIn, int> found;
  std::set<char32_t> own;
  for (int code = 1; code <= 255; ++code) {
    const listing::CalculatorCharacter& c =
        listing::calculatorCharacter(static_cast<uint8_t>(code));
    if (c.character < 0x20) continue;  // a control, such as the line end, is no character
    const std::vector<Glyphs> cells = printedCells(static_cast<uint8_t>(code));
    if (cells.empty() || cells.size() > 2 || cells[0].size() > 2) continue;
    if (cells.size() == 2 && (cells[0].size() != 1 || cells[1].size() != 1)) continue;
    if (cells.size() == 1 && cells[0].size() == 1 && cells[0][0] == c.character && c.mark == 0) {
      own.insert(c.character);
      continue;
    }
    const Glyphs& first = cells[0];
    StandIn look{first[0], first.size() == 2 ? first[1] : 0, cells.size() == 2 ? cells[1][0] : 0};
    if (look.second != 0 && look.second < look.first) std::swap(look.first, look.second);
    const auto [at, fresh] = found.emplace(look, code);
    if (!fresh) at->second = -1;
  }
  for (auto at = found.begin(); at != found.end();) {
    const StandIn& look = at->first;
    const bool ownGlyph = look.second == 0 && look.next == 0 && own.count(look.first) > 0;
    at = at->second < 0 || ownGlyph ? found.erase(at) : std::next(at);
  }
  return found;
}

StandIns deriveStandIns() {
  StandIns table;
  for (const auto& [look, code] : standInsOfEveryCode()) {
    const char32_t widest = std::max({look.first, look.second, look.next});
    if (table.alone.size() <= widest) table.alone.resize(widest + 1, {0, 0});
    if (look.second == 0 && look.next == 0) {
      table.alone[look.first].code = static_cast<uint8_t>(code);
      continue;
    }
    if (look.next != 0) {
      table.alone[look.first].pair |= 1;
      table.alone[look.next].pair |= 2;
    }
    table.cells.push_back({look, static_cast<uint8_t>(code)});
  }
  return table;
}

const StandIns& standIns() {
  static const StandIns table = deriveStandIns();
  return table;
}

// The code of the stand-in `look`, -1 for none.
int codeOf(const StandIns& table, const StandIn& look) {
  for (const auto& [known, code] : table.cells)
    if (known.first == look.first && known.second == look.second && known.next == look.next)
      return code;
  return -1;
}

// The cell's one glyph when it holds a single one (printed any number of times), else 0.
char32_t onlyGlyph(const Cell& cell) {
  for (int i = 1; i < cell.count; ++i)
    if (cell.glyphs[i] != cell.glyphs[0]) return 0;
  return cell.count > 0 ? cell.glyphs[0] : 0;
}

// Each glyph printed again right over itself, left out.
void dropRepeats(DrawnCell& drawn) {
  uint8_t kept = 0;
  for (uint8_t i = 0; i < drawn.count; ++i)
    if (kept == 0 || drawn.glyphs[i] != drawn.glyphs[kept - 1])
      drawn.glyphs[kept++] = drawn.glyphs[i];
  drawn.count = kept;
  drawn.ownText = kept > 1;
}

}  // namespace

bool mayStandIn(char32_t glyph) {
  const StandIns& table = standIns();
  if (glyph >= table.alone.size()) return false;
  const AloneGlyph alone = table.alone[glyph];
  return alone.code != 0 || alone.pair != 0;
}

CellReading readCell(const Page& page, int line, int column) {
  const Cell& cell = cellAt(page, line, column);
  if (cell.count == 0) return {-1, false, false, 0};
  const StandIns& table = standIns();
  const char32_t last = cell.glyphs[cell.count - 1];
  const char32_t only = cell.count == 1 ? last : onlyGlyph(cell);
  if (only == 0) {
    // The last two different glyphs.
    char32_t before = 0;
    for (int i = cell.count - 1; i >= 0 && before == 0; --i)
      if (cell.glyphs[i] != last) before = cell.glyphs[i];
    return {codeOf(table, {std::min(before, last), std::max(before, last), 0}), false, false, last};
  }
  const AloneGlyph alone = only < table.alone.size() ? table.alone[only] : AloneGlyph{0, 0};
  const uint8_t pair = alone.pair;
  if ((pair & 2) != 0 && column > 0) {
    const char32_t head = onlyGlyph(cellAt(page, line, column - 1));
    if (head != 0 && codeOf(table, {head, 0, only}) >= 0) return {-1, false, true, last};
  }
  if ((pair & 1) != 0 && column + 1 < page.columns) {
    const char32_t next = onlyGlyph(cellAt(page, line, column + 1));
    const int code = next == 0 ? -1 : codeOf(table, {only, 0, next});
    if (code >= 0) return {code, true, false, last};
  }
  return {alone.code == 0 ? -1 : alone.code, false, false, last};
}

DrawnCell drawnCell(const Page& page, int line, int column, Look look) {
  const Cell& cell = cellAt(page, line, column);
  DrawnCell drawn{cell.glyphs, cell.count, cell.count > 1, false};
  if (cell.count == 0 || (cell.count == 1 && !mayStandIn(cell.glyphs[0]))) return drawn;
  // The calculator has no bold: a glyph printed over itself is drawn once.
  if (look == Look::Calculator) dropRepeats(drawn);
  const CellReading reading = readCell(page, line, column);
  drawn.withNext = reading.head;
  if (reading.code < 0 && !reading.tail) return drawn;
  if (look == Look::DeskJet) {
    const listing::CalculatorCharacter* c =
        reading.tail ? nullptr : &listing::calculatorCharacter(static_cast<uint8_t>(reading.code));
    drawn.ownText =
        cell.count > 1 || c == nullptr || c->mark != 0 || c->character != cell.glyphs[0];
    return drawn;
  }
  drawn.count = 0;
  drawn.ownText = false;
  if (reading.tail) return drawn;
  const listing::CalculatorCharacter& c =
      listing::calculatorCharacter(static_cast<uint8_t>(reading.code));
  drawn.glyphs[drawn.count++] = c.character;
  if (c.mark != 0) drawn.glyphs[drawn.count++] = c.mark;
  drawn.ownText = drawn.count > 1;
  return drawn;
}

}  // namespace pages
