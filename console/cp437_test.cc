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

// Console text and UTF-8 both ways: every glyph that glibc's IBM437 gives a byte from the blank
// up turns back into that byte; what the code page lacks, and the control characters that the
// console would act on, become '?'; a byte that begins no well-formed UTF-8 character stays itself.
TEST(Cp437, TextBetweenTheConsoleAndUtf8) {
  for (int byte = 0x20; byte < 256; ++byte) {
    if (byte == 0x7F) continue;  // glibc's is the control character
    const std::string cp437(1, static_cast<char>(byte));
    const std::string utf8 = support::decodeByte("IBM437", static_cast<char>(byte));
    EXPECT_EQ(console::cp437ToUtf8(cp437), utf8) << "byte " << byte;
    EXPECT_EQ(console::utf8ToCp437(utf8), cp437) << "byte " << byte;
  }
  EXPECT_EQ(console::cp437ToUtf8("\x7f\x01"), "⌂☺");
  // Columns: UTF-8 (or bytes that are none), the console's bytes.
  struct Row {
    std::string utf8;
    std::string cp437;
  };
  const Row rows[] = {
      {"Grüße.APP", "Gr\x81\xe1" "e.APP"},
      {"zł€😀", "z???"},
      {std::string("a\tb\nc\x7f\0d", 8), "a?b?c??d"},
      {"\x82t.APP", "\x82t.APP"},             // code page 437 as DOS wrote names
      {"\xc3", "\xc3"},                       // a character cut short
      {"\xe2\x82x", "\xe2\x82x"},
      {"\xc0\xa9", "\xc0\xa9"},               // an overlong form
      {"\xed\xa0\x80", "\xed\xa0\x80"},       // a surrogate
      {"\xf4\x90\x80\x80", "\xf4\x90\x80\x80"},  // beyond U+10FFFF
  };
  for (const Row& row : rows) EXPECT_EQ(console::utf8ToCp437(row.utf8), row.cp437) << row.utf8;
}

}  // namespace
