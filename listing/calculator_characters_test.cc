// The calculator's character table: ASCII and Latin-1 as glibc's ISO-8859-1 has them, each code
// found again from its character and its mnemonic, and the look-alikes of PC editors.
#include "listing/calculator_characters.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

#include "os/text.h"
#include "tests/support/test_files.h"

namespace {

using listing::calculatorCharacter;
using listing::calculatorCharacterUtf8;
using listing::calculatorCode;

std::string utf8(char32_t c) {
  std::string text;
  os::appendUtf8(text, c);
  return text;
}

// 0 to 127 are ASCII (but the calculator's ellipsis and grey box), 160 to 255 Latin-1: glibc's
// ISO-8859-1 decodes the same byte to the same character.
TEST(CalculatorCharacters, AsciiAndLatin1AsIso88591) {
  for (int code = 0; code <= 255; ++code) {
    if (code >= 128 && code <= 159) continue;
    SCOPED_TRACE(code);
    const std::string expected = code == 31    ? "…"
                                 : code == 127 ? "▒"
                                               : support::decodeByte("ISO-8859-1", char(code));
    EXPECT_EQ(calculatorCharacterUtf8(static_cast<uint8_t>(code)), expected);
    EXPECT_EQ(calculatorCharacter(static_cast<uint8_t>(code)).mark, 0u);
  }
}

// Each code is found again from its own character and from its mnemonic; no two codes share
// either.
TEST(CalculatorCharacters, EveryCodeFromItsCharacterAndItsMnemonic) {
  std::set<std::string> mnemonics;
  for (int code = 0; code <= 255; ++code) {
    SCOPED_TRACE(code);
    const listing::CalculatorCharacter& c = calculatorCharacter(static_cast<uint8_t>(code));
    EXPECT_EQ(c.code, code);
    EXPECT_EQ(calculatorCode(c.character, c.mark), code);
    if (c.mnemonic.empty()) continue;
    EXPECT_TRUE(mnemonics.insert(std::string(c.mnemonic)).second) << c.mnemonic;
    EXPECT_EQ(listing::codeOfMnemonic(c.mnemonic), code);
  }
  // 128 to 159 and the eight signs of Latin-1 that the transfer form writes as mnemonics.
  EXPECT_EQ(mnemonics.size(), 32u + 8u);
}

// The calculator's signs beyond Latin-1, as the calculator's manuals show them.
TEST(CalculatorCharacters, MathematicalAndGreekSigns) {
  const std::string signs = "∡x̄∇√∫Σ▶π∂≤≥≠α→←↓↑γδεηθλρστωΔΠΩ■∞";
  std::string table;
  for (int code = 128; code <= 159; ++code)
    table += calculatorCharacterUtf8(static_cast<uint8_t>(code));
  EXPECT_EQ(table, signs);
}

// Characters that listings written on a PC hold for the calculator's, and some it lacks.
TEST(CalculatorCharacters, LookAlikesAndCharactersTheCalculatorLacks) {
  // Columns: the character, a combining mark after it, the calculator's code (-1: none).
  struct Row {
    char32_t character;
    char32_t mark;
    int code;
  };
  const Row rows[] = {
      {U'≪', 0, 171},      {U'≫', 0, 187},      {U'∆', 0, 155},      {U'∠', 0, 128},
      {U'∑', 0, 133},      {U'∏', 0, 156},      {U'μ', 0, 181},      {U'\u2126', 0, 157},
      {U'►', 0, 134},      {U'█', 0, 158},      {U'∅', 0, 216},      {U'β', 0, 223},
      {U'x', U'\u0305', 129}, {U'x', U'\u0304', 129}, {U'−', 0, '-'}, {U'‘', 0, '\''},
      {U'’', 0, '\''},     {U'“', 0, '"'},      {U'”', 0, '"'},      {U'…', 0, 31},
      {U'▒', 0, 127},      {U'\u007F', 0, 127}, {U'€', 0, -1},       {U'✓', 0, -1},
      {U'\u0304', 0, -1},  {U'y', U'\u0304', -1}, {U'Γ', 0, -1},     {U'Θ', 0, -1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(utf8(row.character) + (row.mark ? utf8(row.mark) : ""));
    EXPECT_EQ(calculatorCode(row.character, row.mark), row.code);
  }
}

TEST(CalculatorCharacters, MnemonicsCompareExactly) {
  EXPECT_EQ(listing::codeOfMnemonic("<<"), 171);
  EXPECT_EQ(listing::codeOfMnemonic("GS"), 133);
  EXPECT_EQ(listing::codeOfMnemonic("Gs"), 152);
  EXPECT_EQ(listing::codeOfMnemonic("gs"), -1);
  EXPECT_EQ(listing::codeOfMnemonic("<"), -1);
  EXPECT_EQ(listing::codeOfMnemonic(""), -1);
  EXPECT_EQ(listing::codeOfMnemonic("<<<"), -1);
}

}  // namespace
