// The listing translation on small listings, read back from a sink in memory.
#include "listing-printer/translate.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "listing-printer/glyph_tables.h"
#include "listing-printer/listing_file.h"
#include "listing-printer/listing_text.h"
#include "tests/support/memory_sink.h"

namespace {

using listing::HeadResult;
using listing::capture::takeWrittenBytes;
using listing::capture::tempPath;
using listing::capture::writeWholeFile;
using namespace std::string_literals;

// Translates the file bytes as LISTING.APP, read in the form its examination finds, as qaxprint
// does; the printer bytes after the opening PC-8 selection.
std::string translate(std::string_view fileBytes, bool keepHead, HeadResult* result,
                      size_t* unprintable = nullptr) {
  listing::capture::openCapture();
  const std::string path = tempPath("LISTING.APP");
  writeWholeFile(path, fileBytes);
  listing::resetTranslationState();
  listing::resetGlyphState();
  takeWrittenBytes();
  const listing::TranslationReport report = listing::translateListing(
      listing::capture::sink(), path, keepHead, listing::examineListing(path));
  *result = report.head;
  if (unprintable != nullptr) *unprintable = report.unprintable;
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
    {"CR LF unchanged, a line feed alone with its CR", "/V\r\nx\n", false, "/V\r\nx\r\n",
     HeadResult::Found},
    {"LF line ends", "/Va\nb\n\n", false, "/Va\r\nb\r\n\r\n", HeadResult::Found},
    {"CR alone stays alone", "/Va\rb", false, "/Va\rb", HeadResult::Found},
    {"LF after a backslash", "a\\\nb", true, "a\\\r\nb", HeadResult::Kept},
    {"numeric escape of 10 is still the glyph", "\\010\n", true, "<\b\xc4\xd9\r\n",
     HeadResult::Kept},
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
    {"backslash as the last byte", "a\\", true, "a\\", HeadResult::Kept},
    {"doubled backslash as the last bytes", "\\\\", true, "\\\\", HeadResult::Kept},
    {"digit escape cut by the end", "\\1", true, "\\1", HeadResult::Kept},
    {"two digits cut by the end", "\\16", true, "\\16", HeadResult::Kept},
    {"mnemonic cut by the end", "x\\G", true, "x\\G", HeadResult::Kept},
    {"26 stops the printing", "ab\x1a" "cd", true, "ab", HeadResult::Kept},
    {"26 at the end is not printed", "/Vab\x1a", false, "/Vab", HeadResult::Found},
    {"26 in the head is skipped", "x\x1ay/Vz", false, "/Vz", HeadResult::Found},
    {"26 right after the marker stops the printing", "/V\x1a" "ab", false, "/V",
     HeadResult::Found},
    {"26 read inside an escape is taken", "\\G\x1a" "b", true, "\\G\x1a" "b", HeadResult::Kept},
    {"PC-850 glyph last", "a\\169", true, "a\x1b(12U\xb8\x1b(10U", HeadResult::Kept},
    {"Roman-8 glyph last", "/V\\v/", false, "/V\xfb\x1b(8U\xb0\x1b(10U", HeadResult::Found},
    {"empty file, head kept", "", true, "", HeadResult::Kept},
    {"nothing after the marker", "xx/V", false, "/V", HeadResult::Found},
    {"no marker: the whole file", "abc\\Ga/v", false, "abc\xe0/v", HeadResult::Missing},
    {"no marker, file ends in a slash", "abc/", false, "abc/", HeadResult::Missing},
    {"empty file, head dropped", "", false, "", HeadResult::Missing},
    {"numeric escapes of mnemonic characters", "\\133\\171\\141\\187", true,
     "\xe4\xae\x1a\xaf", HeadResult::Kept},
    {"numeric escape of x-bar as its mnemonic", "\\129", true, "\x1b(8U\xb0\bx\x1b(10U",
     HeadResult::Kept},
    {"codes without a mnemonic as the numeric table", "\\145\\389\\216", true, "\x91\x85\x9d",
     HeadResult::Kept},
    {"raw T(0) bytes as their escapes", "%%HP: T(0);\n\xab\x8d\xa9\x91", false,
     "%%HP: T(0);\r\n\xae\x1a\x1b(12U\xb8\x1b(10U\x91", HeadResult::Missing},
    {"raw T(1) bytes as their escapes", "%%HP: T(1);\r\n/V\x85", false, "/V\xe4",
     HeadResult::Found},
    {"raw T(2): 128 to 159 stand as bytes", "%%HP: T(2);\n/V\x85\xab", false, "/V\x85\xae",
     HeadResult::Found},
    {"T(3): bytes above 127 as they stand", "%%HP: T(3);\n/V\x85\xab", false, "/V\x85\xab",
     HeadResult::Found},
    {"UTF-8 Latin-1 letters", "/Vvers\xc3\xa3o \xc3\xa9", false,
     "/Vvers\x1b(12U\xc6\x1b(10Uo \x82", HeadResult::Found},
    {"UTF-8 calculator signs", "/V\xc2\xab \xe2\x86\x92 \xcf\x80 \xe2\x88\x91", false,
     "/V\xae \x1a \xe3 \xe4", HeadResult::Found},
    {"UTF-8 x and a combining macron", "/Vx\xcc\x84x", false, "/V\x1b(8U\xb0\bx\x1b(10Ux",
     HeadResult::Found},
    {"UTF-8 byte order mark dropped", "\xef\xbb\xbf" "a\xc3\xa9", true, "a\x82",
     HeadResult::Kept},
    {"UTF-8 outside the calculator's set", "/V\xe2\x82\xac" "1", false, "/V?1", HeadResult::Found},
    {"not UTF-8: bytes as they stand", "/V\xc3\xa9\xff", false, "/V\xc3\xa9\xff",
     HeadResult::Found},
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
  const std::string path = listing::resolveListingPath(tempPath("MIXED"));
  EXPECT_EQ(listing::translateListing(listing::capture::sink(), path, false).head,
            HeadResult::Found);
  EXPECT_EQ(takeWrittenBytes(), "\x1b(10U/Vmixed");
}

TEST(TranslateListingDeathTest, ListingRemovedBeforeTheJobIsFileNotFound) {
  listing::capture::openCapture();
  EXPECT_EXIT(listing::translateListing(listing::capture::sink(), tempPath("GONE.APP"), true),
              testing::ExitedWithCode(2), "cannot open .*GONE.APP");
}

}  // namespace
