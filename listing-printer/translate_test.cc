#include "listing-printer/translate.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "listing-printer/glyph_tables.h"
#include "tests/support/memory_sink.h"

namespace {

using listing::HeadResult;
using listing::capture::takeWrittenBytes;
using listing::capture::tempPath;
using listing::capture::writeWholeFile;
using namespace std::string_literals;

// Translates the file bytes as LISTING.APP; the printer bytes after the opening PC-8 selection.
std::string translate(std::string_view fileBytes, bool keepHead, HeadResult* result) {
  listing::capture::openCapture();
  writeWholeFile(tempPath("LISTING.APP"), fileBytes);
  listing::resetTranslationState();
  listing::resetGlyphState();
  takeWrittenBytes();
  *result = listing::translateListing(listing::capture::sink(), tempPath("LISTING"), keepHead);
  const std::string wire = takeWrittenBytes();
  EXPECT_EQ(wire.substr(0, 5), "\x1b(10U");
  EXPECT_TRUE(listing::pc8Active());
  return wire.substr(5);
}

struct TranslationRow {
  std::string_view what;
  std::string file;      // the application file's bytes
  bool keepHead;         // "+k"
  std::string printed;   // the printer bytes after the opening ESC ( 1 0 U
  HeadResult result;
};

const TranslationRow translationRows[] = {
    {"file that begins with the marker", "/VAB\\<<", false, "/VAB\xae", HeadResult::Found},
    {"head dropped", "%%HP: T(3);\r\n/V\\Ga", false, "/V\xe0", HeadResult::Found},
    {"two slashes and V are no marker", "//V x/Vz", false, "/Vz", HeadResult::Found},
    {"slash and small v are no marker", "/v x/Vq", false, "/Vq", HeadResult::Found},
    {"head kept, marker printed plain", "a\\Ga/Vb", true, "a\xe0/Vb", HeadResult::Kept},
    {"line break unchanged", "/V\r\nx\n", false, "/V\r\nx\n", HeadResult::Found},
    {"code 10 is the carriage-return glyph", "\\010", true, "<\b\xc4\xd9", HeadResult::Kept},
    {"code 65", "\\065", true, "A", HeadResult::Kept},
    {"code 0", "\\000", true, "\0"s, HeadResult::Kept},
    {"four digits: the fourth is plain", "\\0651", true, "A1", HeadResult::Kept},
    {"digit, letter, digit", "\\1a2x", true, "\0x"s, HeadResult::Kept},
    {"two digits and a blank", "\\12 y", true, "\0y"s, HeadResult::Kept},
    {"digit and line break", "\\1\r\nX", true, "\0X"s, HeadResult::Kept},
    {"code 300 is a comma", "\\300", true, ",", HeadResult::Kept},
    {"unlisted mnemonic", "\\ab", true, "\\ab", HeadResult::Kept},
    {"mnemonic in other case", "\\ga\\gS", true, "\\ga\\gS", HeadResult::Kept},
    {"doubled backslash", "\\\\x", true, "\\\\x", HeadResult::Kept},
    {"doubled backslash before an escape", "\\\\\\Ga", true, "\\\\\\Ga", HeadResult::Kept},
    {"backslash before a line break", "a\\\r\nb", true, "a\\\r\nb", HeadResult::Kept},
    {"backslash as the last byte", "a\\", true, "a\\\x1a\x1a", HeadResult::Kept},
    {"digit escape cut by the end", "\\1", true, "\0"s, HeadResult::Kept},
    {"26 stops the printing", "ab\x1a" "cd", true, "ab", HeadResult::Kept},
    {"26 at the end is not printed", "/Vab\x1a", false, "/Vab", HeadResult::Found},
    {"26 in the head is skipped", "x\x1ay/Vz", false, "/Vz", HeadResult::Found},
    {"26 right after the marker is printed", "/V\x1a" "ab", false, "/V\x1a" "ab",
     HeadResult::Found},
    {"26 read inside an escape is taken", "\\G\x1a" "b", true, "\\G\x1a" "b", HeadResult::Kept},
    {"PC-850 glyph last", "a\\169", true, "a\x1b(12U\xb8\x1b(10U", HeadResult::Kept},
    {"Roman-8 glyph last", "/V\\v/", false, "/V\xfb\x1b(8U\xb0\x1b(10U", HeadResult::Found},
    {"empty file, head kept", "", true, "\x1a", HeadResult::Kept},
    {"nothing after the marker", "xx/V", false, "/V\x1a", HeadResult::Found},
    {"no marker", "abc\\Ga/v", false, "", HeadResult::Missing},
    {"no marker, file ends in a slash", "abc/", false, "", HeadResult::Missing},
    {"empty file, head dropped", "", false, "", HeadResult::Missing},
};

TEST(TranslateListing, EdgeCases) {
  for (const TranslationRow& row : translationRows) {
    SCOPED_TRACE(std::string(row.what));
    HeadResult result;
    EXPECT_EQ(translate(row.file, row.keepHead, &result), row.printed);
    EXPECT_EQ(result, row.result);
  }
}

// The reader fills its buffer 64 KiB at a time: escapes and end tests must not notice where one
// fill ends.
TEST(TranslateListing, BufferBoundaries) {
  const std::string fill(65535, 'a');
  HeadResult result;
  EXPECT_EQ(translate(fill + "\\169b", true, &result), fill + "\x1b(12U\xb8\x1b(10Ub");
  EXPECT_EQ(translate(fill + "a\x1a" "zz", true, &result), fill + "a");
  EXPECT_EQ(translate(fill + "a", true, &result), fill + "a");
  EXPECT_EQ(translate(std::string(200000, '-') + "/V!", false, &result), "/V!");
}

// The translation opens the file that the listing name finds in any letter case.
TEST(TranslateListing, OpensTheListingFoundInAnyLetterCase) {
  listing::capture::openCapture();
  writeWholeFile(tempPath("Mixed.App"), "/Vmixed");
  listing::resetTranslationState();
  takeWrittenBytes();
  EXPECT_EQ(listing::translateListing(listing::capture::sink(), tempPath("MIXED"), false), HeadResult::Found);
  EXPECT_EQ(takeWrittenBytes(), "\x1b(10U/Vmixed");
}

TEST(TranslateListingDeathTest, ListingRemovedBeforeTheJobIsFileNotFound) {
  listing::capture::openCapture();
  EXPECT_EXIT(listing::translateListing(listing::capture::sink(), tempPath("GONE"), true), testing::ExitedWithCode(2),
              "cannot open .*GONE.APP");
}

}  // namespace
