// The listing translation on small listings in memory, read back from a sink in memory.
#include "listing/translate.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "listing/glyph_tables.h"
#include "listing/listing_file.h"
#include "listing/listing_input.h"
#include "listing/listing_text.h"
#include "tests/support/memory_sink.h"
#include "tests/support/memory_source.h"
#include "tests/support/test_files.h"

namespace {

using listing::HeadResult;
using namespace std::string_literals;

// Translates the file bytes, read in the form their examination finds, as qaxprint does; the
// printer bytes after the opening PC-8 selection.
std::string translate(std::string_view fileBytes, bool keepHead, HeadResult* result,
                      listing::TranslationReport* counts = nullptr, int startColumn = 0) {
  support::MemorySource file(fileBytes);
  const listing::ListingForm form = listing::examineListing(file);
  listing::Translator translator;
  support::MemorySink sink;
  const listing::TranslationReport report =
      translator.translate(sink, {file, form}, keepHead, startColumn);
  *result = report.head;
  if (counts != nullptr) *counts = report;
  const std::string wire = sink.take();
  EXPECT_EQ(wire.substr(0, 5), "\x1b(10U");
  EXPECT_TRUE(translator.symbolSets().pc8Active());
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
    {"CR alone stays alone where lines end in LF", "/Va\rb\n", false, "/Va\rb\r\n",
     HeadResult::Found},
    {"CR line ends with no LF in the file", "/Va\rb\r\\<<\r", false, "/Va\r\nb\r\n\xae\r\n",
     HeadResult::Found},
    {"CR line ends: a backslash before one", "a\\\rb", true, "a\\\r\nb", HeadResult::Kept},
    {"LF after a backslash", "a\\\nb", true, "a\\\r\nb", HeadResult::Kept},
    {"numeric escape of 10 is still the glyph", "\\010\n", true, "<\b\xc4\xd9\r\n",
     HeadResult::Kept},
    {"code 10 is the carriage-return glyph", "\\010", true, "<\b\xc4\xd9", HeadResult::Kept},
    {"code 65", "\\065", true, "A", HeadResult::Kept},
    {"code 0", "\\000", true, "\0"s, HeadResult::Kept},
    {"four digits: the fourth is plain", "\\0651", true, "A1", HeadResult::Kept},
    {"digit, letter, digit: as they stand", "\\1a2x", true, "\\1a2x", HeadResult::Kept},
    {"two digits and a blank: as they stand", "\\12 y", true, "\\12 y", HeadResult::Kept},
    {"digit and line break: the line end stays", "\\1\r\nX", true, "\\1\r\nX",
     HeadResult::Kept},
    {"digit and a line feed alone", "/V12 \\1\nZAP", false, "/V12 \\1\r\nZAP",
     HeadResult::Found},
    {"two digits and letters", "* \\97ROMPTR", true, "* \\97ROMPTR", HeadResult::Kept},
    {"digit and an escape", "\\1\\Ga", true, "\\1\xe0", HeadResult::Kept},
    {"digit and Ctrl-Z", "\\4\x1a" "b", true, "\\4", HeadResult::Kept},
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
    {"codes without a mnemonic as the numeric table", "\\160\\389\\216", true,
     " \x85\x1b(12U\x9d\x1b(10U", HeadResult::Kept},
    {"raw T(0) bytes as their escapes", "%%HP: T(0);\n\xab\x8d\xa9\x91", false,
     "%%HP: T(0);\r\n\xae\x1a\x1b(12U\xb8\x1b(10U\xe2", HeadResult::Missing},
    {"raw T(1) bytes as their escapes", "%%HP: T(1);\r\n/V\x85", false, "/V\xe4",
     HeadResult::Found},
    {"raw T(2): 128 to 159 are the calculator's too", "%%HP: T(2);\n/V\x85\xab", false,
     "/V\xe4\xae", HeadResult::Found},
    {"T(3): raw bytes are the calculator's characters", "%%HP: T(3);\n/V\x85\xe9\xab", false,
     "/V\xe4\x82\xae", HeadResult::Found},
    {"no header: Latin-1 letters", "/VRam\xf3n L\xfctt \xa9", false,
     "/VRam\xa2n L\x81tt \x1b(12U\xb8\x1b(10U", HeadResult::Found},
    {"byte order mark before a raw header", "\xef\xbb\xbf%%HP: T(1);\r\n\x8d x", false,
     "%%HP: T(1);\r\n\x1a x", HeadResult::Missing},
    {"byte order mark before a raw header, head kept", "\xef\xbb\xbf%%HP: T(1);\n\x8d", true,
     "%%HP: T(1);\r\n\x1a", HeadResult::Kept},
    {"byte order mark before an ASCII listing", "\xef\xbb\xbf\\<< 1 \\>>", true, "\xae 1 \xaf",
     HeadResult::Kept},
    {"UTF-8 Latin-1 letters", "/Vvers\xc3\xa3o \xc3\xa9", false,
     "/Vvers\x1b(12U\xc6\x1b(10Uo \x82", HeadResult::Found},
    {"UTF-8 calculator signs", "/V\xc2\xab \xe2\x86\x92 \xcf\x80 \xe2\x88\x91", false,
     "/V\xae \x1a \xe3 \xe4", HeadResult::Found},
    {"UTF-8 x and a combining macron", "/Vx\xcc\x84x", false, "/V\x1b(8U\xb0\bx\x1b(10Ux",
     HeadResult::Found},
    {"UTF-8 byte order mark dropped", "\xef\xbb\xbf" "a\xc3\xa9", true, "a\x82",
     HeadResult::Kept},
    {"UTF-8 outside the calculator's set", "/V\xe2\x82\xac" "1", false, "/V?1", HeadResult::Found},
    {"not UTF-8: bytes as the calculator's characters", "/V\xc3\xa9\xff", false,
     "/V\x1b(12U\xc7\x1b(10U\x1b(12U\xb8\x1b(10U\x98", HeadResult::Found},
    {"UTF-8 but for a stray byte", "/V\xc2\xab \xe2\x86\x92 x\xe9 \xc2\xbb", false,
     "/V\xae \x1a x\x82 \xaf", HeadResult::Found},
    {"UTF-8 mu and the ohm sign", "/V\xce\xbc\xe2\x84\xa6", false, "/V\xe6\xea", HeadResult::Found},
    {"UTF-8 look-alikes of the program brackets, Δ and ∡", "≪ 1 ∆ ∠ ≫", true,
     "\xae 1 -\b^ )\b< \xaf", HeadResult::Kept},
    {"UTF-8 x and a combining overline", "x\xcc\x85", true, "\x1b(8U\xb0\bx\x1b(10U",
     HeadResult::Kept},
    {"UTF-8 typographic quotes and minus", "‘X’ “s” 1−2", true, "'X' \"s\" 1-2",
     HeadResult::Kept},
    {"UTF-8 ellipsis, the calculator's 31", "a…", true, "a\x1f", HeadResult::Kept},
    {"UTF-8 combining mark the calculator lacks", "y\xcc\x84", true, "y?", HeadResult::Kept},
};

// γ, ρ and ω, which no symbol set of the printer has, however the listing writes them: Γ, "p"
// under "o", "w" under "u".
TEST(TranslateListing, GammaRhoOmegaInEveryForm) {
  // Columns: what, the file's bytes.
  const std::pair<std::string_view, std::string_view> rows[] = {
      {"mnemonics", "/V\\Gg\\Gr\\Gw"},
      {"numeric escapes", "/V\\145\\151\\154"},
      {"raw bytes", "%%HP: T(1);\n/V\x91\x97\x9a"},
      {"raw bytes, no header", "/V\x91\x97\x9a"},
      {"UTF-8", "/V\xce\xb3\xcf\x81\xcf\x89"},
  };
  for (const auto& [what, file] : rows) {
    SCOPED_TRACE(std::string(what));
    HeadResult result;
    EXPECT_EQ(translate(file, false, &result), "/V\xe2p\bow\bu");
  }
}

// Ø, Î, Ï, Ô, ÿ and ∂ print as themselves, or ∂ as δ under "'", however the listing writes them.
TEST(TranslateListing, EachCharacterAsItselfInEveryForm) {
  // Columns: what, the file's bytes.
  const std::pair<std::string_view, std::string_view> rows[] = {
      {"escapes", "/V@ \\O/ystein \\216deg\\229rd, \\206le \\207\\212\\255 \\.d\\136"},
      {"raw bytes", "%%HP: T(1);\n/V@ \xd8ystein \xd8" "deg\xe5rd, \xcele \xcf\xd4\xff \x88\x88"},
      {"Latin-1", "/V@ \xd8ystein \xd8" "deg\xe5rd, \xcele \xcf\xd4\xff \x88\x88"},
      {"UTF-8", "/V@ Øystein Ødegård, Île ÏÔÿ ∂∂"},
  };
  const std::string pc850 = "\x1b(12U";
  const std::string pc8 = "\x1b(10U";
  const std::string oSlash = pc850 + "\x9d" + pc8;
  const std::string partial = "\xeb\b'";
  for (const auto& [what, file] : rows) {
    SCOPED_TRACE(std::string(what));
    HeadResult result;
    EXPECT_EQ(translate(file, false, &result),
              "/V@ " + oSlash + "ystein " + oSlash + "deg\x86rd, " + pc850 + "\xd7" + pc8 + "le " +
                  pc850 + "\xd8" + pc8 + pc850 + "\xe2" + pc8 + "\x98 " + partial + partial);
  }
}

// Lines longer than the printer's 80 columns go on in the next printed line, after └ and a blank;
// lines that fit print as they stand.
TEST(TranslateListing, LongLinesContinue) {
  const std::string a79(79, 'a');
  const std::string a80(80, 'a');
  const std::string next = "\r\n\xc0 ";
  struct Row {
    std::string_view what;
    std::string file;     // printed with the head kept
    int startColumn;      // the printer's column when the listing begins
    std::string printed;  // after the opening ESC ( 1 0 U
  };
  const Row rows[] = {
      {"80 columns fit", a80 + "\r\n" + a80, 0, a80 + "\r\n" + a80},
      {"81 columns", a80 + "b\r\nc", 0, a80 + next + "b\r\nc"},
      {"several hundred", std::string(300, 'a'), 0,
       a80 + next + std::string(78, 'a') + next + std::string(78, 'a') + next +
           std::string(64, 'a')},
      {"tabs before the margin", std::string(9, '\t') + "abcdefghij", 0,
       std::string(9, '\t') + "abcdefgh" + next + "ij"},
      {"a tab to the margin", a79 + "\tb", 0, a79 + "\t" + next + "b"},
      {"an overstrike in the last column", a79 + "\\<-x", 0, a79 + "<\b\xc4" + next + "x"},
      {"an overstrike at column 80", a80 + "\\<-", 0, a80 + next + "<\b\xc4"},
      {"two glyphs side by side across the margin", a79 + "\\v/", 0,
       a79 + next + "\xfb\x1b(8U\xb0\x1b(10U"},
      {"the selection goes to the next line with its glyph", a80 + "\\169", 0,
       a80 + next + "\x1b(12U\xb8\x1b(10U"},
      {"an unlisted mnemonic stays whole", std::string(78, 'a') + "\\zz", 0,
       std::string(78, 'a') + next + "\\zz"},
      {"backspaces give columns back", a80 + "\b\bxy", 0, a80 + "\b\bxy"},
      {"after the probe's blank", a79 + "b", 1, a79 + next + "b"},
      {"a line end of one byte starts again", a80 + "\nb", 0, a80 + "\r\nb"},
      {"blanks past the margin before a line end", a80 + "   \r\nb", 0, a80 + "   \r\nb"},
      {"blanks past the margin before a line feed alone", a80 + "  \nb", 0, a80 + "  \r\nb"},
      {"a tab past the margin before a line end", a80 + " \t\r\n", 0, a80 + " \t\r\n"},
      {"blanks past the margin at the listing's end", a80 + "  ", 0, a80 + "  "},
      {"blanks past the margin go on with what follows", a80 + "  b", 0, a80 + next + "  b"},
      {"more blanks than a line holds", a80 + std::string(100, ' ') + "b", 0,
       a80 + next + std::string(77, ' ') + "b"},
      {"a no-break space is a blank", a80 + "\\160\r\n", 0, a80 + " \r\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.what));
    HeadResult result;
    EXPECT_EQ(translate(row.file, true, &result, nullptr, row.startColumn), row.printed);
  }
}

// A UTF-8 listing with stray bytes says how many there were; a Latin-1 one has none: it is read
// byte by byte.
TEST(TranslateListing, StrayBytesCounted) {
  // Columns: the file's bytes, stray bytes, characters printed as "?".
  const std::tuple<std::string_view, size_t, size_t> rows[] = {
      {"\xc2\xab \xe2\x86\x92 \xe9 \xe2\x82\xac \xc2\xbb", 1, 1},
      {"\xc2\xab\xc2\xbb \xc2\xab\xc2\xbb \xff\xfe \xe2", 3, 0},
      {"Ram\xf3n D\xed" "az", 0, 0},
  };
  for (const auto& [file, strays, unprintable] : rows) {
    SCOPED_TRACE(std::string(file));
    HeadResult result;
    listing::TranslationReport report;
    translate(file, true, &result, &report);
    EXPECT_EQ(report.strayBytes, strays);
    EXPECT_EQ(report.unprintable, unprintable);
  }
}

TEST(TranslateListing, EdgeCases) {
  for (const TranslationRow& row : translationRows) {
    SCOPED_TRACE(std::string(row.what));
    HeadResult result;
    EXPECT_EQ(translate(row.file, row.keepHead, &result), row.printed);
    EXPECT_EQ(result, row.result);
  }
}

// A backslash that begins no escape prints as it stands, and so do the calculator's characters
// after it: each exactly as it prints alone, whatever symbol set the one before it chose.
TEST(TranslateListing, CharactersAfterABackslashPrintAsTheyDoAlone) {
  // Raw listings: Π (156, from Roman-8) then « (171, PC-8); © (169, PC-850) then ÿ (255, PC-8).
  for (const std::string pair : {"\x9c\xab", "\xa9\xff", "\xab\x9c"}) {
    SCOPED_TRACE(pair);
    HeadResult result;
    const std::string alone = translate("\\", true, &result) +
                              translate(pair.substr(0, 1), true, &result) +
                              translate(pair.substr(1, 1), true, &result);
    EXPECT_EQ(translate("\\" + pair, true, &result), alone);
  }
}

// A listing whose printout would show nothing uses no sheet: the examination says so from its
// bytes, and the translation of it prints nothing but blanks and line ends.
TEST(TranslateListing, WhatPrintsNothing) {
  struct Row {
    std::string_view what;
    std::string file;  // the listing's bytes
    bool keepHead;     // "+k"
    bool nothing;      // its printout shows nothing
  };
  const Row rows[] = {
      {"empty", "", false, true},
      {"empty, head kept", "", true, true},
      {"blanks and line ends", " \r\n\t\n\f", false, true},
      {"a byte order mark alone", "\xef\xbb\xbf\r\n", true, true},
      {"Ctrl-Z first, head kept", "\x1a/V\\<< 1 \\>>", true, true},
      {"Ctrl-Z first, no marker", "\x1a" "abc", false, true},
      {"blanks before Ctrl-Z", "  \r\n\x1a" "abc", true, true},
      {"Ctrl-Z first, the marker after it", "\x1a/Vabc", false, false},
      {"a marker and nothing more", "/V", false, false},
      {"text", "\r\n x", true, false},
      {"two slashes and V are no marker", "\x1a//V", false, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.what));
    HeadResult result;
    const std::string printed = translate(row.file, row.keepHead, &result);
    EXPECT_EQ(printed.find_first_not_of(" \t\r\n\f") == std::string::npos, row.nothing) << printed;
    support::MemorySource source(row.file);
    EXPECT_EQ(listing::printsNothing(listing::examineListing(source), row.keepHead),
              row.nothing);
  }
}

// The reader fills its buffer 64 KiB at a time: escapes and end tests must not notice where one
// fill ends.
TEST(TranslateListing, BufferBoundaries) {
  std::string fill;
  while (fill.size() < 65535) fill += std::string(64, 'a') + "\r\n";
  fill.resize(65535);
  HeadResult result;
  EXPECT_EQ(translate(fill + "\\169b", true, &result), fill + "\x1b(12U\xb8\x1b(10Ub");
  EXPECT_EQ(translate(fill + "a\x1a" "zz", true, &result), fill + "a");
  EXPECT_EQ(translate(fill + "a", true, &result), fill + "a");
  EXPECT_EQ(translate(std::string(200000, '-') + "/V!", false, &result), "/V!");
}

// The translation opens the file that the listing name finds in any letter case.
TEST(TranslateListing, OpensTheListingFoundInAnyLetterCase) {
  const support::TempDir dir("translate_test");
  support::writeFile(dir.path() / "Mixed.App", "/Vmixed");
  const std::string path = listing::resolveListingPath((dir.path() / "MIXED").string());
  listing::Listing listing = listing::openListingFile(path);
  support::MemorySink sink;
  EXPECT_EQ(listing::Translator().translate(sink, {listing.file, listing.form}, false).head,
            HeadResult::Found);
  listing::closeListing(listing);
  EXPECT_EQ(sink.take(), "\x1b(10U/Vmixed");
}

TEST(TranslateListingDeathTest, ListingRemovedBeforeTheJobIsFileNotFound) {
  const support::TempDir dir("translate_test");
  EXPECT_EXIT(listing::openListingFile((dir.path() / "GONE.APP").string()),
              testing::ExitedWithCode(2), "cannot open .*GONE.APP");
}

}  // namespace
