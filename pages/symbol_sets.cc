// The glyphs of PC-8, PC-850 and Roman-8 as the DeskJet 500C prints them.
#include "pages/symbol_sets.h"

#include <iconv.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string>

#include "os/fatal.h"

namespace pages {
namespace {

// glibc's iconv knows the printable ranges of all three sets (IBM437 is PC-8's layout), but maps
// the control range of the PC sets to C0 controls, not to the glyphs the printer draws there.
// Those 33 glyphs are the same in PC-8 and PC-850.
// Columns: byte, glyph printed in PC-8 and PC-850.
struct ControlGlyph {
  uint8_t byte;
  char32_t glyph;
};
constexpr ControlGlyph kPcControlGlyphs[] = {
    {0x00, U' '},       // blank
    {0x01, U'\u263A'},  // ☺
    {0x02, U'\u263B'},  // ☻
    {0x03, U'\u2665'},  // ♥
    {0x04, U'\u2666'},  // ♦
    {0x05, U'\u2663'},  // ♣
    {0x06, U'\u2660'},  // ♠
    {0x07, U'\u2022'},  // •
    {0x08, U'\u25D8'},  // ◘
    {0x09, U'\u25CB'},  // ○
    {0x0A, U'\u25D9'},  // ◙
    {0x0B, U'\u2642'},  // ♂
    {0x0C, U'\u2640'},  // ♀
    {0x0D, U'\u266A'},  // ♪
    {0x0E, U'\u266B'},  // ♫
    {0x0F, U'\u263C'},  // ☼
    {0x10, U'\u25BA'},  // ►
    {0x11, U'\u25C4'},  // ◄
    {0x12, U'\u2195'},  // ↕
    {0x13, U'\u203C'},  // ‼
    {0x14, U'\u00B6'},  // ¶
    {0x15, U'\u00A7'},  // §
    {0x16, U'\u25AC'},  // ▬
    {0x17, U'\u21A8'},  // ↨
    {0x18, U'\u2191'},  // ↑
    {0x19, U'\u2193'},  // ↓
    {0x1A, U'\u2192'},  // →
    {0x1B, U'\u2190'},  // ←
    {0x1C, U'\u221F'},  // ∟
    {0x1D, U'\u2194'},  // ↔
    {0x1E, U'\u25B2'},  // ▲
    {0x1F, U'\u25BC'},  // ▼
    {0x7F, U'\u2302'},  // ⌂
};
static_assert(std::size(kPcControlGlyphs) == 33);

// Where iconv's character does not show the printer's glyph: the no-break space (0xFF of the PC
// sets) and the soft hyphen (PC-850 0xF0) are invisible or mere hints off paper, and Roman-8's
// grave accent (0xA9) comes as a modifier letter that few monospace fonts have (DejaVu Sans Mono
// has not), where the plain accent looks the same.
// Columns: character from iconv, character shown.
struct Substitute {
  char32_t fromIconv;
  char32_t shown;
};
constexpr Substitute kSubstitutes[] = {
    {U'\u00A0', U' '},  // no-break space: a blank on paper
    {U'\u00AD', U'-'},  // soft hyphen
    {U'\u02CB', U'`'},  // modifier letter grave accent
};
static_assert(std::size(kSubstitutes) == 3);

// Columns: symbol set, iconv name of its byte layout.
struct SetEncoding {
  SymbolSet set;
  const char* iconvName;
};
constexpr SetEncoding kSetEncodings[] = {
    {SymbolSet::Pc8, "IBM437"},
    {SymbolSet::Pc850, "IBM850"},
    {SymbolSet::Roman8, "HP-ROMAN8"},
};
static_assert(std::size(kSetEncodings) == 3);

struct GlyphTableState {
  bool built = false;                                   // the tables below are filled in
  std::array<std::array<char32_t, 256>, 3> glyphs{};    // per set (by enum value), per byte
};
GlyphTableState glyphTables;

char32_t decodeByte(iconv_t cd, uint8_t byte) {
  char in[1] = {static_cast<char>(byte)};
  unsigned char out[8];
  char* inPtr = in;
  char* outPtr = reinterpret_cast<char*>(out);
  size_t inLeft = 1;
  size_t outLeft = sizeof out;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  // A byte the set leaves undefined is a blank position on paper.
  if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1) ||
      sizeof out - outLeft != 4)
    return U' ';
  return static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24);
}

void buildTables() {
  for (const SetEncoding& encoding : kSetEncodings) {
    iconv_t cd = iconv_open("UTF-32LE", encoding.iconvName);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
      const int err = errno;
      os::fatalError(1, std::string("the C library cannot convert ") + encoding.iconvName + " (" +
                            std::strerror(err) + ")");
    }
    auto& table = glyphTables.glyphs[static_cast<size_t>(encoding.set)];
    for (int byte = 0; byte < 256; ++byte) {
      char32_t c = decodeByte(cd, static_cast<uint8_t>(byte));
      // C0 and C1 controls print nothing in Roman-8; the PC sets get their glyphs below.
      if (c < 0x20 || (c >= 0x7F && c < 0xA0)) c = 0;
      for (const Substitute& row : kSubstitutes)
        if (c == row.fromIconv) c = row.shown;
      table[static_cast<size_t>(byte)] = c;
    }
    if (iconv_close(cd) != 0) {
      const int err = errno;
      os::fatalError(1, std::string("iconv_close: ") + std::strerror(err));
    }
    if (encoding.set != SymbolSet::Roman8)
      for (const ControlGlyph& row : kPcControlGlyphs) table[row.byte] = row.glyph;
  }
  glyphTables.built = true;
}

}  // namespace

char32_t glyphOf(SymbolSet set, uint8_t byte) {
  if (!glyphTables.built) buildTables();
  return glyphTables.glyphs[static_cast<size_t>(set)][byte];
}

}  // namespace pages
