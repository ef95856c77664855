// The key decoder on the byte sequences terminals send, each mapped to its DOS key codes.
#include "console/keys.h"

#include "console/cp437.h"
#include "listing/calculator_characters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using console::KeyDecoder;

std::string scan(int code) { return std::string{'\0', static_cast<char>(code)}; }
std::string code(int value) { return std::string(1, static_cast<char>(value)); }

// Shows a code string as numbers, for failure messages.
std::string numbers(const std::string& codes) {
  std::string out;
  for (char c : codes) out += std::to_string(static_cast<uint8_t>(c)) + " ";
  return out;
}

struct Row {
  const char* name;
  // What the terminal sends; between two parts the wait for more bytes runs out (an empty last
  // part: it runs out at the end).
  std::vector<std::string> parts;
  std::string codes;
  bool linuxConsole = false;
  int reportedRow = 0;  // the cursor position report it leaves, 0 for none
  int reportedColumn = 0;
};

const std::vector<Row>& rows() {
  static const std::vector<Row> table = {
      // Characters and control keys
      {"printable ASCII", {"Az 9~"}, "Az 9~"},
      {"Enter", {"\r"}, "\r"},
      {"erase byte is Backspace", {"\x7f"}, "\x08"},
      {"byte 8 is Ctrl+Backspace", {"\x08"}, "\x7f"},
      {"Tab", {"\t"}, "\t"},
      {"Ctrl-C", {"\x03"}, "\x03"},
      {"Ctrl+Space", {std::string(1, '\0')}, scan(3)},
      {"lone Escape", {"\x1b", ""}, "\x1b"},
      {"Escape, then a key after the wait", {"\x1b", "a"}, "\x1b" "a"},
      {"Escape, then Up after the wait", {"\x1b", "\x1b[A"}, "\x1b" + scan(72)},
      {"Escape twice", {"\x1b\x1b", ""}, "\x1b\x1b"},
      {"Escape, then Ctrl-C", {"\x1b\x03"}, "\x1b\x03"},
      // UTF-8
      {"o grave", {"ò"}, code(149)},
      {"u umlaut", {"ü"}, code(129)},
      {"sharp s", {"ß"}, code(225)},
      {"box corner", {"╔"}, code(201)},
      {"smiley glyph", {"☺"}, code(1)},
      {"no-break space", {"\u00a0"}, code(255)},
      {"character outside the code page", {"a€b"}, "ab"},
      {"C1 control", {"\u0085"}, code(133)},
      {"Linux console Alt-keypad code", {"\u00fc"}, code(252), true},
      {"Linux console C1 code", {"\u0095"}, code(149), true},
      {"Linux console above U+00FF", {"☺"}, code(1), true},
      {"broken UTF-8", {"\xc3("}, "("},
      {"stray continuation byte", {"\x80x"}, "x"},
      {"overlong UTF-8", {"\xc0\xafz"}, "z"},
      {"UTF-8 surrogate", {"\xed\xa0\x80z"}, "z"},
      {"UTF-8 cut by the wait", {"\xc3", "a"}, "a"},
      // xterm, tmux, screen
      {"Up", {"\x1b[A"}, scan(72)},
      {"Down", {"\x1b[B"}, scan(80)},
      {"Right", {"\x1b[C"}, scan(77)},
      {"Left", {"\x1b[D"}, scan(75)},
      {"Home", {"\x1b[H"}, scan(71)},
      {"End", {"\x1b[F"}, scan(79)},
      {"application Up", {"\x1bOA"}, scan(72)},
      {"application Home", {"\x1bOH"}, scan(71)},
      {"application End", {"\x1bOF"}, scan(79)},
      {"Insert", {"\x1b[2~"}, scan(82)},
      {"Delete", {"\x1b[3~"}, scan(83)},
      {"PgUp", {"\x1b[5~"}, scan(73)},
      {"PgDn", {"\x1b[6~"}, scan(81)},
      {"screen Home", {"\x1b[1~"}, scan(71)},
      {"screen End", {"\x1b[4~"}, scan(79)},
      {"F1", {"\x1bOP"}, scan(59)},
      {"F2", {"\x1bOQ"}, scan(60)},
      {"F3", {"\x1bOR"}, scan(61)},
      {"F4", {"\x1bOS"}, scan(62)},
      {"F5", {"\x1b[15~"}, scan(63)},
      {"F6", {"\x1b[17~"}, scan(64)},
      {"F7", {"\x1b[18~"}, scan(65)},
      {"F8", {"\x1b[19~"}, scan(66)},
      {"F9", {"\x1b[20~"}, scan(67)},
      {"F10", {"\x1b[21~"}, scan(68)},
      {"F11", {"\x1b[23~"}, scan(133)},
      {"F12", {"\x1b[24~"}, scan(134)},
      {"Ctrl+Left", {"\x1b[1;5D"}, scan(115)},
      {"Ctrl+Right", {"\x1b[1;5C"}, scan(116)},
      {"Ctrl+Home", {"\x1b[1;5H"}, scan(119)},
      {"Ctrl+End", {"\x1b[1;5F"}, scan(117)},
      {"Ctrl+PgUp", {"\x1b[5;5~"}, scan(132)},
      {"Ctrl+PgDn", {"\x1b[6;5~"}, scan(118)},
      {"Ctrl+Up", {"\x1b[1;5A"}, scan(141)},
      {"Ctrl+Delete", {"\x1b[3;5~"}, scan(147)},
      {"Shift+Up is Up", {"\x1b[1;2A"}, scan(72)},
      {"Shift+Insert is Insert", {"\x1b[2;2~"}, scan(82)},
      {"Ctrl+Shift+Left is Ctrl+Left", {"\x1b[1;6D"}, scan(115)},
      {"Alt+Up", {"\x1b[1;3A"}, scan(152)},
      {"Meta+Up is Alt+Up", {"\x1b[1;9A"}, scan(152)},
      {"Alt+Ctrl+End is Alt+End", {"\x1b[1;7F"}, scan(159)},
      {"Shift+F1", {"\x1b[1;2P"}, scan(84)},
      {"Ctrl+F1", {"\x1b[1;5P"}, scan(94)},
      {"Alt+F1", {"\x1b[1;3P"}, scan(104)},
      {"Shift+F5", {"\x1b[15;2~"}, scan(88)},
      {"Ctrl+F10", {"\x1b[21;5~"}, scan(103)},
      {"Alt+F10", {"\x1b[21;3~"}, scan(113)},
      {"Ctrl+F11", {"\x1b[23;5~"}, scan(137)},
      {"Shift+F12", {"\x1b[24;2~"}, scan(136)},
      {"Alt+F12", {"\x1b[24;3~"}, scan(140)},
      {"old xterm Ctrl+F1", {"\x1bO5P"}, scan(94)},
      {"Shift+Tab", {"\x1b[Z"}, scan(15)},
      {"keypad Enter", {"\x1bOM"}, "\r"},
      {"keypad digits and plus", {"\x1bOp\x1bOy\x1bOk"}, "09+"},
      // The Linux console
      {"Linux F1", {"\x1b[[A"}, scan(59)},
      {"Linux F5", {"\x1b[[E"}, scan(63)},
      {"Linux Shift+F3", {"\x1b[25~"}, scan(86)},
      {"Linux Shift+F10", {"\x1b[34~"}, scan(93)},
      {"Linux unknown function key", {"\x1b[[Zq"}, "q"},
      // rxvt
      {"rxvt Home", {"\x1b[7~"}, scan(71)},
      {"rxvt End", {"\x1b[8~"}, scan(79)},
      {"rxvt F1", {"\x1b[11~"}, scan(59)},
      {"rxvt F4", {"\x1b[14~"}, scan(62)},
      {"rxvt Shift+Up", {"\x1b[a"}, scan(72)},
      {"rxvt Ctrl+Up", {"\x1bOa"}, scan(141)},
      {"rxvt Ctrl+Left", {"\x1bOd"}, scan(115)},
      {"rxvt Ctrl+Right", {"\x1bOc"}, scan(116)},
      {"rxvt Shift+Insert", {"\x1b[2$"}, scan(82)},
      {"rxvt Shift+F12", {"\x1b[24$"}, scan(136)},
      {"rxvt Ctrl+Home", {"\x1b[7^"}, scan(119)},
      {"rxvt Ctrl+End", {"\x1b[8^"}, scan(117)},
      {"rxvt Ctrl+PgUp", {"\x1b[5^"}, scan(132)},
      {"rxvt Ctrl+F1", {"\x1b[11^"}, scan(94)},
      {"rxvt Ctrl+Shift+F3 is Ctrl+F3", {"\x1b[25^"}, scan(96)},
      {"rxvt Ctrl+Shift+Home is Ctrl+Home", {"\x1b[7@"}, scan(119)},
      {"rxvt Alt+Up", {"\x1b\x1b[A"}, scan(152)},
      {"rxvt Alt+F1", {"\x1b\x1b[11~"}, scan(104)},
      {"Alt+Linux F2", {"\x1b\x1b[[B"}, scan(105)},
      // Alt with a key
      {"Alt+a", {"\x1b" "a"}, scan(30)},
      {"Alt+Shift+a", {"\x1b" "A"}, scan(30)},
      {"Alt+x", {"\x1bx"}, scan(45)},
      {"Alt+z", {"\x1bz"}, scan(44)},
      {"Alt+q", {"\x1bq"}, scan(16)},
      {"Alt+m", {"\x1bm"}, scan(50)},
      {"Alt+minus", {"\x1b-"}, scan(130)},
      {"Alt+equals", {"\x1b="}, scan(131)},
      {"Alt+Space", {"\x1b "}, " "},
      {"Alt+Backspace", {"\x1b\x7f"}, scan(14)},
      {"Alt+Enter", {"\x1b\r"}, scan(28)},
      {"Alt+Tab", {"\x1b\t"}, scan(165)},
      {"Alt+[ alone", {"\x1b[", ""}, scan(26)},
      {"Alt+O alone", {"\x1bO", ""}, scan(24)},
      {"Alt+] alone", {"\x1b]", ""}, scan(27)},
      {"Alt+Shift+P alone", {"\x1bP", ""}, scan(25)},
      {"Escape, then Alt+[", {"\x1b\x1b[", ""}, "\x1b" + scan(26)},
      {"Alt+u umlaut", {"\x1bü"}, code(129)},
      // Alt with decimal digits
      {"Alt+149", {"\x1b" "1\x1b" "4\x1b" "9"}, code(149)},
      {"Alt+65, then the wait", {"\x1b" "6\x1b" "5", ""}, "A"},
      {"Alt+1, then a key", {"\x1b" "1x"}, "\x01x"},
      {"Alt+9, then Up", {"\x1b" "9\x1b[A"}, "\x09" + scan(72)},
      {"Alt+65, then Alt+a", {"\x1b" "6\x1b" "5\x1b" "a"}, "A" + scan(30)},
      {"Alt+13, then Escape", {"\x1b" "1\x1b" "3\x1b", ""}, "\x0d\x1b"},
      {"Alt+256 is 0: nothing", {"\x1b" "2\x1b" "5\x1b" "6"}, ""},
      {"Alt+300 is 44", {"\x1b" "3\x1b" "0\x1b" "0"}, ","},
      {"Alt+0 alone: nothing", {"\x1b" "0", ""}, ""},
      {"Alt+007", {"\x1b" "0\x1b" "0\x1b" "7"}, code(7)},
      {"Alt+1497: 149, then 7", {"\x1b" "1\x1b" "4\x1b" "9\x1b" "7", ""}, code(149) + code(7)},
      {"Alt digits across a report", {"\x1b" "1\x1b[5;7R\x1b" "2\x1b" "7"}, code(127), false, 5, 7},
      // Sequences that are no keys are dropped whole
      {"device attributes", {"\x1b[?1;2cx"}, "x"},
      {"secondary device attributes", {"\x1b[>0;276;0cx"}, "x"},
      {"OSC ended by BEL", {"\x1b]11;rgb:0000/0000/0000\x07z"}, "z"},
      {"OSC ended by ST", {"\x1b]10;rgb:ffff/ffff/ffff\x1b\\z"}, "z"},
      {"DCS", {"\x1bP1$r0m\x1b\\z"}, "z"},
      {"CSI with an intermediate", {"\x1b[0 qz"}, "z"},
      {"keypad 5", {"\x1b[Ez\x1bOE"}, "z"},
      {"unknown numbered key", {"\x1b[99~z"}, "z"},
      {"overlong CSI", {"\x1b[" + std::string(100, '1') + "Az"}, "z"},
      {"CSI broken by Ctrl-C", {"\x1b[1\x03"}, "\x03"},
      {"CSI broken by a new sequence", {"\x1b[1\x1b[A"}, scan(72)},
      {"OSC cut by the wait", {"\x1b]11;rgb", "z"}, "z"},
      {"OSC broken by a new sequence", {"\x1b]0;t\x1b[A"}, scan(72)},
      {"OSC cancelled", {"\x1b]0;t\x18z"}, "z"},
      {"cursor position report", {"\x1b[24;80R"}, "", false, 24, 80},
      {"private cursor position report", {"\x1b[?3;7;1R"}, "", false, 3, 7},
      {"first report in row 1", {"\x1b[1;5R"}, "", false, 1, 5},
      {"Ctrl+F3 after the report", {"\x1b[3;1R\x1b[1;5R"}, scan(96), false, 3, 1},
  };
  return table;
}

// The calculator's character set, as lcdpage's box takes typed characters in.
constexpr console::TypedCharacterSet kCalculator{listing::calculatorCode, listing::takesMark};

// Characters typed in the calculator's set: its codes (π 135, ü 252), x̄ as x and a combining
// macron (or overline) that comes with it, and a character it lacks as a key of its own (0, 255).
const std::vector<Row>& calculatorRows() {
  const std::string noCode = scan(255);
  static const std::vector<Row> table = {
      {"printable ASCII", {"Az 9~\\"}, "Az 9~\\"},
      {"the double quote", {"\""}, "\""},
      {"pi", {"π"}, code(135)},
      {"program brackets", {"«»"}, code(171) + code(187)},
      {"right arrow", {"→"}, code(141)},
      {"e acute", {"é"}, code(233)},
      {"u umlaut", {"ü"}, code(252)},
      {"o grave", {"ò"}, code(242)},
      {"theta", {"θ"}, code(149)},
      {"grey box", {"▒"}, code(127)},
      {"look-alikes", {"≪∆“"}, code(171) + code(155) + "\""},
      {"x bar", {"x\u0304"}, code(129)},
      {"x with an overline", {"x\u0305"}, code(129)},
      {"x alone, then the wait", {"x", ""}, "x"},
      {"x, then the mark after the wait", {"x", "\u0304"}, "x" + noCode},
      {"x, then y", {"xy"}, "xy"},
      {"x twice, then the mark", {"xx\u0304"}, "x" + code(129)},
      {"x with another mark", {"x\u0301"}, "x" + noCode},
      {"x, then Up", {"x\x1b[A"}, "x" + scan(72)},
      {"x, then Enter", {"x\r"}, "x\r"},
      {"x, then Escape", {"x\x1b", ""}, "x\x1b"},
      {"x, then Alt+129", {"x\x1b" "1\x1b" "2\x1b" "9"}, "x" + code(129)},
      {"x, then UTF-8 cut by the wait", {"x\xcc", ""}, "x"},
      {"a character the calculator lacks", {"a€b"}, "a" + noCode + "b"},
      {"a mark alone", {"\u0304"}, noCode},
      {"Alt+149", {"\x1b" "1\x1b" "4\x1b" "9"}, code(149)},
      {"Alt+65, then x", {"\x1b" "6\x1b" "5x", ""}, "Ax"},
      {"Ctrl+Backspace", {"\x08"}, "\x7f"},
      {"C1 control", {"\u0087"}, code(135)},
      {"Linux console Alt-keypad code", {"\u00fc"}, code(252), true},
  };
  return table;
}

// Feeds each group of pieces; the wait runs out between groups.
std::string decode(const Row& row, const std::vector<std::vector<std::string>>& groups,
                   KeyDecoder& decoder, const console::TypedCharacterSet* typed) {
  console::resetKeyDecoder(decoder, row.linuxConsole);
  std::string codes;
  console::setTypedCharacterSet(decoder, typed, codes);
  for (size_t g = 0; g < groups.size(); ++g) {
    for (const std::string& piece : groups[g]) console::feedKeyBytes(decoder, piece, codes);
    if (g + 1 < groups.size()) {
      // The table's wait is one the caller really makes: the decoder asks for a time-out.
      EXPECT_NE(console::keyWaitTimeoutMs(decoder), -1) << row.name << ": nothing to wait for";
      console::expireKeyWait(decoder, codes);
    }
  }
  EXPECT_EQ(console::keyWaitTimeoutMs(decoder), -1) << row.name << ": still waiting";
  EXPECT_EQ(decoder.reportedRow, row.reportedRow) << row.name;
  EXPECT_EQ(decoder.reportedColumn, row.reportedColumn) << row.name;
  return codes;
}

// Each row decoded whole, split at every byte and byte by byte.
void expectDecodes(const std::vector<Row>& table, const console::TypedCharacterSet* typed) {
  for (const Row& row : table) {
    KeyDecoder decoder;
    std::vector<std::vector<std::string>> whole;
    for (const std::string& part : row.parts) whole.push_back({part});
    EXPECT_EQ(numbers(decode(row, whole, decoder, typed)), numbers(row.codes)) << row.name;

    for (size_t p = 0; p < row.parts.size(); ++p) {
      const std::string& part = row.parts[p];
      for (size_t at = 1; at < part.size(); ++at) {
        auto split = whole;
        split[p] = {part.substr(0, at), part.substr(at)};
        EXPECT_EQ(numbers(decode(row, split, decoder, typed)), numbers(row.codes))
            << row.name << ", split after byte " << at;
      }
    }

    auto bytes = whole;
    for (size_t p = 0; p < row.parts.size(); ++p) {
      bytes[p].clear();
      for (char c : row.parts[p]) bytes[p].push_back(std::string(1, c));
    }
    EXPECT_EQ(numbers(decode(row, bytes, decoder, typed)), numbers(row.codes))
        << row.name << ", byte by byte";
  }
}

TEST(KeyDecoder, SequencesWholeSplitAtEveryByteAndByteByByte) { expectDecodes(rows(), nullptr); }

TEST(KeyDecoder, CharactersTypedInTheCalculatorsSet) {
  expectDecodes(calculatorRows(), &kCalculator);
}

// Every code 1-255 can be typed twice over: as its glyph in UTF-8, and with Alt and three digits.
TEST(KeyDecoder, EveryCodeCanBeTyped) {
  for (int value = 1; value < 256; ++value) {
    std::string glyph;
    console::appendCp437AsUtf8(static_cast<uint8_t>(value), glyph);
    const std::string digits = std::to_string(1000 + value).substr(1);
    const std::string altDigits = {'\x1b', digits[0], '\x1b', digits[1], '\x1b', digits[2]};
    for (const std::string& typed : {glyph, altDigits}) {
      KeyDecoder decoder;
      console::resetKeyDecoder(decoder, false);
      std::string codes;
      console::feedKeyBytes(decoder, typed, codes);
      EXPECT_EQ(numbers(codes), numbers(code(value))) << "typed " << numbers(typed);
    }
  }
}

// Every code 32-255 of the calculator's set can be typed as the character the calculator shows
// for it, and the set can be left again: code page 437 gives the codes once more.
TEST(KeyDecoder, EveryCalculatorCodeCanBeTypedAsItsCharacter) {
  KeyDecoder decoder;
  console::resetKeyDecoder(decoder, false);
  std::string codes;
  console::setTypedCharacterSet(decoder, &kCalculator, codes);
  for (int value = 32; value < 256; ++value) {
    const std::string typed = listing::calculatorCharacterUtf8(static_cast<uint8_t>(value));
    codes.clear();
    console::feedKeyBytes(decoder, typed, codes);
    if (console::keyWaitTimeoutMs(decoder) != -1) console::expireKeyWait(decoder, codes);
    EXPECT_EQ(numbers(codes), numbers(code(value))) << "typed " << numbers(typed);
  }
  codes.clear();
  console::feedKeyBytes(decoder, "x", codes);
  console::setTypedCharacterSet(decoder, nullptr, codes);  // the held x goes first
  console::feedKeyBytes(decoder, "üπ", codes);
  EXPECT_EQ(numbers(codes), numbers("x" + code(129) + code(227)));
  EXPECT_EQ(console::keyWaitTimeoutMs(decoder), -1);
}

TEST(KeyDecoder, BackspaceIsTheTerminalsEraseByte) {
  struct Case {
    uint8_t eraseByte;
    const char* typed;
    const char* codes;
  };
  for (const Case& c : {Case{127, "\x7f\x08", "\x08\x7f"}, Case{8, "\x08\x7f", "\x08\x7f"}}) {
    KeyDecoder decoder;
    console::resetKeyDecoder(decoder, false);
    decoder.eraseByte = c.eraseByte;
    std::string codes;
    console::feedKeyBytes(decoder, c.typed, codes);
    EXPECT_EQ(codes, c.codes) << "erase byte " << int(c.eraseByte);
  }
}

TEST(KeyDecoder, WaitsShortlyForEscapeAndLongerForAltDigits) {
  KeyDecoder decoder;
  console::resetKeyDecoder(decoder, false);
  std::string codes;
  EXPECT_EQ(console::keyWaitTimeoutMs(decoder), -1);
  console::feedKeyBytes(decoder, "\x1b", codes);
  EXPECT_GT(console::keyWaitTimeoutMs(decoder), 0);
  EXPECT_LE(console::keyWaitTimeoutMs(decoder), 50);
  console::feedKeyBytes(decoder, "4", codes);
  EXPECT_EQ(console::keyWaitTimeoutMs(decoder), 500);
  EXPECT_EQ(codes, "");
}

}  // namespace
