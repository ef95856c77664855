// Code page 437, the PC's character set, as Unicode: the glyph shown for every one of the 256 bytes
// (control bytes as their PC glyphs: 1 is ☺, 127 is ⌂).
#pragma once

#include <cstdint>
#include <string>

namespace console {

char32_t cp437ToUnicode(uint8_t byte);

// The byte whose glyph is `ch`, or -1 when code page 437 has no such glyph. Byte 0 and blank
// both show as a blank; a blank gives 32.
int unicodeToCp437(char32_t ch);

// Appends the UTF-8 form of the byte's glyph.
void appendCp437AsUtf8(uint8_t byte, std::string& out);

}  // namespace console
