// What the terminal type (TERM) says of the terminal, from its compiled terminfo entry: whether
// it can place the cursor, which the console's screen needs on every update.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace console {

enum class CursorAddressing {
  Yes,      // the entry has cursor_address (cup)
  No,       // "dumb", or an entry without cup (a printing terminal, an editor's shell buffer)
  Unknown,  // no TERM, or no entry for it: the terminal is taken to be an ANSI one
};

// The folders terminfo entries are looked up in, in the order ncurses looks: $TERMINFO,
// ~/.terminfo, $TERMINFO_DIRS (an empty member is the system's folders), then the system's.
std::vector<std::string> terminfoFolders();

// What the terminal type's entry in the first of `folders` that holds one says.
CursorAddressing cursorAddressing(std::string_view type, const std::vector<std::string>& folders);

}  // namespace console
