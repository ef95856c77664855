// Tests of code page 437 as Unicode, against glibc's own IBM437 table.
#include "console/cp437.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/support/test_files.h"

namespace {

std::string glyphUtf8(uint8_t byte) {
  std::string out;
  console::appendCp437AsUtf8(byte, out);
  return out;
}

TEST(Cp437, AgreesWithGlibcWhereGlibcShowsAGlyph) {
  int compared = 0;
  for (int byte = 0; byte < 256; ++byte) {
    const std::string expected = support::decodeByte("IBM437", static_cast<char>(byte));
    // glibc maps the control bytes to control characters; the PC shows glyphs for them.
    if (expected.empty() || static_cast<unsigned char>(expected[0]) < 0x20 || expected == "\x7f") {
      continue;
    }
    EXPECT_EQ(glyphUtf8(static_cast<uint8_t>(byte)), expected) << "byte " << byte;
    ++compared;
  }
  EXPECT_EQ(compared, 256 - 33);  // everything but 0x00-0x1F and 0x7F
}

TEST(Cp437, PcGlyphsOfControlBytesAndSamples) {
  struct Row {
    uint8_t byte;
    const char* utf8;
  };
  const Row rows[] = {
      {0x00, " "}, {0x01, "☺"}, {0x02, "☻"}, {0x03, "♥"}, {0x07, "•"}, {0x08, "◘"},
      {0x0A, "◙"}, {0x0D, "♪"}, {0x10, "►"}, {0x13, "‼"}, {0x14, "¶"}, {0x15, "§"},
      {0x1B, "←"}, {0x1F, "▼"}, {0x7F, "⌂"}, {0x81, "ü"}, {0x95, "ò"}, {0xB3, "│"},
      {0xC9, "╔"}, {0xBA, "║"}, {0xCD, "═"}, {0xE1, "ß"}, {0xFF, "\u00a0"},
  };
  for (const Row& row : rows) EXPECT_EQ(glyphUtf8(row.byte), row.utf8) << "byte " << int(row.byte);
}

TEST(Cp437, EveryGlyphMapsBackToItsByte) {
  for (int byte = 1; byte < 256; ++byte) {
    EXPECT_EQ(console::unicodeToCp437(console::cp437ToUnicode(static_cast<uint8_t>(byte))), byte);
  }
  EXPECT_EQ(console::unicodeToCp437(console::cp437ToUnicode(0)), 32);
}

TEST(Cp437, CharactersOutsideTheCodePageHaveNoByte) {
  for (char32_t ch : {U'\u0000', U'\u0001', U'\u007f', U'\u0080', U'\u00c0', U'\u20ac', U'\U0001F600'}) {
    EXPECT_EQ(console::unicodeToCp437(ch), -1) << "U+" << std::hex << uint32_t(ch);
  }
}

}  // namespace
