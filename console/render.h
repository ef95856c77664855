// The renderer: where the 80 x 25 console stands on a terminal, what the terminal shows as far as
// the driver knows, and the ANSI bytes that bring it from that to the console's state. Pure: it
// writes to strings, never to the terminal.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/console.h"

namespace console {

// A scroll of the console window by whole rows (full-width windows only), as the console did it.
struct Scroll {
  int top, bottom;  // console rows, inclusive
  int count;        // rows scrolled up
};

// What happened on the console since the last update, besides the cells themselves.
struct Changes {
  static constexpr int kMaxScrolls = 8;
  Scroll scrolls[kMaxScrolls];  // in the order they happened
  int scrollCount = 0;
  int bells = 0;  // bells rung
};

// Where the console stands on the terminal.
struct Placement {
  int termColumns = kColumns, termRows = kRows;  // the terminal's size
  int firstRow = 1;         // terminal row that shows console row `viewTop`
  int viewTop = 1;          // first console row shown (above 1 only on a terminal under 25 rows)
  int rows = kRows;         // console rows shown
  int columns = kColumns;   // console columns shown
};

// The console on a terminal of the size, so that the cursor at terminal row `cursorRow` is on
// console row `consoleRow`: 1 for the first start (returns the console row then), or the console's
// row after a resize. `consoleRow` 0: choose it (a fresh start).
Placement placeConsole(int termColumns, int termRows, int cursorRow, int& consoleRow);

// The line a program leaves on standard error as it ends on a terminal that shows only part of the
// console ("lcdpage: the screen is 80 x 25, the terminal 60 x 20: ..."), saying how large the
// terminal must be; empty when it shows all of the console.
std::string outOfViewNote(const Placement& placement, std::string_view program);

// Keeps the console's cursor row inside the view of a terminal under 25 rows; true when the view
// moved (everything shown must then be drawn again).
bool followCursor(Placement& placement, int consoleRow);

// One cell as the terminal shows it, as far as the driver knows.
struct ShownCell {
  char32_t ch = U' ';    // its character, in Unicode
  char32_t mark = 0;     // a combining mark drawn on it, or 0
  Attribute attr = kDefaultAttribute;  // as rendered (without colours under NO_COLOR)
  bool known = false;                  // false: the terminal shows something of its own
};

// The terminal as the last update left it.
struct Shown {
  ShownCell cells[kRows][kColumns];  // by console position
  int cursorRow = 0, cursorColumn = 0;  // terminal position; 0: unknown
  Attribute sgr = kDefaultAttribute;     // the attribute the terminal writes in
  bool sgrKnown = false;
};

// Forgets what the terminal shows (after a resize): the next render draws every written cell.
void forgetShown(Shown& shown);

// The bytes that give the terminal back as the program ends: attributes reset, the cursor visible
// and placed where the console's cursor is, at the start of a line for the shell's prompt.
std::string restoreBytes(const Placement& placement, const ConsoleState& state, bool linuxConsole);

// The bytes of a tone of `hertz` for `milliseconds`: the bell, with its pitch and duration set
// first on the Linux console.
std::string toneBytes(int hertz, int milliseconds, bool linuxConsole);

// Appends to `out` the bytes that bring the terminal from `shown` to `state` and updates `shown`
// (and the placement, when a terminal under 25 rows must follow the cursor).
void renderUpdate(Shown& shown, Placement& placement, const ConsoleState& state,
                  const Changes& changes, bool noColor, std::string& out);

// The scrolls and bells the console kept since the last update, taken (for a renderer outside the
// driver: its tests and benchmark).
Changes takeChanges();

}  // namespace console
