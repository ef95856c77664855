// The three PCL symbol sets that a listing switches between, and the glyph the DeskJet 500C prints
// for each byte in each of them.
#pragma once

#include <cstdint>

namespace pages {

enum class SymbolSet : uint8_t {
  Pc8,     // PCL 10U, the printer's resting set
  Pc850,   // PCL 12U
  Roman8,  // PCL 8U
};

// What a byte prints in `set` when it reaches the page as a character: a Unicode code point,
// U+0020 for a blank (an unused position of a printable range still moves the cursor), or 0 when
// the byte prints nothing and does not move (the control ranges 0x00-0x1F and 0x7F-0x9F of
// Roman-8). PC-8 and PC-850 print a glyph for every byte, their control range included; which of
// those bytes the printer obeys as controls instead is the parser's business.
char32_t glyphOf(SymbolSet set, uint8_t byte);

}  // namespace pages
