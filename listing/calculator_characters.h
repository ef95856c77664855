// The calculator's character set: each code's character in Unicode, the mnemonic the calculator
// writes for it in its ASCII transfer form, and the characters PC editors write for some of them.
// What reads or shows the calculator's text (a UTF-8 listing, the pages, a display program's box)
// takes it from here.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace listing {

// One code of the calculator's set.
struct CalculatorCharacter {
  uint8_t code;               // 0 to 255
  char32_t character;         // the character in Unicode
  char32_t mark;              // a combining mark that follows it (x̄ is an x and U+0304), or 0
  std::string_view mnemonic;  // what the transfer form writes after "\" for it ("<<" for «),
                              // or empty where it writes the character or its numeric escape
};

// The calculator's character of `code`.
const CalculatorCharacter& calculatorCharacter(uint8_t code);

// The character of `code` as UTF-8: one character, two for x̄.
std::string calculatorCharacterUtf8(uint8_t code);

// The calculator's code of a Unicode character, followed by the combining mark `mark` (0 for
// none): its own character, or one that PC editors and Unicode renderings of HP's manuals write
// for it (≪ for «, ∆ for Δ, ∠ for ∡). Below 128 a code point is the calculator's code of the same
// number. -1 when the calculator has no such character.
int calculatorCode(char32_t character, char32_t mark = 0);

// True when some code is `character` followed by a combining mark (x for x̄): only then need a
// reader look at the character after it.
bool takesMark(char32_t character);

// The code whose mnemonic is `two`, compared exactly (letter case counts); -1 for none.
int codeOfMnemonic(std::string_view two);

}  // namespace listing
