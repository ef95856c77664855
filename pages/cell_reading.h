// What a printed cell depicts of the calculator's text, and what the pages draw for it. Where no
// symbol set of the DeskJet has one of the calculator's characters, qaxprint prints a stand-in:
// another glyph (Γ for γ), two glyphs in one cell (⌡ under ⌠ for ∫), or two cells (√ and the bar
// beside it). The stand-ins are not written down here: they are read back from the listing core's
// tables, every code's printer bytes laid out as the printer prints them.
#pragma once

#include <array>
#include <cstdint>

#include "pages/page_layout.h"

namespace pages {

// How the pages are drawn.
enum class Look : uint8_t {
  Calculator,  // each of the calculator's characters as itself, one glyph inside its cell's line
  DeskJet,     // the glyphs the DeskJet prints, stand-ins and all, each at the font's full size
};

// How a cell reads.
struct CellReading {
  int code;       // the calculator's code whose stand-in the cell is (the first cell of one two
                  // cells wide), or -1: then the cell reads as `last`
  bool head;      // the first cell of a stand-in two cells wide: its text takes in the next cell
  bool tail;      // the second cell of a stand-in two cells wide: it has no text of its own
  char32_t last;  // the glyph printed last in the cell, 0 for an empty cell
};

// The cell at `line`, `column`: a stand-in is matched in either printing order, a glyph printed
// over itself (bold) counts once, and of more than two glyphs the last two count.
CellReading readCell(const Page& page, int line, int column);

// What a cell is drawn as: glyphs printed one over another in the cell.
struct DrawnCell {
  std::array<char32_t, kGlyphsPerCell> glyphs;  // in print order
  uint8_t count;                                // 0 draws nothing
  bool ownText;   // the cell's text is other than the one glyph drawn: a PDF marks it with its text
  bool withNext;  // its text takes in the next cell's glyphs: a PDF marks both with it
};

// False for a glyph that printed alone in a cell is drawn as printed in either look, as most are:
// drawnCell gives it back as it is. For the drawers' quick path.
bool mayStandIn(char32_t glyph);

// In the calculator's look a stand-in is drawn as the calculator's character (x̄ as x and its
// combining macron) and the second cell of one two cells wide as a blank; the DeskJet's look
// draws every cell as printed.
DrawnCell drawnCell(const Page& page, int line, int column, Look look);

}  // namespace pages
