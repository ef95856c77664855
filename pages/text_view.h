// The text view of a page: UTF-8, one line per printed line, each cell as the character it depicts.
#pragma once

#include <string>

#include "pages/page_layout.h"

namespace pages {

// What the cell at `line`, `column` shows: " " when empty; the calculator's character where the
// cell is a stand-in of it (x̄ as x and a combining macron), nothing for the second cell of a
// stand-in two cells wide (√ and its bar: "√"); else the glyph printed last.
std::string cellText(const Page& page, int line, int column);

// The page's lines down to its last inked one, each without its trailing blanks and ended by "\n".
std::string pageText(const Page& page);

// One line of `pageText` without its "\n".
std::string lineText(const Page& page, int line);

// The separator between two pages of the text view.
constexpr char kPageSeparator = '\f';

}  // namespace pages
