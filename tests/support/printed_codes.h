// For the pages' tests: qaxprint's printer bytes for each code of the calculator's set, as it
// prints the code's numeric escape, and what the pages show for it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "listing/calculator_characters.h"
#include "listing/translate.h"
#include "tests/support/memory_sink.h"
#include "tests/support/memory_source.h"

namespace support {

// The bytes qaxprint prints for a listing of `code`'s numeric escape ("\169"), its head kept: the
// PC-8 selection, the code's glyph or stand-in, and the return to PC-8.
inline std::string printedCode(uint8_t code) {
  char escape[5];
  std::snprintf(escape, sizeof escape, "\\%03d", code);
  MemorySource file(escape);
  MemorySink sink;
  listing::Translator().translate(sink, {file, {}}, true);
  return sink.take();
}

// True for a code that prints one of the calculator's characters: all but the controls (0 to
// 30), which go to the printer as the byte they are.
inline bool printsACharacter(uint8_t code) {
  return listing::calculatorCharacter(code).character >= 0x20;
}

// The calculator's character of `code` as the pages show it: the no-break space is a blank, and
// the soft hyphen, which PC-850 prints as a hyphen, the hyphen of code 45.
inline std::string shownCharacter(uint8_t code) {
  if (code == 160) return " ";
  if (code == 173) return "-";
  return listing::calculatorCharacterUtf8(code);
}

}  // namespace support
