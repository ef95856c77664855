// UTF-8 listings rewritten in the calculator's transfer form, in memory: the bytes written, and
// what qaxprint's translation prints for the rewritten listing, which must be what it prints for
// the listing itself.
#include "listing/transfer_form.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "listing/listing_input.h"
#include "listing/listing_text.h"
#include "listing/translate.h"
#include "tests/support/memory_sink.h"
#include "tests/support/memory_source.h"

namespace {

struct Rewritten {
  std::string bytes;
  listing::TransferCount count;
};

// The listing examined as every program examines it, then rewritten; it must be one that needs
// the transfer form.
Rewritten rewrite(std::string_view file) {
  support::MemorySource source(file);
  const listing::ListingForm form = listing::examineListing(source);
  EXPECT_TRUE(listing::needsTransferForm(form)) << file;
  support::MemorySink sink;
  const listing::TransferCount count = listing::writeTransferForm(source, form, sink);
  return {sink.take(), count};
}

// The printer bytes qaxprint's translation makes of a listing, its head kept.
std::string printed(std::string_view file) {
  support::MemorySource source(file);
  const listing::ListingForm form = listing::examineListing(source);
  listing::Translator translator;
  support::MemorySink sink;
  translator.translate(sink, {source, form}, true);
  return sink.take();
}

// Columns: what, the listing's bytes, the transfer form, the characters beyond ASCII, those
// the calculator lacks, the stray bytes.
struct Row {
  std::string_view what;
  std::string_view file;
  std::string_view transfer;
  size_t beyondAscii, missing, strays;
};
constexpr std::string_view kHeader = "%%HP: T(3)A(R)F(.);";
const Row kRows[] = {
    {"no header: one of its own, with the first line's LF", "« → x\n  « x π * »\n»\n",
     "%%HP: T(3)A(R)F(.);\n\\<< \\-> x\n  \\<< x \\pi * \\>>\n\\>>\n", 6, 0, 0},
    {"no header: one of its own, with the first line's CR LF", "«\r\n»",
     "%%HP: T(3)A(R)F(.);\r\n\\<<\r\n\\>>", 2, 0, 0},
    {"a T(3) header stays as it is", "%%HP: T(3)A(D)F(,);\r\n'é' ≠ 1,5",
     "%%HP: T(3)A(D)F(,);\r\n'\\233' \\=/ 1,5", 2, 0, 0},
    {"a header without a mode gets T(3), its settings kept", "%%HP: A(G)F(.);\nπ",
     "%%HP: T(3)A(G)F(.);\n\\pi", 1, 0, 0},
    {"a mode the calculator has none of becomes 3", "%%HP: T(7);\nπ", "%%HP: T(3);\n\\pi", 1, 0,
     0},
    {"a byte order mark is dropped", "\xEF\xBB\xBF%%HP: T(3);\nà", "%%HP: T(3);\n\\224", 1, 0,
     0},
    {"the listing's escapes stay as they stand", "%%HP: T(3);\n\\<< « \\GS \\133 \\300 »",
     "%%HP: T(3);\n\\<< \\<< \\GS \\133 \\300 \\>>", 2, 0, 0},
    {"a backslash that begins no escape is \\092", "%%HP: T(3);\n\"C:\\DOS\" ä \\pI",
     "%%HP: T(3);\n\"C:\\092DOS\" \\228 \\092pI", 1, 0, 0},
    {"a backslash before a character beyond ASCII", "%%HP: T(3);\n\\π \\<−",
     "%%HP: T(3);\n\\092\\pi \\092<-", 2, 0, 0},
    {"backslashes and digits that make no escape", "%%HP: T(3);\n\\97ROMPTR \\\\x \\1\\Ga é\\",
     "%%HP: T(3);\n\\09297ROMPTR \\092\\092x \\0921\\Ga \\233\\092", 1, 0, 0},
    {"the calculator's signs beyond ASCII, by mnemonic or code", "%%HP: T(3);\nx̄ ≪∆∠≫ ’…▒ ½",
     "%%HP: T(3);\n\\x- \\<<\\GD\\<)\\>> '\\031\\127 \\189", 9, 0, 0},
    {"a character the calculator lacks is ?", "%%HP: T(3);\n€ 5 « »",
     "%%HP: T(3);\n? 5 \\<< \\>>", 2, 1, 0},
    {"a stray byte is the calculator's character of its code", "%%HP: T(3);\n« \xE9 »",
     "%%HP: T(3);\n\\<< \\233 \\>>", 2, 0, 1},
    {"lines that end in CR alone end in LF", "π\rπ\r", "%%HP: T(3)A(R)F(.);\n\\pi\n\\pi\n", 2, 0,
     0},
    {"the listing ends at Ctrl-Z", "%%HP: T(3);\nπ\x1A rest", "%%HP: T(3);\n\\pi", 1, 0, 0},
    {"a Ctrl-Z that a backslash takes along ends nothing", "%%HP: T(3);\n\\G\x1A" "b π",
     "%%HP: T(3);\n\\092G\\026b \\pi", 1, 0, 0},
    {"tabs, form feeds and ASCII as they are", "%%HP: T(3);\n\t« {1 2} \"a\" »\f",
     "%%HP: T(3);\n\t\\<< {1 2} \"a\" \\>>\f", 2, 0, 0},
};

TEST(TransferForm, EachCharacterAsTheCalculatorReadsItBack) {
  ASSERT_EQ(kHeader, listing::kTransferHeader);
  for (const Row& row : kRows) {
    SCOPED_TRACE(std::string(row.what));
    const Rewritten r = rewrite(row.file);
    EXPECT_EQ(r.bytes, row.transfer);
    EXPECT_EQ(r.count.beyondAscii, row.beyondAscii);
    EXPECT_EQ(r.count.missing, row.missing);
    EXPECT_EQ(r.count.strays, row.strays);
  }
}

// The rewritten listing is ASCII in the calculator's codes: sent again, it goes as it is; printed,
// it is the page of the listing itself (whose header it keeps).
TEST(TransferForm, PrintsAsTheListingItselfAndStaysAsItIs) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(std::string(row.what));
    const std::string transfer = rewrite(row.file).bytes;
    for (char c : transfer) EXPECT_LT(static_cast<unsigned char>(c), 0x80) << transfer;
    support::MemorySource again(transfer);
    EXPECT_FALSE(listing::needsTransferForm(listing::examineListing(again)));
    if (row.file.starts_with("%%HP: T(3)")) {
      EXPECT_EQ(printed(transfer), printed(row.file));
    }
  }
}

// Only UTF-8 text needs the transfer form: lcdpage's raw bytes under T(1), raw transfers, Latin-1
// text without a header, ASCII and binary objects go as they are.
TEST(TransferForm, OnlyUtf8TextNeedsIt) {
  // Columns: the listing's bytes, whether it needs the transfer form.
  const std::pair<std::string_view, bool> rows[] = {
      {"%%HP: T(3);\n\xC2\xAB 1 \xC2\xBB", true},
      {"\xC2\xAB 1 \xC2\xBB", true},
      {"%%HP: T(1)A(R)F(.);\r\n\xC3\xA9", false},  // lcdpage's Ã then ©, valid UTF-8 for é
      {"%%HP: T(0);\n\xC3\xA9", false},
      {"%%HP: T(2);\n\xC3\xA9", false},
      {"R\xE9sum\xE9 \xAB 1 \xBB", false},
      {"%%HP: T(3);\n\\<< 1 \\>>", false},
      {"HPHP48-E\xC3\xA9\xC3\xA9", false},
  };
  for (const auto& [file, needs] : rows) {
    SCOPED_TRACE(std::string(file));
    support::MemorySource source(file);
    EXPECT_EQ(listing::needsTransferForm(listing::examineListing(source)), needs);
  }
}

}  // namespace
