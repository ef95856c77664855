// The text view of a page: UTF-8, one line per printed line, an overprinted cell as one character.
#pragma once

#include <string>

#include "pages/page_layout.h"

namespace pages {

// What a cell shows: " " when empty; for overprinted glyphs the character their composition
// stands for where there is one, else the glyph printed last.
std::string cellText(const Cell& cell);

// The page's lines down to its last inked one, each without its trailing blanks and ended by "\n".
std::string pageText(const Page& page);

// One line of `pageText` without its "\n".
std::string lineText(const Page& page, int line);

// The separator between two pages of the text view.
constexpr char kPageSeparator = '\f';

}  // namespace pages
