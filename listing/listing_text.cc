// The kind of text a listing holds, told from its bytes before the job starts.
#include "listing/listing_text.h"

#include <iterator>

#include "listing/listing_file.h"

namespace listing {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The calculator's characters 128 to 159 in Unicode, in code order; 0 for x̄ (129), which
// Unicode writes as two characters.
constexpr char32_t kMathCharacters[] = {
    U'\u2221',  // 128 ∡
    0,          // 129 x̄
    U'\u2207',  // 130 ∇
    U'\u221A',  // 131 √
    U'\u222B',  // 132 ∫
    U'\u03A3',  // 133 Σ
    U'\u25B6',  // 134 ▶
    U'\u03C0',  // 135 π
    U'\u2202',  // 136 ∂
    U'\u2264',  // 137 ≤
    U'\u2265',  // 138 ≥
    U'\u2260',  // 139 ≠
    U'\u03B1',  // 140 α
    U'\u2192',  // 141 →
    U'\u2190',  // 142 ←
    U'\u2193',  // 143 ↓
    U'\u2191',  // 144 ↑
    U'\u03B3',  // 145 γ
    U'\u03B4',  // 146 δ
    U'\u03B5',  // 147 ε
    U'\u03B7',  // 148 η
    U'\u03B8',  // 149 θ
    U'\u03BB',  // 150 λ
    U'\u03C1',  // 151 ρ
    U'\u03C3',  // 152 σ
    U'\u03C4',  // 153 τ
    U'\u03C9',  // 154 ω
    U'\u0394',  // 155 Δ
    U'\u03A0',  // 156 Π
    U'\u03A9',  // 157 Ω
    U'\u25A0',  // 158 ■
    U'\u221E',  // 159 ∞
};
static_assert(std::size(kMathCharacters) == 32);

// Characters that PC editors write for some of the calculator's signs.
// Columns: the Unicode character, the calculator's code.
struct OtherForm {
  char32_t character;
  int code;
};
constexpr OtherForm kOtherForms[] = {
    {U'\u2211', 133},  // ∑, the summation sign, is the calculator's Σ
    {U'\u03BC', 181},  // μ, the Greek letter, is the calculator's micro sign µ
    {U'\u2126', 157},  // Ω, the ohm sign, is the calculator's Ω
};
static_assert(std::size(kOtherForms) == 3);

// The translation mode of a "%%HP:" header's "T(n)", or -1 when the line has none.
int translationMode(std::string_view line) {
  const size_t at = line.find("T(");
  if (at == std::string_view::npos || at + 3 >= line.size() || line[at + 3] != ')') return -1;
  const char mode = line[at + 2];
  return mode >= '0' && mode <= '9' ? mode - '0' : -1;
}

}  // namespace

ListingForm formOfListing(std::string_view head, const Utf8Count& utf8, bool carriageReturnLines) {
  if (head.starts_with("HPHP48-") || head.starts_with("HPHP49-")) return {TextForm::BinaryObject};
  if (head.starts_with(kByteOrderMark)) head.remove_prefix(kByteOrderMark.size());
  if (head.starts_with("%%HP:")) {
    const std::string_view line = head.substr(0, head.find_first_of("\r\n"));
    const int mode = translationMode(line);
    if (mode >= 0 && mode <= 2) return {TextForm::Calculator, carriageReturnLines};
  }
  if (utf8.strays < utf8.characters) return {TextForm::Utf8, carriageReturnLines};
  return {TextForm::Calculator, carriageReturnLines};
}

int calculatorCode(char32_t character) {
  if (character >= 160 && character <= 255) return static_cast<int>(character);
  for (const OtherForm& row : kOtherForms)
    if (row.character == character) return row.code;
  for (size_t i = 0; i < std::size(kMathCharacters); ++i)
    if (kMathCharacters[i] != 0 && kMathCharacters[i] == character)
      return 128 + static_cast<int>(i);
  return -1;
}

Utf8Sequence utf8SequenceAhead(ListingReader& reader) {
  const int lead = reader.peekChar(0);
  if (lead < 0xC0) return {};
  const int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  char32_t character = static_cast<char32_t>(lead & (0x7F >> length));
  for (int i = 1; i < length; ++i) {
    const int next = reader.peekChar(static_cast<size_t>(i));
    if (next < 0 || (next & 0xC0) != 0x80) return {};
    character = (character << 6) | static_cast<char32_t>(next & 0x3F);
  }
  constexpr char32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};  // by length
  if (lead >= 0xF8 || character < kShortest[length] || character > 0x10FFFF ||
      (character >= 0xD800 && character <= 0xDFFF))
    return {};
  return {length, character};
}

}  // namespace listing
