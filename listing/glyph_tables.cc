// The glyph lookups: each calculator character as the printer's bytes.
#include "listing/glyph_tables.h"

#include <array>
#include <iterator>

#include "listing/calculator_characters.h"

namespace listing {

namespace {

// One step a glyph takes before its byte is printed.
enum class Step : uint8_t { None, Overstrike, Plain, Pc850, Roman8 };

struct Action {
  Step step;
  uint8_t byte;  // the byte of Overstrike and Plain
};

constexpr Action none{Step::None, 0};
constexpr Action pc850{Step::Pc850, 0};
constexpr Action roman8{Step::Roman8, 0};
constexpr Action over(uint8_t byte) { return {Step::Overstrike, byte}; }
constexpr Action plain(uint8_t byte) { return {Step::Plain, byte}; }

struct GlyphRow {
  uint8_t code;                  // the calculator's code
  std::array<Action, 2> before;  // the steps, in order
  uint8_t byte;                  // the byte the caller prints, in the set the steps leave
};

// The calculator's codes 128 to 255 on the DeskJet: each in the symbol set that has it, PC-8
// (10U, in force when a lookup starts, so it needs no selection), PC-850 (12U) or Roman-8 (8U),
// and where none has it, a stand-in that no other code prints: two glyphs, one printed over the
// other ("X under Y": X first, then Y in the same place), or the nearest glyph the printer has.
// No two codes print alike, and none as another of the calculator's characters.
// Columns: code, the steps before the byte, the byte printed.
constexpr GlyphRow kGlyphs[] = {
    {128, {over(0x29), none}, 0x3C},        // ∡: ")" under "<"
    {129, {roman8, over(0xB0)}, 0x78},      // x̄: Roman-8's ¯ under "x"
    {130, {pc850, over(0xEE)}, 0x76},       // ∇: PC-850's ¯ under "v"
    {131, {plain(0xFB), roman8}, 0xB0},     // √: PC-8's √ with Roman-8's ¯ beside it
    {132, {over(0xF5), none}, 0xF4},        // ∫: ⌡ under ⌠
    {133, {none, none}, 0xE4},              // Σ
    {134, {none, none}, 0x10},              // ▶ (PC-8's ►)
    {135, {none, none}, 0xE3},              // π
    {136, {over(0xEB), none}, 0x27},        // ∂: δ under "'" (ð and δ are the calculator's own)
    {137, {none, none}, 0xF3},              // ≤
    {138, {none, none}, 0xF2},              // ≥
    {139, {over(0x2F), none}, 0xCD},        // ≠: "/" under ═
    {140, {none, none}, 0xE0},              // α
    {141, {none, none}, 0x1A},              // →
    {142, {over(0x3C), none}, 0xC4},        // ←: "<" under ─
    {143, {none, none}, 0x19},              // ↓
    {144, {none, none}, 0x18},              // ↑
    {145, {none, none}, 0xE2},              // γ: PC-8's Γ (the calculator has no capital gamma)
    {146, {none, none}, 0xEB},              // δ
    {147, {none, none}, 0xEE},              // ε
    {148, {pc850, over(0xF7)}, 0x6E},       // η: PC-850's ¸ under "n"
    {149, {none, none}, 0xE9},              // θ: PC-8's Θ
    {150, {over(0x2C), none}, 0x5C},        // λ: "," under "\"
    {151, {over('p'), none}, 'o'},          // ρ: "p" under "o"
    {152, {none, none}, 0xE5},              // σ
    {153, {none, none}, 0xE7},              // τ
    {154, {over('w'), none}, 'u'},          // ω: "w" under "u"
    {155, {over(0x2D), none}, 0x5E},        // Δ: "-" under "^"
    {156, {over(0xBA), roman8}, 0xB0},      // Π: PC-8's ║ under Roman-8's ¯
    {157, {none, none}, 0xEA},              // Ω
    {158, {none, none}, 0xDB},              // ■: PC-8's █
    {159, {none, none}, 0xEC},              // ∞
    {160, {none, none}, 0x20},              // no-break space: a blank
    {161, {none, none}, 0xAD},              // ¡
    {162, {roman8, none}, 0xBF},            // ¢
    {163, {none, none}, 0x9C},              // £
    {164, {pc850, none}, 0xCF},             // ¤
    {165, {none, none}, 0x9D},              // ¥
    {166, {pc850, none}, 0xDD},             // ¦
    {167, {none, none}, 0x15},              // §
    {168, {pc850, none}, 0xF9},             // ¨
    {169, {pc850, none}, 0xB8},             // ©
    {170, {none, none}, 0xA6},              // ª
    {171, {none, none}, 0xAE},              // «
    {172, {none, none}, 0xAA},              // ¬
    {173, {pc850, none}, 0xF0},             // soft hyphen
    {174, {pc850, none}, 0xA9},             // ®
    {175, {roman8, none}, 0xB0},            // ¯
    {176, {none, none}, 0xF8},              // °
    {177, {none, none}, 0xF1},              // ±
    {178, {none, none}, 0xFD},              // ²
    {179, {pc850, none}, 0xFC},             // ³
    {180, {pc850, none}, 0xEF},             // ´
    {181, {none, none}, 0xE6},              // µ
    {182, {none, none}, 0x14},              // ¶
    {183, {none, none}, 0xF9},              // · (PC-8's ∙)
    {184, {pc850, none}, 0xF7},             // ¸
    {185, {pc850, none}, 0xFB},             // ¹
    {186, {none, none}, 0xA7},              // º
    {187, {none, none}, 0xAF},              // »
    {188, {none, none}, 0xAC},              // ¼
    {189, {none, none}, 0xAB},              // ½
    {190, {pc850, none}, 0xF3},             // ¾
    {191, {none, none}, 0xA8},              // ¿
    {192, {pc850, none}, 0xB7},             // À
    {193, {pc850, none}, 0xB5},             // Á
    {194, {pc850, none}, 0xB6},             // Â
    {195, {pc850, none}, 0xC7},             // Ã
    {196, {none, none}, 0x8E},              // Ä
    {197, {none, none}, 0x8F},              // Å
    {198, {none, none}, 0x92},              // Æ
    {199, {none, none}, 0x80},              // Ç
    {200, {pc850, none}, 0xD4},             // È
    {201, {pc850, none}, 0x90},             // É
    {202, {pc850, none}, 0xD2},             // Ê
    {203, {pc850, none}, 0xD3},             // Ë
    {204, {pc850, none}, 0xDE},             // Ì
    {205, {pc850, none}, 0xD6},             // Í
    {206, {pc850, none}, 0xD7},             // Î
    {207, {pc850, none}, 0xD8},             // Ï
    {208, {pc850, none}, 0xD1},             // Ð
    {209, {none, none}, 0xA5},              // Ñ
    {210, {pc850, none}, 0xE3},             // Ò
    {211, {pc850, none}, 0xE0},             // Ó
    {212, {pc850, none}, 0xE2},             // Ô
    {213, {pc850, none}, 0xE5},             // Õ
    {214, {none, none}, 0x99},              // Ö
    {215, {pc850, none}, 0x9E},             // ×
    {216, {pc850, none}, 0x9D},             // Ø
    {217, {pc850, none}, 0xEB},             // Ù
    {218, {pc850, none}, 0xE9},             // Ú
    {219, {pc850, none}, 0xEA},             // Û
    {220, {none, none}, 0x9A},              // Ü
    {221, {pc850, none}, 0xED},             // Ý
    {222, {pc850, none}, 0xE8},             // Þ
    {223, {none, none}, 0xE1},              // ß
    {224, {none, none}, 0x85},              // à
    {225, {none, none}, 0xA0},              // á
    {226, {none, none}, 0x83},              // â
    {227, {pc850, none}, 0xC6},             // ã
    {228, {none, none}, 0x84},              // ä
    {229, {none, none}, 0x86},              // å
    {230, {none, none}, 0x91},              // æ
    {231, {none, none}, 0x87},              // ç
    {232, {none, none}, 0x8A},              // è
    {233, {none, none}, 0x82},              // é
    {234, {none, none}, 0x88},              // ê
    {235, {none, none}, 0x89},              // ë
    {236, {none, none}, 0x8D},              // ì
    {237, {none, none}, 0xA1},              // í
    {238, {none, none}, 0x8C},              // î
    {239, {none, none}, 0x8B},              // ï
    {240, {pc850, none}, 0xD0},             // ð
    {241, {none, none}, 0xA4},              // ñ
    {242, {none, none}, 0x95},              // ò
    {243, {none, none}, 0xA2},              // ó
    {244, {none, none}, 0x93},              // ô
    {245, {pc850, none}, 0xE4},             // õ
    {246, {none, none}, 0x94},              // ö
    {247, {none, none}, 0xF6},              // ÷
    {248, {pc850, none}, 0x9B},             // ø
    {249, {none, none}, 0x97},              // ù
    {250, {none, none}, 0xA3},              // ú
    {251, {none, none}, 0x96},              // û
    {252, {none, none}, 0x81},              // ü
    {253, {pc850, none}, 0xEC},             // ý
    {254, {pc850, none}, 0xE7},             // þ
    {255, {none, none}, 0x98},              // ÿ
};
static_assert(std::size(kGlyphs) == 128);

constexpr bool inCodeOrder() {
  for (size_t i = 0; i < std::size(kGlyphs); ++i)
    if (kGlyphs[i].code != 128 + i) return false;
  return true;
}
static_assert(inCodeOrder());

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
  // The calculator's line end, as its escape: "<" under ─, then ┘, the carriage-return glyph.
  if (value == 10) {
    overstrike(out, 0x3C);
    out.writeByte(0xC4);
    return 0xD9;
  }
  if (value < 128 || value > 255) return static_cast<uint8_t>(value & 0xFF);
  const GlyphRow& row = kGlyphs[value - 128];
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

uint8_t SymbolSets::translateMnemonic(ByteSink& out, std::string_view two) {
  const int code = codeOfMnemonic(two);
  return code < 0 ? 0 : translateCode(out, static_cast<int16_t>(code));
}

}  // namespace listing
