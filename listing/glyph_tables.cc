// The glyph lookups: each calculator character as the printer's bytes, from the escape tables.
#include "listing/glyph_tables.h"

#include <array>

namespace listing {

namespace {

// The symbol set a glyph is taken from; Pc8 needs no selection, since it is in force whenever a
// lookup starts. ReturnGlyph is the carriage-return glyph: "<" under ─, then ┘.
enum class Lead : uint8_t { Pc8, Pc850, Roman8, ReturnGlyph };

struct CodeRow {
  int16_t code;
  uint8_t byte;
  Lead lead;
};

// Numeric escapes with a glyph of their own: code, printer byte, what comes before the byte.
constexpr CodeRow codeTable[] = {
    {10, 0xD9, Lead::ReturnGlyph},
    {160, 0x20, Lead::Pc8},
    {161, 0xAD, Lead::Pc8},
    {162, 0xBF, Lead::Roman8},
    {163, 0x9C, Lead::Pc8},
    {164, 0xCF, Lead::Pc850},
    {165, 0x9D, Lead::Pc8},
    {166, 0xDD, Lead::Pc850},
    {167, 0x15, Lead::Pc8},
    {168, 0xF9, Lead::Pc850},
    {169, 0xB8, Lead::Pc850},
    {170, 0xA6, Lead::Pc8},
    {172, 0xAA, Lead::Pc8},
    {173, 0xF0, Lead::Pc850},
    {174, 0xA9, Lead::Pc850},
    {175, 0xB0, Lead::Roman8},
    {177, 0xF1, Lead::Pc8},
    {178, 0xFD, Lead::Pc8},
    {179, 0xFC, Lead::Pc850},
    {180, 0xEF, Lead::Pc850},
    {182, 0x14, Lead::Pc8},
    {183, 0xF9, Lead::Pc8},
    {184, 0xF7, Lead::Pc850},
    {185, 0xFB, Lead::Pc850},
    {186, 0xA7, Lead::Pc8},
    {188, 0xAC, Lead::Pc8},
    {189, 0xAB, Lead::Pc8},
    {190, 0xF3, Lead::Pc850},
    {191, 0xA8, Lead::Pc8},
    {192, 0xB7, Lead::Pc850},
    {193, 0xB5, Lead::Pc850},
    {194, 0xB6, Lead::Pc850},
    {195, 0xC7, Lead::Pc850},
    {196, 0x8E, Lead::Pc8},
    {197, 0x8F, Lead::Pc8},
    {198, 0x92, Lead::Pc8},
    {199, 0x80, Lead::Pc8},
    {200, 0xD4, Lead::Pc850},
    {201, 0x90, Lead::Pc850},
    {202, 0xD2, Lead::Pc850},
    {203, 0xD3, Lead::Pc850},
    {204, 0xDE, Lead::Pc850},
    {205, 0xD6, Lead::Pc850},
    {206, 0x8C, Lead::Pc8},
    {207, 0x8B, Lead::Pc8},
    {208, 0xD1, Lead::Pc850},
    {209, 0xA5, Lead::Pc8},
    {210, 0xE3, Lead::Pc850},
    {211, 0xE0, Lead::Pc850},
    {212, 0x93, Lead::Pc8},
    {213, 0xE5, Lead::Pc850},
    {214, 0x99, Lead::Pc8},
    {217, 0xEB, Lead::Pc850},
    {218, 0xE9, Lead::Pc850},
    {219, 0xEA, Lead::Pc850},
    {220, 0x9A, Lead::Pc8},
    {221, 0xED, Lead::Pc850},
    {222, 0xE8, Lead::Pc850},
    {224, 0x85, Lead::Pc8},
    {225, 0xA0, Lead::Pc8},
    {226, 0x83, Lead::Pc8},
    {227, 0xC6, Lead::Pc850},
    {228, 0x84, Lead::Pc8},
    {229, 0x86, Lead::Pc8},
    {230, 0x91, Lead::Pc8},
    {231, 0x87, Lead::Pc8},
    {232, 0x8A, Lead::Pc8},
    {233, 0x82, Lead::Pc8},
    {234, 0x88, Lead::Pc8},
    {235, 0x89, Lead::Pc8},
    {236, 0x8D, Lead::Pc8},
    {237, 0xA1, Lead::Pc8},
    {238, 0x8C, Lead::Pc8},
    {239, 0x8B, Lead::Pc8},
    {240, 0xD0, Lead::Pc850},
    {241, 0xA4, Lead::Pc8},
    {242, 0x95, Lead::Pc8},
    {243, 0xA2, Lead::Pc8},
    {244, 0x93, Lead::Pc8},
    {245, 0xE4, Lead::Pc850},
    {246, 0x94, Lead::Pc8},
    {248, 0x9B, Lead::Pc850},
    {249, 0x97, Lead::Pc8},
    {250, 0xA3, Lead::Pc8},
    {251, 0x96, Lead::Pc8},
    {252, 0x81, Lead::Pc8},
    {253, 0xEC, Lead::Pc850},
    {254, 0xE7, Lead::Pc850},
    {255, 0xA2, Lead::Pc8},
};
static_assert(std::size(codeTable) == 89);

// One step a mnemonic takes before its byte is printed.
enum class Step : uint8_t { None, Overstrike, Plain, Pc850, Roman8 };

struct Action {
  Step step;
  uint8_t byte;  // the byte of Overstrike and Plain
};

struct MnemonicRow {
  char first;
  char second;
  std::array<Action, 2> before;
  uint8_t byte;
  uint8_t calculatorCode;  // the character's code in the calculator's own character set
};

constexpr Action none{Step::None, 0};
constexpr Action pc850{Step::Pc850, 0};
constexpr Action roman8{Step::Roman8, 0};
constexpr Action over(uint8_t byte) { return {Step::Overstrike, byte}; }
constexpr Action plain(uint8_t byte) { return {Step::Plain, byte}; }

// Mnemonic escapes: the two characters, the steps in order, the byte the caller prints, and the
// calculator character the calculator writes as this mnemonic. No symbol set of the printer has
// γ, ρ or ω: γ prints as PC-8's Γ (the calculator has no capital gamma), ρ as "p" under "o" and ω
// as "w" under "u", rounded as the Greek letters are.
constexpr MnemonicRow mnemonicTable[] = {
    {'<', ')', {over(0x29), none}, 0x3C, 128},
    {'x', '-', {roman8, over(0xB0)}, 0x78, 129},
    {'.', 'V', {pc850, over(0xEE)}, 0x76, 130},
    {'v', '/', {plain(0xFB), roman8}, 0xB0, 131},
    {'.', 'S', {over(0xF5), none}, 0xF4, 132},
    {'G', 'S', {none, none}, 0xE4, 133},
    {'|', '>', {none, none}, 0x10, 134},
    {'p', 'i', {none, none}, 0xE3, 135},
    {'.', 'd', {pc850, none}, 0xD0, 136},
    {'<', '=', {none, none}, 0xF3, 137},
    {'>', '=', {none, none}, 0xF2, 138},
    {'=', '/', {over(0x2F), none}, 0xCD, 139},
    {'G', 'a', {none, none}, 0xE0, 140},
    {'-', '>', {none, none}, 0x1A, 141},
    {'<', '-', {over(0x3C), none}, 0xC4, 142},
    {'|', 'v', {none, none}, 0x19, 143},
    {'|', '^', {none, none}, 0x18, 144},
    {'G', 'g', {none, none}, 0xE2, 145},
    {'G', 'd', {none, none}, 0xEB, 146},
    {'G', 'e', {none, none}, 0xEE, 147},
    {'G', 'n', {pc850, over(0xF7)}, 0x6E, 148},
    {'G', 'h', {none, none}, 0xE9, 149},
    {'G', 'l', {over(0x2C), none}, 0x5C, 150},
    {'G', 'r', {over('p'), none}, 'o', 151},
    {'G', 's', {none, none}, 0xE5, 152},
    {'G', 't', {none, none}, 0xE7, 153},
    {'G', 'w', {over('w'), none}, 'u', 154},
    {'G', 'D', {over(0x2D), none}, 0x5E, 155},
    {'P', 'I', {over(0xBA), roman8}, 0xB0, 156},
    {'G', 'W', {none, none}, 0xEA, 157},
    {'[', ']', {none, none}, 0xDB, 158},
    {'o', 'o', {none, none}, 0xEC, 159},
    {'<', '<', {none, none}, 0xAE, 171},
    {'>', '>', {none, none}, 0xAF, 187},
    {'^', 'o', {none, none}, 0xF8, 176},
    {'G', 'm', {none, none}, 0xE6, 181},
    {'.', 'x', {pc850, none}, 0x9E, 215},
    {'O', '/', {none, none}, 0x9D, 216},
    {':', '-', {none, none}, 0xF6, 247},
    {'G', 'b', {none, none}, 0xE1, 223},
};
static_assert(std::size(mnemonicTable) == 40);

}  // namespace

void SymbolSets::selectPc8(ByteSink& out) {
  out.write("\x1b(10U");
  pc8Active_ = true;
}

void SymbolSets::selectPc850(ByteSink& out) {
  out.write("\x1b(12U");
  pc8Active_ = false;
}

void SymbolSets::selectRoman8(ByteSink& out) {
  out.write("\x1b(8U");
  pc8Active_ = false;
}

void overstrike(ByteSink& out, uint8_t byte) {
  out.writeByte(byte);
  out.writeByte(0x08);
}

uint8_t SymbolSets::translateCode(ByteSink& out, int16_t value) {
  for (const CodeRow& row : codeTable) {
    if (row.code != value) continue;
    switch (row.lead) {
      case Lead::Pc8: break;
      case Lead::Pc850: selectPc850(out); break;
      case Lead::Roman8: selectRoman8(out); break;
      case Lead::ReturnGlyph:
        overstrike(out, 0x3C);
        out.writeByte(0xC4);
        break;
    }
    return row.byte;
  }
  return static_cast<uint8_t>(value & 0xFF);
}

uint8_t SymbolSets::translateMnemonic(ByteSink& out, std::string_view two) {
  if (two.size() != 2) return 0;
  for (const MnemonicRow& row : mnemonicTable) {
    if (row.first != two[0] || row.second != two[1]) continue;
    for (Action action : row.before) {
      switch (action.step) {
        case Step::None: break;
        case Step::Overstrike: overstrike(out, action.byte); break;
        case Step::Plain: out.writeByte(action.byte); break;
        case Step::Pc850: selectPc850(out); break;
        case Step::Roman8: selectRoman8(out); break;
      }
    }
    return row.byte;
  }
  return 0;
}

std::string mnemonicOfCode(int16_t code) {
  for (const MnemonicRow& row : mnemonicTable)
    if (row.calculatorCode == code) return {row.first, row.second};
  return {};
}

}  // namespace listing
