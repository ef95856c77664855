// What qaxprint's 80-column screen shows, for the suites that run it in the end-to-end harness.
#pragma once

#include <string>

#include "tests/e2e/harness.h"

namespace support {

inline const std::string kBlankRow(80, ' ');

// A text placed at a column of an otherwise blank row.
inline std::string rowWith(int column, const std::string& text) {
  std::string row = kBlankRow;
  row.replace(static_cast<size_t>(column - 1), text.size(), text);
  return row;
}

// The printer prompt: the printer is not connected, a key tries again.
inline bool showsOperatorPrompt(const e2e::Session& s) {
  return s.rowText(12) == rowWith(27, "Attention:  No printer connection!") &&
         s.rowText(14) == rowWith(32, " activate printer !") &&
         s.rowText(17) == rowWith(35, "Press a key !                  (Quit = ESC ! )");
}

}  // namespace support
