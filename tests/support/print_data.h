// The calculator's print data as it sends it by wire with flag -34 set, for the tests of printing
// from the calculator: each printout begins with ESC 249 (the 82240B's ECMA-94 set, the
// calculator's own), a line ends with PRTPAR's CR LF, and a screen (PRLCD) is 8 bands of 131
// graphics columns, each band after ESC 131 and ended by LF CR.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace support {

inline const std::string kPrintStart = "\x1b\xf9";

// The screen's size and a pattern on it: squares of 8 x 8 dots, the top left one black.
constexpr int kScreenWidth = 131;
constexpr int kScreenHeight = 64;
inline bool screenDot(int x, int y) { return (x / 8 + y / 8) % 2 == 0; }

// Lines of the calculator's text, each ended by CR LF: PR1 of a string, PRST of a stack.
inline std::string printedLines(const std::vector<std::string>& lines) {
  std::string out = kPrintStart;
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

// One graphics escape: ESC, the count, the columns (bit 0 the top dot).
inline std::string graphics(const std::string& columns) {
  return "\x1b" + std::string(1, static_cast<char>(columns.size())) + columns;
}

// PRLCD of a screen whose dots `dot(x, y)` gives.
template <typename Dot>
std::string printedScreen(Dot dot) {
  std::string out = kPrintStart;
  for (int band = 0; band < kScreenHeight / 8; ++band) {
    std::string columns;
    for (int x = 0; x < kScreenWidth; ++x) {
      int column = 0;
      for (int bit = 0; bit < 8; ++bit)
        if (dot(x, band * 8 + bit)) column |= 1 << bit;
      columns += static_cast<char>(column);
    }
    out += graphics(columns) + "\n\r";
  }
  return out;
}

inline std::string printedScreen() { return printedScreen(screenDot); }

}  // namespace support
