// The calculator's character set, written once: the code of every character, its Unicode form,
// its mnemonic, and the look-alikes that listings written on a PC use.
#include "listing/calculator_characters.h"

#include <array>
#include <cstddef>
#include <iterator>

#include "os/text.h"

namespace listing {

namespace {

// Every code of the HP48's character set, from the character-code table of HP's HP 48 manuals
// (with the mnemonics that the ASCII transfer form writes in translation mode 3), checked against
// the Unicode chart of the RPL character set (Wikipedia, "RPL character set") and Debug4x's table
// of escapes. 0 to 127 are ASCII, but that the calculator shows 31 as an ellipsis and 127 as a grey
// box (0 to 30 are control characters, each a small black box on its screen but 10, its line end);
// 128 to 159 are its mathematical and Greek signs; 160 to 255 are Latin-1 (160 a no-break space).
// Columns: code, the character in Unicode, a combining mark after it, the mnemonic.
constexpr CalculatorCharacter kCharacters[] = {
    {0, U'\0', 0, {}},                  // NUL
    {1, U'\u0001', 0, {}},              // SOH
    {2, U'\u0002', 0, {}},              // STX
    {3, U'\u0003', 0, {}},              // ETX
    {4, U'\u0004', 0, {}},              // EOT
    {5, U'\u0005', 0, {}},              // ENQ
    {6, U'\u0006', 0, {}},              // ACK
    {7, U'\u0007', 0, {}},              // BEL
    {8, U'\u0008', 0, {}},              // BS
    {9, U'\u0009', 0, {}},              // HT (tab)
    {10, U'\u000A', 0, {}},             // LF, the calculator's line end
    {11, U'\u000B', 0, {}},             // VT
    {12, U'\u000C', 0, {}},             // FF
    {13, U'\u000D', 0, {}},             // CR (carriage return)
    {14, U'\u000E', 0, {}},             // SO
    {15, U'\u000F', 0, {}},             // SI
    {16, U'\u0010', 0, {}},             // DLE
    {17, U'\u0011', 0, {}},             // DC1
    {18, U'\u0012', 0, {}},             // DC2
    {19, U'\u0013', 0, {}},             // DC3
    {20, U'\u0014', 0, {}},             // DC4
    {21, U'\u0015', 0, {}},             // NAK
    {22, U'\u0016', 0, {}},             // SYN
    {23, U'\u0017', 0, {}},             // ETB
    {24, U'\u0018', 0, {}},             // CAN
    {25, U'\u0019', 0, {}},             // EM
    {26, U'\u001A', 0, {}},             // SUB
    {27, U'\u001B', 0, {}},             // ESC
    {28, U'\u001C', 0, {}},             // FS
    {29, U'\u001D', 0, {}},             // GS
    {30, U'\u001E', 0, {}},             // RS
    {31, U'\u2026', 0, {}},             // …
    {32, U' ', 0, {}},
    {33, U'!', 0, {}},
    {34, U'"', 0, {}},
    {35, U'#', 0, {}},
    {36, U'$', 0, {}},
    {37, U'%', 0, {}},
    {38, U'&', 0, {}},
    {39, U'\'', 0, {}},
    {40, U'(', 0, {}},
    {41, U')', 0, {}},
    {42, U'*', 0, {}},
    {43, U'+', 0, {}},
    {44, U',', 0, {}},
    {45, U'-', 0, {}},
    {46, U'.', 0, {}},
    {47, U'/', 0, {}},
    {48, U'0', 0, {}},
    {49, U'1', 0, {}},
    {50, U'2', 0, {}},
    {51, U'3', 0, {}},
    {52, U'4', 0, {}},
    {53, U'5', 0, {}},
    {54, U'6', 0, {}},
    {55, U'7', 0, {}},
    {56, U'8', 0, {}},
    {57, U'9', 0, {}},
    {58, U':', 0, {}},
    {59, U';', 0, {}},
    {60, U'<', 0, {}},
    {61, U'=', 0, {}},
    {62, U'>', 0, {}},
    {63, U'?', 0, {}},
    {64, U'@', 0, {}},
    {65, U'A', 0, {}},
    {66, U'B', 0, {}},
    {67, U'C', 0, {}},
    {68, U'D', 0, {}},
    {69, U'E', 0, {}},
    {70, U'F', 0, {}},
    {71, U'G', 0, {}},
    {72, U'H', 0, {}},
    {73, U'I', 0, {}},
    {74, U'J', 0, {}},
    {75, U'K', 0, {}},
    {76, U'L', 0, {}},
    {77, U'M', 0, {}},
    {78, U'N', 0, {}},
    {79, U'O', 0, {}},
    {80, U'P', 0, {}},
    {81, U'Q', 0, {}},
    {82, U'R', 0, {}},
    {83, U'S', 0, {}},
    {84, U'T', 0, {}},
    {85, U'U', 0, {}},
    {86, U'V', 0, {}},
    {87, U'W', 0, {}},
    {88, U'X', 0, {}},
    {89, U'Y', 0, {}},
    {90, U'Z', 0, {}},
    {91, U'[', 0, {}},
    {92, U'\\', 0, {}},
    {93, U']', 0, {}},
    {94, U'^', 0, {}},
    {95, U'_', 0, {}},
    {96, U'`', 0, {}},
    {97, U'a', 0, {}},
    {98, U'b', 0, {}},
    {99, U'c', 0, {}},
    {100, U'd', 0, {}},
    {101, U'e', 0, {}},
    {102, U'f', 0, {}},
    {103, U'g', 0, {}},
    {104, U'h', 0, {}},
    {105, U'i', 0, {}},
    {106, U'j', 0, {}},
    {107, U'k', 0, {}},
    {108, U'l', 0, {}},
    {109, U'm', 0, {}},
    {110, U'n', 0, {}},
    {111, U'o', 0, {}},
    {112, U'p', 0, {}},
    {113, U'q', 0, {}},
    {114, U'r', 0, {}},
    {115, U's', 0, {}},
    {116, U't', 0, {}},
    {117, U'u', 0, {}},
    {118, U'v', 0, {}},
    {119, U'w', 0, {}},
    {120, U'x', 0, {}},
    {121, U'y', 0, {}},
    {122, U'z', 0, {}},
    {123, U'{', 0, {}},
    {124, U'|', 0, {}},
    {125, U'}', 0, {}},
    {126, U'~', 0, {}},
    {127, U'▒', 0, {}},                 // a grey box
    {128, U'∡', 0, "<)"},
    {129, U'x', U'\u0304', "x-"},       // x̄: x and a combining macron
    {130, U'∇', 0, ".V"},
    {131, U'√', 0, "v/"},
    {132, U'∫', 0, ".S"},
    {133, U'Σ', 0, "GS"},
    {134, U'▶', 0, "|>"},
    {135, U'π', 0, "pi"},
    {136, U'∂', 0, ".d"},
    {137, U'≤', 0, "<="},
    {138, U'≥', 0, ">="},
    {139, U'≠', 0, "=/"},
    {140, U'α', 0, "Ga"},
    {141, U'→', 0, "->"},
    {142, U'←', 0, "<-"},
    {143, U'↓', 0, "|v"},
    {144, U'↑', 0, "|^"},
    {145, U'γ', 0, "Gg"},
    {146, U'δ', 0, "Gd"},
    {147, U'ε', 0, "Ge"},
    {148, U'η', 0, "Gn"},
    {149, U'θ', 0, "Gh"},
    {150, U'λ', 0, "Gl"},
    {151, U'ρ', 0, "Gr"},
    {152, U'σ', 0, "Gs"},
    {153, U'τ', 0, "Gt"},
    {154, U'ω', 0, "Gw"},
    {155, U'Δ', 0, "GD"},
    {156, U'Π', 0, "PI"},
    {157, U'Ω', 0, "GW"},
    {158, U'■', 0, "[]"},
    {159, U'∞', 0, "oo"},
    {160, U'\u00A0', 0, {}},            // no-break space
    {161, U'¡', 0, {}},
    {162, U'¢', 0, {}},
    {163, U'£', 0, {}},
    {164, U'¤', 0, {}},
    {165, U'¥', 0, {}},
    {166, U'¦', 0, {}},
    {167, U'§', 0, {}},
    {168, U'¨', 0, {}},
    {169, U'©', 0, {}},
    {170, U'ª', 0, {}},
    {171, U'«', 0, "<<"},
    {172, U'¬', 0, {}},
    {173, U'\u00AD', 0, {}},            // soft hyphen
    {174, U'®', 0, {}},
    {175, U'¯', 0, {}},
    {176, U'°', 0, "^o"},
    {177, U'±', 0, {}},
    {178, U'²', 0, {}},
    {179, U'³', 0, {}},
    {180, U'´', 0, {}},
    {181, U'µ', 0, "Gm"},
    {182, U'¶', 0, {}},
    {183, U'·', 0, {}},
    {184, U'¸', 0, {}},
    {185, U'¹', 0, {}},
    {186, U'º', 0, {}},
    {187, U'»', 0, ">>"},
    {188, U'¼', 0, {}},
    {189, U'½', 0, {}},
    {190, U'¾', 0, {}},
    {191, U'¿', 0, {}},
    {192, U'À', 0, {}},
    {193, U'Á', 0, {}},
    {194, U'Â', 0, {}},
    {195, U'Ã', 0, {}},
    {196, U'Ä', 0, {}},
    {197, U'Å', 0, {}},
    {198, U'Æ', 0, {}},
    {199, U'Ç', 0, {}},
    {200, U'È', 0, {}},
    {201, U'É', 0, {}},
    {202, U'Ê', 0, {}},
    {203, U'Ë', 0, {}},
    {204, U'Ì', 0, {}},
    {205, U'Í', 0, {}},
    {206, U'Î', 0, {}},
    {207, U'Ï', 0, {}},
    {208, U'Ð', 0, {}},
    {209, U'Ñ', 0, {}},
    {210, U'Ò', 0, {}},
    {211, U'Ó', 0, {}},
    {212, U'Ô', 0, {}},
    {213, U'Õ', 0, {}},
    {214, U'Ö', 0, {}},
    {215, U'×', 0, ".x"},
    {216, U'Ø', 0, "O/"},
    {217, U'Ù', 0, {}},
    {218, U'Ú', 0, {}},
    {219, U'Û', 0, {}},
    {220, U'Ü', 0, {}},
    {221, U'Ý', 0, {}},
    {222, U'Þ', 0, {}},
    {223, U'ß', 0, "Gb"},
    {224, U'à', 0, {}},
    {225, U'á', 0, {}},
    {226, U'â', 0, {}},
    {227, U'ã', 0, {}},
    {228, U'ä', 0, {}},
    {229, U'å', 0, {}},
    {230, U'æ', 0, {}},
    {231, U'ç', 0, {}},
    {232, U'è', 0, {}},
    {233, U'é', 0, {}},
    {234, U'ê', 0, {}},
    {235, U'ë', 0, {}},
    {236, U'ì', 0, {}},
    {237, U'í', 0, {}},
    {238, U'î', 0, {}},
    {239, U'ï', 0, {}},
    {240, U'ð', 0, {}},
    {241, U'ñ', 0, {}},
    {242, U'ò', 0, {}},
    {243, U'ó', 0, {}},
    {244, U'ô', 0, {}},
    {245, U'õ', 0, {}},
    {246, U'ö', 0, {}},
    {247, U'÷', 0, ":-"},
    {248, U'ø', 0, {}},
    {249, U'ù', 0, {}},
    {250, U'ú', 0, {}},
    {251, U'û', 0, {}},
    {252, U'ü', 0, {}},
    {253, U'ý', 0, {}},
    {254, U'þ', 0, {}},
    {255, U'ÿ', 0, {}},
};
static_assert(std::size(kCharacters) == 256);

// Each row stands at the index of its code.
constexpr bool inCodeOrder() {
  for (size_t i = 0; i < std::size(kCharacters); ++i)
    if (kCharacters[i].code != i) return false;
  return true;
}
static_assert(inCodeOrder());

// The codes whose character is not the code point of their number (31, 127, 128 to 159), and those
// with a mnemonic, found once by the compiler: the lookups compare only these.
constexpr bool ownCharacter(const CalculatorCharacter& c) {
  return c.character != c.code || c.mark != 0;
}
constexpr bool hasMnemonic(const CalculatorCharacter& c) { return !c.mnemonic.empty(); }
template <bool (*has)(const CalculatorCharacter&)>
constexpr auto codesWhere() {
  constexpr size_t count = [] {
    size_t n = 0;
    for (const CalculatorCharacter& c : kCharacters) n += has(c) ? 1 : 0;
    return n;
  }();
  std::array<uint8_t, count> codes{};
  size_t next = 0;
  for (const CalculatorCharacter& c : kCharacters)
    if (has(c)) codes[next++] = c.code;
  return codes;
}
constexpr auto kOwnCharacterCodes = codesWhere<ownCharacter>();
constexpr auto kMnemonicCodes = codesWhere<hasMnemonic>();
static_assert(std::size(kOwnCharacterCodes) == 2 + 32);
static_assert(std::size(kMnemonicCodes) == 32 + 8);

// Characters that listings written on a PC hold for some of the calculator's: HP's manuals and
// Rosetta Code's RPL pages in Unicode write the program brackets as ≪ ≫, macOS types ∆ for Δ,
// Unicode has a plain angle ∠ beside the calculator's ∡, typographic quotes and the minus sign
// stand for ASCII's, and Unicode charts of the RPL set show some codes with a neighbour of their
// glyph (► for ▶, █ for ■, ∅ for Ø, β for ß, x with a combining overline for x̄).
// Columns: the character, a combining mark after it, the calculator's code.
struct LookAlike {
  char32_t character;
  char32_t mark;
  uint8_t code;
};
constexpr LookAlike kLookAlikes[] = {
    {U'≪', 0, 171},
    {U'≫', 0, 187},
    {U'∆', 0, 155},
    {U'∠', 0, 128},
    {U'∑', 0, 133},
    {U'∏', 0, 156},
    {U'μ', 0, 181},
    {U'\u2126', 0, 157},  // Ω, the ohm sign
    {U'►', 0, 134},
    {U'█', 0, 158},
    {U'∅', 0, 216},
    {U'β', 0, 223},
    {U'x', U'\u0305', 129},
    {U'−', 0, '-'},
    {U'‘', 0, '\''},
    {U'’', 0, '\''},
    {U'“', 0, '"'},
    {U'”', 0, '"'},
};
static_assert(std::size(kLookAlikes) == 18);

// The characters that some code has with a combining mark after them, found once by the compiler.
constexpr size_t kMarkBaseCount = [] {
  size_t n = 0;
  for (const CalculatorCharacter& c : kCharacters) n += c.mark != 0 ? 1 : 0;
  for (const LookAlike& l : kLookAlikes) n += l.mark != 0 ? 1 : 0;
  return n;
}();
constexpr auto kMarkBases = [] {
  std::array<char32_t, kMarkBaseCount> bases{};
  size_t next = 0;
  for (const CalculatorCharacter& c : kCharacters)
    if (c.mark != 0) bases[next++] = c.character;
  for (const LookAlike& l : kLookAlikes)
    if (l.mark != 0) bases[next++] = l.character;
  return bases;
}();

}  // namespace

const CalculatorCharacter& calculatorCharacter(uint8_t code) { return kCharacters[code]; }

std::string calculatorCharacterUtf8(uint8_t code) {
  const CalculatorCharacter& c = kCharacters[code];
  std::string text;
  os::appendUtf8(text, c.character);
  if (c.mark != 0) os::appendUtf8(text, c.mark);
  return text;
}

int calculatorCode(char32_t character, char32_t mark) {
  // ASCII and Latin-1 are the calculator's own codes.
  if (character < 128 && mark == 0) return static_cast<int>(character);
  if (character >= 160 && character <= 255 && mark == 0) return static_cast<int>(character);
  for (uint8_t code : kOwnCharacterCodes) {
    const CalculatorCharacter& c = kCharacters[code];
    if (c.character == character && c.mark == mark) return code;
  }
  for (const LookAlike& l : kLookAlikes)
    if (l.character == character && l.mark == mark) return l.code;
  return -1;
}

bool takesMark(char32_t character) {
  for (char32_t base : kMarkBases)
    if (base == character) return true;
  return false;
}

int codeOfMnemonic(std::string_view two) {
  if (two.size() != 2) return -1;
  for (uint8_t code : kMnemonicCodes)
    if (kCharacters[code].mnemonic == two) return code;
  return -1;
}

}  // namespace listing
