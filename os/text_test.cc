// Tests of the small text helpers: UTF-8 encoding and ASCII letter case.
#include "os/text.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cctype>
#include <string>

namespace {

// glibc's converter: the UTF-8 of one code point, independent of our encoder.
std::string iconvUtf8(char32_t c) {
  iconv_t converter = iconv_open("UTF-8", "UTF-32LE");
  if (converter == reinterpret_cast<iconv_t>(-1)) {
    ADD_FAILURE() << "iconv_open: " << errno;
    return {};
  }
  char in[4] = {char(c & 0xFF), char((c >> 8) & 0xFF), char((c >> 16) & 0xFF), char(c >> 24)};
  char out[8];
  char* inPtr = in;
  char* outPtr = out;
  size_t inLeft = sizeof in;
  size_t outLeft = sizeof out;
  const size_t result = iconv(converter, &inPtr, &inLeft, &outPtr, &outLeft);
  iconv_close(converter);
  if (result == static_cast<size_t>(-1)) ADD_FAILURE() << "iconv U+" << std::hex << uint32_t(c);
  return std::string(out, outPtr);
}

TEST(Utf8, EncodesAsTheCLibraryDoesAtEveryLengthBoundary) {
  for (char32_t c : {0x00u, 0x41u, 0x7Fu, 0x80u, 0xFCu, 0x7FFu, 0x800u, 0x2302u, 0xD7FFu,
                     0xE000u, 0xFFFDu, 0x10000u, 0x1F600u, 0x10FFFFu}) {
    std::string out = "x";
    os::appendUtf8(out, c);
    EXPECT_EQ(out, "x" + iconvUtf8(c)) << "U+" << std::hex << uint32_t(c);
  }
}

// The C library's "C" locale is plain ASCII: every byte folds as it says.
TEST(AsciiCase, FoldsEveryByteAsTheCLocaleDoes) {
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    EXPECT_EQ(os::asciiLower(c), static_cast<char>(std::tolower(b))) << b;
    EXPECT_EQ(os::asciiUpper(c), static_cast<char>(std::toupper(b))) << b;
  }
  EXPECT_EQ(os::asciiLowered("LeTTer \xC4" "A4"), "letter \xC4" "a4");
}

TEST(AsciiCase, ComparesLettersInEitherCase) {
  enum Test { Equals, StartsWith, EndsWith };
  struct Row {
    Test test;
    const char* text;
    const char* other;
    bool match;
  };
  const Row rows[] = {
      {Equals, "A4", "a4", true},
      {Equals, "Letter", "LETTER", true},
      {Equals, "a4 ", "a4", false},
      {Equals, "\xC4", "\xE4", false},  // Ä and ä of Latin-1: no ASCII letters
      {Equals, "", "", true},
      {StartsWith, "SOCKET://host", "socket://", true},
      {StartsWith, "socket:/", "socket://", false},
      {StartsWith, "sockets://", "socket://", false},
      {EndsWith, "clock.App", ".APP", true},
      {EndsWith, "clockAPP", ".APP", false},
      {EndsWith, "PP", ".APP", false},
      {EndsWith, "out.PDF", ".pdf", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.text) + " / " + row.other);
    bool got = row.test == Equals       ? os::equalsIgnoringCase(row.text, row.other)
               : row.test == StartsWith ? os::startsWithIgnoringCase(row.text, row.other)
                                        : os::endsWithIgnoringCase(row.text, row.other);
    EXPECT_EQ(got, row.match);
  }
}

}  // namespace
