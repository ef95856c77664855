// Escapes what a terminal would act on, and keeps the rest of UTF-8 as it is.
#include "calculator-link/shown_text.h"

#include <cstdio>

namespace calculator_link {
namespace {

void escape(std::string& out, unsigned char byte) {
  char hex[5];
  std::snprintf(hex, sizeof hex, "\\x%02X", byte);
  out += hex;
}

// The length of the UTF-8 character at the start of `text`, or 0 when it is none (a stray or
// overlong byte, a surrogate, or beyond U+10FFFF); C1 characters count as none.
size_t utf8Length(std::string_view text) {
  const unsigned char lead = static_cast<unsigned char>(text[0]);
  size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  if (lead >= 0xF5 || length == 0 || text.size() < length) return 0;
  char32_t c = lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    const unsigned char next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0) != 0x80) return 0;
    c = c << 6 | (next & 0x3F);
  }
  const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < smallest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  return c <= 0x9F ? 0 : length;
}

}  // namespace

std::string shown(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    const unsigned char byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x20 && byte < 0x7F) {
      out += text[i++];
      continue;
    }
    const size_t length = byte >= 0x80 ? utf8Length(text.substr(i)) : 0;
    if (length == 0) {
      escape(out, byte);
      ++i;
    } else {
      out += text.substr(i, length);
      i += length;
    }
  }
  return out;
}

}  // namespace calculator_link
