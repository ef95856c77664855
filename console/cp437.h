// Code page 437, the PC's character set, as Unicode: the glyph shown for every one of the 256 bytes
// (control bytes as their PC glyphs: 1 is ☺, 127 is ⌂).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace console {

char32_t cp437ToUnicode(uint8_t byte);

// The byte whose glyph is `ch`, or -1 when code page 437 has no such glyph. Byte 0 and blank
// both show as a blank; a blank gives 32.
int unicodeToCp437(char32_t ch);

// Appends the UTF-8 form of the byte's glyph.
void appendCp437AsUtf8(uint8_t byte, std::string& out);

// Console text (code page 437 bytes) in the terminal's and the file system's character set, UTF-8:
// each byte as its glyph.
std::string cp437ToUtf8(std::string_view bytes);

// UTF-8 text (a file name, a command-line parameter) as console text: each character as the byte
// of its glyph, '?' where code page 437 has none (control characters too, which the console would
// act on); a byte that begins no well-formed UTF-8 character is taken as a byte of code page 437,
// as DOS wrote names.
std::string utf8ToCp437(std::string_view text);

}  // namespace console
