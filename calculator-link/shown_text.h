// Names as this program shows them on a terminal: a control byte in a file's or a variable's
// name would move the cursor or change colours, so it is shown escaped.
#pragma once

#include <string>
#include <string_view>

namespace calculator_link {

// `text` with each control byte (C0, DEL, and C1 as UTF-8 encodes it) and each byte that is no
// part of a UTF-8 character as \xNN; other characters as they are ("A\x1bB" shows as "A\x1BB").
std::string shown(std::string_view text);

}  // namespace calculator_link
