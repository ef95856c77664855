// The printer's symbol-set state and the two escape lookups. PC-8 (10U) is the printer's resting
// symbol set; some glyphs come from PC-850 (12U) or Roman-8 (8U) for a single character, others
// are built by printing one glyph over another. Everything goes out through the sink handed in.
#pragma once

#include <cstdint>
#include <string_view>

#include "listing/byte_sink.h"

namespace listing {

// The printer's symbol set as the select operations leave it, and the lookups that change it. A
// job owns one; a new one starts in PC-8, as the printer does.
class SymbolSets {
 public:
  // True when the symbol set last selected through the three select operations is PC-8.
  bool pc8Active() const { return pc8Active_; }

  // ESC ( 1 0 U, one write; pc8Active becomes true. Sent whatever pc8Active says.
  void selectPc8(ByteSink& out);
  // ESC ( 1 2 U, one write; pc8Active becomes false.
  void selectPc850(ByteSink& out);
  // ESC ( 8 U, one write; pc8Active becomes false.
  void selectRoman8(ByteSink& out);

  // The printer byte for the calculator's character of a numeric escape's value. Sends what the
  // glyph needs first (a symbol-set selection, the glyph under it, or for 10 the first part of the
  // carriage-return glyph) before it returns; does not send the result. Any value but 10 and 128
  // to 255 comes back as its low eight bits, with nothing sent.
  uint8_t translateCode(ByteSink& out, int16_t value);

  // The printer byte for a two-character mnemonic, compared exactly: the character of its code,
  // as translateCode gives it. 0, with nothing sent, for a mnemonic that is not known.
  uint8_t translateMnemonic(ByteSink& out, std::string_view two);

 private:
  bool pc8Active_ = true;  // PC-8 is the symbol set last selected through the select operations
};

// The byte, then BS, as two writes: the next byte sent prints over this one.
void overstrike(ByteSink& out, uint8_t byte);

}  // namespace listing
