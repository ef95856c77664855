// The kind of text a listing holds, told from the whole file before the job starts.
#include "listing-printer/listing_text.h"

#include <iterator>

#include "listing-printer/listing_file.h"

namespace listing {

namespace {

// The first line of a listing is looked at for the "%%HP:" header; longer ones are not headers.
constexpr size_t kHeadLength = 256;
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

constexpr char32_t kNarySummation = U'\u2211';  // ∑, the summation sign, is the calculator's Σ

// The translation mode of a "%%HP:" header's "T(n)", or -1 when the line has none.
int translationMode(std::string_view line) {
  const size_t at = line.find("T(");
  if (at == std::string_view::npos || at + 3 >= line.size() || line[at + 3] != ')') return -1;
  const char mode = line[at + 2];
  return mode >= '0' && mode <= '9' ? mode - '0' : -1;
}

}  // namespace

void Utf8Check::feed(uint8_t byte) {
  if (!valid) return;
  if (pending > 0) {
    if ((byte & 0xC0) != 0x80) {
      valid = false;
      return;
    }
    partial = (partial << 6) | (byte & 0x3F);
    if (--pending > 0) return;
    const bool overlong = (length == 2 && partial < 0x80) || (length == 3 && partial < 0x800) ||
                          (length == 4 && partial < 0x10000);
    if (overlong || partial > 0x10FFFF || (partial >= 0xD800 && partial <= 0xDFFF)) valid = false;
    return;
  }
  if (byte < 0x80) return;
  beyondAscii = true;
  if ((byte & 0xE0) == 0xC0) {
    length = 2, partial = byte & 0x1F;
  } else if ((byte & 0xF0) == 0xE0) {
    length = 3, partial = byte & 0x0F;
  } else if ((byte & 0xF8) == 0xF0) {
    length = 4, partial = byte & 0x07;
  } else {
    valid = false;
    return;
  }
  pending = length - 1;
}

ListingForm formOfListing(std::string_view head, bool validUtf8, bool beyondAscii) {
  if (head.starts_with("HPHP48-") || head.starts_with("HPHP49-")) return {TextForm::BinaryObject};
  if (head.starts_with(kByteOrderMark)) head.remove_prefix(kByteOrderMark.size());
  if (head.starts_with("%%HP:")) {
    const std::string_view line = head.substr(0, head.find_first_of("\r\n"));
    const int mode = translationMode(line);
    if (mode == 0 || mode == 1) return {TextForm::RawTransfer, 128};
    if (mode == 2) return {TextForm::RawTransfer, 160};
  }
  if (validUtf8 && beyondAscii) return {TextForm::Utf8};
  return {TextForm::Bytes};
}

ListingForm examineListing(const std::string& path) {
  std::string head;
  Utf8Check utf8;
  bool blank = true;
  listingReader::open(path);
  while (!listingReader::atFileEnd()) {
    const uint8_t byte = listingReader::readChar();
    if (head.size() < kHeadLength) head += static_cast<char>(byte);
    utf8.feed(byte);
    blank = blank && (byte == ' ' || byte == '\t' || byte == '\r' || byte == '\n' ||
                      byte == '\f' || byte == 0x1A);
  }
  listingReader::close();
  ListingForm form = formOfListing(head, utf8.complete(), utf8.beyondAscii);
  form.blank = blank;
  return form;
}

int calculatorCode(char32_t character) {
  if (character >= 160 && character <= 255) return static_cast<int>(character);
  if (character == kNarySummation) return 133;
  for (size_t i = 0; i < std::size(kMathCharacters); ++i)
    if (kMathCharacters[i] != 0 && kMathCharacters[i] == character)
      return 128 + static_cast<int>(i);
  return -1;
}

}  // namespace listing
