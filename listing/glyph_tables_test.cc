// The glyph lookups' bytes, each escape's glyph read back through iconv's character tables.
#include "listing/glyph_tables.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "listing/translate.h"
#include "tests/support/memory_sink.h"
#include "tests/support/memory_source.h"
#include "tests/support/test_files.h"

namespace {

// What the printer makes of a byte stream: the glyphs printed, decoded with glibc's tables for
// the symbol set in force ("X+Y" is X overprinted with Y), and the symbol-set selections after
// the first, in order ("12U 10U").
struct Printout {
  std::string glyphs;
  std::string selections;
};

std::string decodeByte(const char* charset, char byte) {
  const std::string glyph = support::decodeByte(charset, byte);
  return glyph.empty() ? "?undefined" : glyph;
}

Printout print(std::string_view wire) {
  Printout printout;
  const char* charset = "IBM437";
  bool firstSelection = true;
  for (size_t i = 0; i < wire.size(); ++i) {
    const char byte = wire[i];
    if (byte == '\x1b' && wire.substr(i, 2) == "\x1b(") {
      const size_t end = wire.find('U', i);
      const std::string_view set = wire.substr(i + 2, end - i - 1);
      charset = set == "10U" ? "IBM437" : set == "12U" ? "IBM850" : set == "8U" ? "HP-ROMAN8" : "?";
      if (!firstSelection) {
        if (!printout.selections.empty()) printout.selections += " ";
        printout.selections += set;
      }
      firstSelection = false;
      i = end;
    } else if (byte == '\b') {
      printout.glyphs += "+";
    } else if (static_cast<uint8_t>(byte) < 0x20) {
      printout.glyphs += "?control";
    } else {
      printout.glyphs += decodeByte(charset, byte);
    }
  }
  return printout;
}

// The wire bytes of one escape printed as a whole listing with the head kept, after the opening
// PC-8 selection; `pc8Active` is what the translation leaves.
std::string wireOfEscape(std::string_view escape, bool* pc8Active = nullptr) {
  support::MemorySource file(escape);
  listing::Translator translator;
  support::MemorySink sink;
  translator.translate(sink, {file, {}}, true);
  if (pc8Active != nullptr) *pc8Active = translator.symbolSets().pc8Active();
  return sink.take();
}

struct GlyphRow {
  std::string_view escape;  // as it stands in the listing
  std::string_view set;     // the symbol set the printed byte is taken from
  std::string_view glyph;   // what the printer shows; "X+Y" is X overprinted with Y
};

// The printer's glyph for every escape that has one outside the control range.
constexpr GlyphRow glyphRows[] = {
    {"\\010", "10U", "<+─┘"}, {"\\160", "10U", " "}, {"\\161", "10U", "¡"},
    {"\\162", "8U", "¢"},     {"\\163", "10U", "£"}, {"\\164", "12U", "¤"},
    {"\\165", "10U", "¥"},    {"\\166", "12U", "¦"}, {"\\168", "12U", "¨"},
    {"\\169", "12U", "©"},    {"\\170", "10U", "ª"}, {"\\172", "10U", "¬"},
    {"\\173", "12U", "\u00AD"}, {"\\174", "12U", "®"}, {"\\175", "8U", "¯"},
    {"\\177", "10U", "±"},    {"\\178", "10U", "²"}, {"\\179", "12U", "³"},
    {"\\180", "12U", "´"},    {"\\183", "10U", "∙"}, {"\\184", "12U", "¸"},
    {"\\185", "12U", "¹"},    {"\\186", "10U", "º"}, {"\\188", "10U", "¼"},
    {"\\189", "10U", "½"},    {"\\190", "12U", "¾"}, {"\\191", "10U", "¿"},
    {"\\192", "12U", "À"},    {"\\193", "12U", "Á"}, {"\\194", "12U", "Â"},
    {"\\195", "12U", "Ã"},    {"\\196", "10U", "Ä"}, {"\\197", "10U", "Å"},
    {"\\198", "10U", "Æ"},    {"\\199", "10U", "Ç"}, {"\\200", "12U", "È"},
    {"\\201", "12U", "É"},    {"\\202", "12U", "Ê"}, {"\\203", "12U", "Ë"},
    {"\\204", "12U", "Ì"},    {"\\205", "12U", "Í"}, {"\\206", "10U", "î"},
    {"\\207", "10U", "ï"},    {"\\208", "12U", "Ð"}, {"\\209", "10U", "Ñ"},
    {"\\210", "12U", "Ò"},    {"\\211", "12U", "Ó"}, {"\\212", "10U", "ô"},
    {"\\213", "12U", "Õ"},    {"\\214", "10U", "Ö"}, {"\\217", "12U", "Ù"},
    {"\\218", "12U", "Ú"},    {"\\219", "12U", "Û"}, {"\\220", "10U", "Ü"},
    {"\\221", "12U", "Ý"},    {"\\222", "12U", "Þ"}, {"\\224", "10U", "à"},
    {"\\225", "10U", "á"},    {"\\226", "10U", "â"}, {"\\227", "12U", "ã"},
    {"\\228", "10U", "ä"},    {"\\229", "10U", "å"}, {"\\230", "10U", "æ"},
    {"\\231", "10U", "ç"},    {"\\232", "10U", "è"}, {"\\233", "10U", "é"},
    {"\\234", "10U", "ê"},    {"\\235", "10U", "ë"}, {"\\236", "10U", "ì"},
    {"\\237", "10U", "í"},    {"\\238", "10U", "î"}, {"\\239", "10U", "ï"},
    {"\\240", "12U", "ð"},    {"\\241", "10U", "ñ"}, {"\\242", "10U", "ò"},
    {"\\243", "10U", "ó"},    {"\\244", "10U", "ô"}, {"\\245", "12U", "õ"},
    {"\\246", "10U", "ö"},    {"\\248", "12U", "ø"}, {"\\249", "10U", "ù"},
    {"\\250", "10U", "ú"},    {"\\251", "10U", "û"}, {"\\252", "10U", "ü"},
    {"\\253", "12U", "ý"},    {"\\254", "12U", "þ"}, {"\\255", "10U", "ó"},

    {"\\<)", "10U", ")+<"},   {"\\x-", "8U", "¯+x"}, {"\\.V", "12U", "¯+v"},
    {"\\v/", "8U", "√¯"},     {"\\.S", "10U", "⌡+⌠"}, {"\\GS", "10U", "Σ"},
    {"\\pi", "10U", "π"},     {"\\.d", "12U", "ð"},  {"\\<=", "10U", "≤"},
    {"\\>=", "10U", "≥"},     {"\\=/", "10U", "/+═"}, {"\\Ga", "10U", "α"},
    {"\\<-", "10U", "<+─"},   {"\\Gd", "10U", "δ"},  {"\\Ge", "10U", "ε"},
    {"\\Gn", "12U", "¸+n"},   {"\\Gh", "10U", "Θ"},  {"\\Gl", "10U", ",+\\"},
    {"\\Gs", "10U", "σ"},     {"\\Gt", "10U", "τ"},  {"\\GD", "10U", "-+^"},
    {"\\PI", "8U", "║+¯"},    {"\\GW", "10U", "Ω"},  {"\\[]", "10U", "█"},
    {"\\oo", "10U", "∞"},     {"\\<<", "10U", "«"},  {"\\>>", "10U", "»"},
    {"\\^o", "10U", "°"},     {"\\Gm", "10U", "µ"},  {"\\.x", "12U", "×"},
    {"\\O/", "10U", "¥"},     {"\\:-", "10U", "÷"},  {"\\Gb", "10U", "ß"},
    // γ ρ ω, which no symbol set has: the capital Γ, p under o, w under u.
    {"\\Gg", "10U", "Γ"},     {"\\Gr", "10U", "p+o"}, {"\\Gw", "10U", "w+u"},
};
static_assert(std::size(glyphRows) == 87 + 36);

TEST(GlyphTables, EveryEscapePrintsItsGlyphAndReturnsToPc8) {
  for (const GlyphRow& row : glyphRows) {
    SCOPED_TRACE(std::string(row.escape));
    bool pc8Active = false;
    const Printout printout = print(wireOfEscape(row.escape, &pc8Active));
    EXPECT_EQ(printout.glyphs, row.glyph);
    EXPECT_EQ(printout.selections, row.set == "10U" ? "" : std::string(row.set) + " 10U");
    EXPECT_TRUE(pc8Active);
  }
}

struct ControlRow {
  std::string_view escape;  // as it stands in the listing
  std::string_view wire;    // what the printer receives after the opening PC-8 selection
};

// The escapes whose glyph lies in the printer's control range are fixed by their bytes.
constexpr ControlRow controlRows[] = {
    {"\\167", "\x15"}, {"\\182", "\x14"}, {"\\|>", "\x10"},
    {"\\->", "\x1a"},  {"\\|v", "\x19"},  {"\\|^", "\x18"},
};
static_assert(std::size(controlRows) == 2 + 4);

TEST(GlyphTables, ControlRangeEscapesSendTheirByteOnly) {
  for (const ControlRow& row : controlRows) {
    SCOPED_TRACE(std::string(row.escape));
    EXPECT_EQ(wireOfEscape(row.escape), "\x1b(10U" + std::string(row.wire));
  }
}

TEST(GlyphTables, CodesWithoutAGlyphComeBackAsTheirLowBitsAndSendNothing) {
  std::set<int> listed;
  auto note = [&](std::string_view escape) {
    if (escape[1] >= '0' && escape[1] <= '9')
      listed.insert(std::stoi(std::string(escape.substr(1))));
  };
  for (const GlyphRow& row : glyphRows) note(row.escape);
  for (const ControlRow& row : controlRows) note(row.escape);
  ASSERT_EQ(listed.size(), 89u);
  listing::SymbolSets sets;
  support::MemorySink sink;
  for (int value = 0; value <= 999; ++value) {
    if (listed.count(value) != 0) continue;
    SCOPED_TRACE(value);
    EXPECT_EQ(sets.translateCode(sink, static_cast<int16_t>(value)), value % 256);
    EXPECT_EQ(sink.take(), "");
    EXPECT_TRUE(sets.pc8Active());
  }
}

struct LookupRow {
  std::string_view escape;  // "169" for a numeric escape, two characters for a mnemonic
  std::string_view sent;    // what the lookup sends before it returns
  uint8_t result;           // what it returns
  bool pc8Active;           // pc8Active after it
};

// The lookups on their own, byte for byte.
constexpr LookupRow lookupRows[] = {
    {"010", "\x3c\x08\xc4", 0xD9, true},
    {"169", "\x1b(12U", 0xB8, false},
    {"162", "\x1b(8U", 0xBF, false},
    {"216", "", 0xD8, true},
    {"300", "", 0x2C, true},
    {"000", "", 0x00, true},
    {"266", "", 0x0A, true},
    {"243", "", 0xA2, true},
    {"255", "", 0xA2, true},
    {"<<", "", 0xAE, true},
    {"x-", "\x1b(8U\xb0\x08", 0x78, false},
    {"PI", "\xba\x08\x1b(8U", 0xB0, false},
    {"v/", "\xfb\x1b(8U", 0xB0, false},
    {".V", "\x1b(12U\xee\x08", 0x76, false},
    {".x", "\x1b(12U", 0x9E, false},
    {"O/", "", 0x9D, true},
    {"GS", "", 0xE4, true},
    {"Gs", "", 0xE5, true},
    {"GD", "\x2d\x08", 0x5E, true},
    {"Gd", "", 0xEB, true},
    {"pi", "", 0xE3, true},
    {"gs", "", 0x00, true},
    {"ga", "", 0x00, true},
    {"Pi", "", 0x00, true},
    {"<>", "", 0x00, true},
};
static_assert(std::size(lookupRows) == 25);

TEST(GlyphTables, LookupsSendAndReturnExactBytes) {
  for (const LookupRow& row : lookupRows) {
    SCOPED_TRACE(std::string(row.escape));
    listing::SymbolSets sets;
    support::MemorySink sink;
    const uint8_t result =
        row.escape.size() == 3
            ? sets.translateCode(sink, static_cast<int16_t>(std::stoi(std::string(row.escape))))
            : sets.translateMnemonic(sink, row.escape);
    EXPECT_EQ(sink.bytes(), row.sent);
    EXPECT_EQ(result, row.result);
    EXPECT_EQ(sets.pc8Active(), row.pc8Active);
  }
}

TEST(GlyphTables, Code169OnTheWire) {
  EXPECT_EQ(wireOfEscape("\\169"), "\x1b(10U\x1b(12U\xb8\x1b(10U");
}

TEST(GlyphTables, SelectionsAndOverstrike) {
  support::MemorySink sink;
  listing::SymbolSets sets;
  sets.selectPc8(sink);
  EXPECT_EQ(sink.take(), "\x1b(10U");
  EXPECT_TRUE(sets.pc8Active());
  sets.selectRoman8(sink);
  EXPECT_EQ(sink.take(), "\x1b(8U");
  EXPECT_FALSE(sets.pc8Active());
  listing::overstrike(sink, '<');
  EXPECT_EQ(sink.take(), "<\b");
  EXPECT_FALSE(sets.pc8Active());
  sets.selectPc850(sink);
  EXPECT_EQ(sink.take(), "\x1b(12U");
  EXPECT_FALSE(sets.pc8Active());
  sets.selectPc8(sink);
  EXPECT_TRUE(sets.pc8Active());
}

}  // namespace
