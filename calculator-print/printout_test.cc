// Tests of the 82240B's print data decoded: line ends, graphics, double width and underlining,
// the two character sets, the reset, and what cannot be read.
#include "calculator-print/printout.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "listing/calculator_characters.h"
#include "tests/support/print_data.h"
#include "tests/support/test_files.h"

namespace calculator_print {
namespace {

using namespace std::string_literals;

// A printout decoded from `stream` in pieces of `piece` bytes.
Printout decode(std::string_view stream, size_t piece) {
  PrintDecoder decoder;
  for (size_t at = 0; at < stream.size(); at += piece) {
    const std::string_view part = stream.substr(at, piece);
    decoder.feed({reinterpret_cast<const uint8_t*>(part.data()), part.size()});
  }
  return decoder.finish();
}

// The lines written compactly, each ended by "|": a character as itself, in braces when wide,
// after "_" when underlined; a graphics column as two hexadecimal digits in brackets.
std::string describe(const Printout& printout) {
  std::string out;
  constexpr char kDigits[] = "0123456789ABCDEF";
  for (const PrintLine& line : printout.lines) {
    for (const PrintItem& item : line.items) {
      if (item.graphics) {
        out += {'[', kDigits[item.value >> 4], kDigits[item.value & 15], ']'};
        continue;
      }
      const std::string c = listing::calculatorCharacterUtf8(item.value);
      out += (item.underlined ? "_" : "") + (item.wide ? "{" + c + "}" : c);
    }
    out += '|';
  }
  return out;
}

TEST(PrintDecoder, ReadsTextLineEndsAndEscapes) {
  struct Row {
    std::string stream;
    std::string lines;
    std::string problems;  // joined by "; "
  };
  const Row rows[] = {
      // PR1 of a string: the calculator's own codes, « π → and Latin-1 letters.
      {support::printedLines({"\xab \x87 \x8d \xe9\xfc\xdf \xbb"}), "« π → éüß »|", ""},
      // CR LF, LF CR and either alone end a line once; the printer's own 4 too.
      {"A\r\nB\nC\n\rD\r\rE\x04" "F", "A|B|C|D||E|F|", ""},
      // Graphics columns: a line end's byte among them is a column.
      {"\x1b\x03\x01\x0a\x0d\r\n", "[01][0A][0D]|", ""},
      // Underlining sets a graphics column's bottom dot; double width doubles it.
      {"\x1b\xfb" "A\x1b\xfd" "B\x1b\x02\x01\x02\x1b\xfa\x1b\xfc" "C\r\n",
       "_A_{B}[81][81][82][82]C|", ""},
      // The reset drops the line not yet ended and takes up Roman-8, where ASCII is as it was.
      {"AB\x1b\xff" "C\r\n", "C|", ""},
      {"\x1b\xc8" "A\x1b\x00" "B\x1b\xa7" "C\r\n"s, "ABC|",
       "3 escapes the 82240B does not know, skipped: ESC 200, ESC 0, ESC 167"},
      {"A\x1b\x83\x01\x02", "A[01][02]|",
       "the printout ended inside a graphics sequence: 2 of its 131 columns came"},
      {"A\x1b", "A|", "the printout ended after an ESC"},
      {"\x1b\xfe", "", "the printer's self-test (ESC 254) is a pattern of its own: not printed"},
      // Bytes read at the wrong speed: NULs of framing errors, control codes, odd escapes.
      {"\x00\xf8\x00\x80\x00\x00\x1b\x00\xfe\x00\x01\xe0\x00\x00\x02\xfc\x00\r\n"s,
       "*", "11 bytes of 18 are control codes or escapes that no printout holds: they came at "
            "another speed than the port's (is -b the speed of the calculator's IOPAR?)"},
  };
  for (const Row& row : rows) {
    for (size_t piece : {row.stream.size() + 1, size_t{1}}) {
      SCOPED_TRACE(testing::PrintToString(row.stream) + " in pieces of " + std::to_string(piece));
      const Printout printout = decode(row.stream, piece);
      if (row.lines != "*") {
        EXPECT_EQ(describe(printout), row.lines);
      }
      std::string problems;
      for (const std::string& problem : printout.problems)
        problems += (problems.empty() ? "" : "; ") + problem;
      EXPECT_EQ(problems, row.problems);
      EXPECT_EQ(printout.bytes, row.stream.size());
    }
  }
}

// After ESC 248 the bytes are the printer's Roman-8 (glibc's HP-ROMAN8 the oracle): each is the
// calculator's character of the same Unicode character, "?" where it has none; ESC 249 ends it.
TEST(PrintDecoder, ReadsRoman8AsTheCalculatorsCharacters) {
  std::string stream = "\x1b\xf8";
  std::string expected;
  size_t missing = 0;
  for (int byte = 0xa1; byte <= 0xfe; ++byte) {
    stream += static_cast<char>(byte);
    const std::string unicode = support::decodeByte("HP-ROMAN8", static_cast<char>(byte));
    std::u32string wide;
    for (size_t i = 0; i < unicode.size();) {
      const auto lead = static_cast<unsigned char>(unicode[i]);
      const int length = lead < 0x80 ? 1 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
      char32_t c = length == 1 ? lead : lead & (0x7f >> length);
      for (int k = 1; k < length; ++k) c = (c << 6) | (unicode[i + k] & 0x3f);
      wide += c;
      i += length;
    }
    // Roman-8's grave accent comes from glibc as a modifier letter: the calculator's is the plain
    // one, the same mark.
    if (wide == U"\u02CB") wide = U"`";
    const int code = wide.size() == 1 ? listing::calculatorCode(wide[0]) : -1;
    if (code < 0) ++missing;
    expected += code < 0 ? "?" : listing::calculatorCharacterUtf8(static_cast<uint8_t>(code));
  }
  stream += "\x1b\xf9\xab\r\n";
  const Printout printout = decode(stream, stream.size());
  EXPECT_EQ(describe(printout), expected + "«|");
  ASSERT_GT(missing, 0u);
  ASSERT_EQ(printout.problems.size(), 1u);
  EXPECT_EQ(printout.problems[0], std::to_string(missing) +
                                      " characters of the printer's Roman-8 set that the "
                                      "calculator lacks printed as ?");
}

TEST(PrintDecoder, ScreenIsOnePictureOfEightBands) {
  const Printout printout = decode(support::printedScreen(), 7);
  ASSERT_EQ(printout.lines.size(), 8u);
  for (const PrintLine& line : printout.lines) {
    EXPECT_TRUE(line.isBand());
    EXPECT_EQ(line.items.size(), 131u);
  }
  EXPECT_EQ(pictureCount(printout), 1);
  EXPECT_EQ(printout.lines[1].items[8].value, 0xff);  // the second band's second square: black
  EXPECT_EQ(printout.lines[1].items[0].value, 0x00);
  EXPECT_TRUE(printout.problems.empty());
  // Text between bands makes two pictures.
  const Printout two = decode(support::printedScreen() + "A\r\n" + support::printedScreen(), 9);
  EXPECT_EQ(pictureCount(two), 2);
}

}  // namespace
}  // namespace calculator_print
