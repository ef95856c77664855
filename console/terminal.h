// Between the console's logic and the terminal: where the 80 x 25 console stands on the terminal,
// what the terminal shows as far as the driver knows, the renderer that turns the difference into
// ANSI bytes, and the driver on the controlling terminal.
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
  uint8_t ch = ' ';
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

// Appends to `out` the bytes that bring the terminal from `shown` to `state` and updates `shown`
// (and the placement, when a terminal under 25 rows must follow the cursor).
void renderUpdate(Shown& shown, Placement& placement, const ConsoleState& state,
                  const Changes& changes, bool noColor, std::string& out);

// The scrolls and bells of the console since the last update, taken (for a renderer outside the
// driver: its tests and benchmark).
Changes takeChanges();

// The terminal driver on the controlling terminal.

// What the console learns of the terminal at start.
struct TerminalStart {
  int column = 1, row = 1;  // the cursor's console position
  uint8_t eraseByte = 127;  // the byte its Backspace sends (termios VERASE)
  int reportedRow = 0, reportedColumn = 0;  // its answer to the cursor query; 0: none came
};

// Opens /dev/tty in raw mode and finds where the console stands. False with the reason in
// `error` when there is no terminal.
bool openTerminal(TerminalStart& start, std::string& error);

// Sends what changed, in one write. `othersWriteNext`: something else may write to the terminal
// now (standard output on the same terminal), so its cursor and attribute are not trusted after.
void updateTerminal(const ConsoleState& state, Changes& changes, bool othersWriteNext = false);

// Waits up to `timeoutMs` (-1: no limit, 0: no wait) for key bytes and appends them to `bytes`.
// A resize ends the wait (the next update draws the console again); a SIGINT sets `interrupted`.
void readTerminal(int timeoutMs, std::string& bytes, bool& interrupted);

// Sounds a tone of `hertz` for `milliseconds` (the bell; its pitch on the Linux console).
void terminalTone(int hertz, int milliseconds);

// Off: a hang-up ends the program (the signal takes its course; a write or read that finds the
// terminal gone is a fatal I/O error). On: a hang-up only stops the drawing.
void setTerminalHangupFinishes(bool on);

// Brings the terminal up to date with `state` one last time and gives it back as it was found.
// Safe to call more than once.
void closeTerminal(const ConsoleState& state, Changes& changes);

}  // namespace console
