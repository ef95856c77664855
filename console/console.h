// The text console both programs talk through: an 80 x 25 screen of code page 437 characters with
// DOS attributes, a window with a window-relative cursor, wrapping and scrolling output, line input,
// keys with PC scan codes, and the speaker. The state is plain data (ConsoleState); a terminal
// driver keeps the controlling terminal showing exactly that state.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace console {

constexpr int kColumns = 80;
constexpr int kRows = 25;

// A text attribute: bits 0-3 foreground, 4-6 background, 7 blink.
using Attribute = uint8_t;
constexpr Attribute kDefaultAttribute = 7;  // light grey on black

struct Cell {
  uint8_t ch = ' ';  // code page 437
  Attribute attr = kDefaultAttribute;
  bool written = false;  // false until the program writes the cell: the terminal keeps its own
};

struct Window {
  int left, top, right, bottom;  // screen positions, 1-based, inclusive
};

// Everything the console is, as plain data that tests read.
struct ConsoleState {
  Cell cells[kRows][kColumns];  // [row - 1][column - 1]
  Window window{1, 1, kColumns, kRows};
  int cursorX = 1;  // screen column of the cursor, 1-based
  int cursorY = 1;  // screen row of the cursor, 1-based
  Attribute attr = kDefaultAttribute;         // current text attribute
  Attribute startAttr = kDefaultAttribute;    // the attribute found at start, blink cleared
  bool breakCheck = true;                     // Ctrl-Break ends the program
};

// Sets the console up on the controlling terminal (/dev/tty). Without a terminal it says so in one
// line on standard error and ends the program with exit code 1. Registers the terminal restore
// with os::setCleanupHook, so every way out restores the terminal.
void setUp();

// The state, read-only, for tests and for the terminal driver.
const ConsoleState& state();

// Sets up a console with no terminal at all (output goes nowhere, keys come from `keys`, a byte
// string in terminal form as a terminal would send it), as if the screen had shown `startAttr`
// under the cursor. For tests of the console's own logic.
void setUpDetached(std::string_view keys = {}, Attribute startAttr = kDefaultAttribute);
// More keys for the detached console, typed after a pause (a lone Escape before them stays one).
void typeDetached(std::string_view keys);

void setWindow(int left, int top, int right, int bottom);
void clearWindow();
void moveCursor(int column, int row);  // window-relative; outside the window (0 too): ignored
int cursorColumn();                    // window-relative
int cursorRow();                       // window-relative

// Blanks up to `width` if the text is shorter, then the text; bytes 7, 8, 10, 13 act as the bell,
// backspace, line feed and carriage return.
void writeField(std::string_view text, int width = 0);
void writeField(char c, int width = 0);
void writeLineEnd();

// A line edited by the user: characters 32-255 echoed (126 at most), Backspace erases the last,
// Esc all, Enter ends it and echoes a line end. Returns the first `capacity` characters.
std::string readLine(int capacity);

bool keyAvailable();  // a key or a pending scan code waits; consumes nothing
uint8_t getKey();     // 1-255, or 0 and then the scan code at the next call; no echo

void setForeground(int colour);  // colour mod 16, blink exactly when colour >= 16
void restoreColors();            // back to the start-up attribute

void startTone(int hertz);
void stopTone();
void waitMs(int milliseconds);

// On (the start value): Ctrl-Break ends the program at its next console write or key read with
// "^C" and a line end, exit code 255. Off: Ctrl-Break reaches getKey as code 3.
void setBreakCheck(bool on);

// Off (the start value): a terminal that goes away (its hang-up signal, or a write or read that
// finds it gone) ends the program, as at a prompt that can no longer be answered. On: the program
// goes on without it; nothing more is drawn, and the way out keeps the program's own exit code. A
// program turns it on once its work must not be cut short (a print job under way). A key wait on
// a terminal that has gone still ends the program: no key can come.
void setHangupFinishes(bool on);

// Brings the terminal up to date with the state now (before a blocking operation: the printer,
// a file). Key waits and the exit do this by themselves.
void flush();

}  // namespace console
