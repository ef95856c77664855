// The glyph lookups' bytes, each escape's glyph read back through iconv's character tables.
#include "listing/glyph_tables.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <iterator>
#include <map>
#include <set>
#include <utility>
#include <string>
#include <string_view>

#include "listing/calculator_characters.h"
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

// glibc's IBM437 and IBM850 read the bytes below 20 hex and 7F as controls; the DeskJet prints the
// glyphs of IBM's code page charts there, which no converter gives. These are the bytes the
// lookups send for a glyph; any other control is "?control".
// Columns: byte, glyph in PC-8.
constexpr std::pair<char, std::string_view> kControlRangeGlyphs[] = {
    {'\x10', "►"},
    {'\x14', "¶"},
    {'\x15', "§"},
    {'\x18', "↑"},
    {'\x19', "↓"},
    {'\x1a', "→"},
    {'\x7f', "⌂"},
};
static_assert(std::size(kControlRangeGlyphs) == 7);

std::string decodeByte(const char* charset, char byte) {
  const bool controlRange = static_cast<uint8_t>(byte) < 0x20 || byte == 0x7f;
  if (std::string_view(charset) == "IBM437" && controlRange) {
    for (const auto& [control, glyph] : kControlRangeGlyphs)
      if (control == byte) return std::string(glyph);
    return "?control";
  }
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
    {"\\204", "12U", "Ì"},    {"\\205", "12U", "Í"}, {"\\206", "12U", "Î"},
    {"\\207", "12U", "Ï"},    {"\\208", "12U", "Ð"}, {"\\209", "10U", "Ñ"},
    {"\\210", "12U", "Ò"},    {"\\211", "12U", "Ó"}, {"\\212", "12U", "Ô"},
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
    {"\\253", "12U", "ý"},    {"\\254", "12U", "þ"}, {"\\255", "10U", "ÿ"},

    {"\\<)", "10U", ")+<"},   {"\\x-", "8U", "¯+x"}, {"\\.V", "12U", "¯+v"},
    {"\\v/", "8U", "√¯"},     {"\\.S", "10U", "⌡+⌠"}, {"\\GS", "10U", "Σ"},
    {"\\pi", "10U", "π"},     {"\\.d", "10U", "δ+'"}, {"\\<=", "10U", "≤"},
    {"\\>=", "10U", "≥"},     {"\\=/", "10U", "/+═"}, {"\\Ga", "10U", "α"},
    {"\\<-", "10U", "<+─"},   {"\\Gd", "10U", "δ"},  {"\\Ge", "10U", "ε"},
    {"\\Gn", "12U", "¸+n"},   {"\\Gh", "10U", "Θ"},  {"\\Gl", "10U", ",+\\"},
    {"\\Gs", "10U", "σ"},     {"\\Gt", "10U", "τ"},  {"\\GD", "10U", "-+^"},
    {"\\PI", "8U", "║+¯"},    {"\\GW", "10U", "Ω"},  {"\\[]", "10U", "█"},
    {"\\oo", "10U", "∞"},     {"\\<<", "10U", "«"},  {"\\>>", "10U", "»"},
    {"\\^o", "10U", "°"},     {"\\Gm", "10U", "µ"},  {"\\.x", "12U", "×"},
    {"\\O/", "12U", "Ø"},     {"\\:-", "10U", "÷"},  {"\\Gb", "10U", "ß"},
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

// What a character of the calculator's set looks like on paper: a no-break space is a blank.
std::string onPaper(uint8_t code) {
  const std::string text = listing::calculatorCharacterUtf8(code);
  return text == "\u00A0" ? " " : text;
}

// The codes that the DeskJet shows otherwise than as the calculator's character, each with the
// stand-in it prints, as the man page lists them.
// Columns: code, what the printer shows ("X+Y" is X overprinted with Y).
const std::map<int, std::string> kStandIns = {
    {10, "<+─┘"},   // the line end, as its escape: the carriage-return glyph
    {127, "⌂"},
    {128, ")+<"},   // ∡
    {129, "¯+x"},   // x̄
    {130, "¯+v"},   // ∇
    {131, "√¯"},    // √ with its bar beside it
    {132, "⌡+⌠"},   // ∫
    {134, "►"},     // ▶
    {136, "δ+'"},   // ∂
    {139, "/+═"},   // ≠
    {142, "<+─"},   // ←
    {145, "Γ"},     // γ
    {148, "¸+n"},   // η
    {149, "Θ"},     // θ
    {150, ",+\\"},  // λ
    {151, "p+o"},   // ρ
    {154, "w+u"},   // ω
    {155, "-+^"},   // Δ
    {156, "║+¯"},   // Π
    {158, "█"},     // ■
    {183, "∙"},     // ·, the same dot as PC-8's bullet operator
};

// Every code, printed alone as its numeric escape, shows as the calculator's own character, or as
// a stand-in that no other code prints and that is none of the calculator's characters. Control
// characters (0 to 31 but the line end) go to the printer as the byte they are.
TEST(GlyphTables, EveryCodePrintsAsItselfOrAStandInOfItsOwn) {
  std::set<std::string> calculatorText;
  for (int code = 0; code <= 255; ++code)
    calculatorText.insert(onPaper(static_cast<uint8_t>(code)));
  std::map<std::string, int> standInOf;
  std::map<int, std::string> standIns;
  for (int code = 0; code <= 255; ++code) {
    SCOPED_TRACE(code);
    char escape[5];
    std::snprintf(escape, sizeof escape, "\\%03d", code);
    const std::string wire = wireOfEscape(escape);
    if (code < 32 && code != 10) {
      EXPECT_EQ(wire, "\x1b(10U" + std::string(1, static_cast<char>(code)));
      continue;
    }
    const std::string shown = print(wire).glyphs;
    if (shown == onPaper(static_cast<uint8_t>(code))) continue;
    standIns[code] = shown;
    EXPECT_EQ(calculatorText.count(shown), 0u) << "prints as another character: " << shown;
    const auto [other, fresh] = standInOf.emplace(shown, code);
    EXPECT_TRUE(fresh) << "prints " << shown << " as " << other->second << " does";
  }
  EXPECT_EQ(standIns, kStandIns);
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

// Only the calculator's line end and its characters 128 to 255 have glyphs of their own: every
// other value of a numeric escape is a printer byte, its low eight bits.
TEST(GlyphTables, CodesWithoutAGlyphComeBackAsTheirLowBitsAndSendNothing) {
  listing::SymbolSets sets;
  support::MemorySink sink;
  for (int value = 0; value <= 999; ++value) {
    if (value == 10 || (value >= 128 && value <= 255)) continue;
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
    {"216", "\x1b(12U", 0x9D, false},
    {"206", "\x1b(12U", 0xD7, false},
    {"255", "", 0x98, true},
    {"136", "\xeb\x08", 0x27, true},
    {"133", "", 0xE4, true},
    {"300", "", 0x2C, true},
    {"000", "", 0x00, true},
    {"266", "", 0x0A, true},
    {"243", "", 0xA2, true},
    {"<<", "", 0xAE, true},
    {"x-", "\x1b(8U\xb0\x08", 0x78, false},
    {"PI", "\xba\x08\x1b(8U", 0xB0, false},
    {"v/", "\xfb\x1b(8U", 0xB0, false},
    {".V", "\x1b(12U\xee\x08", 0x76, false},
    {".x", "\x1b(12U", 0x9E, false},
    {"O/", "\x1b(12U", 0x9D, false},
    {".d", "\xeb\x08", 0x27, true},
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
static_assert(std::size(lookupRows) == 29);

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
