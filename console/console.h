// The text console both programs talk through: an 80 x 25 screen of code page 437 characters (and,
// cell by cell, characters of another set, such as the calculator's) with DOS attributes, a window with a window-relative cursor, wrapping and scrolling output, line input,
// keys with PC scan codes, and the speaker. The state is plain data (ConsoleState); a terminal
// driver keeps the controlling terminal showing exactly that state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

namespace console {

constexpr int kColumns = 80;
constexpr int kRows = 25;

// A text attribute: bits 0-3 foreground, 4-6 background, 7 blink.
using Attribute = uint8_t;
constexpr Attribute kDefaultAttribute = 7;  // light grey on black

// The 16 DOS colours, as setForeground takes them; a background is one of the first 8.
enum Colour : int {
  kBlack, kBlue, kGreen, kCyan, kRed, kMagenta, kBrown, kLightGrey,
  kDarkGrey, kLightBlue, kLightGreen, kLightCyan, kLightRed, kLightMagenta, kYellow, kWhite,
};
constexpr int kBlink = 128;  // added to a colour for setForeground: the text blinks

// Key codes as getKey gives them: a key's character code, or 0 and then its PC scan code.
constexpr uint8_t kKeyExtended = 0;  // a key without a character code: its scan code follows
constexpr uint8_t kKeyBackspace = 8;
constexpr uint8_t kKeyEnter = 13;
constexpr uint8_t kKeyEscape = 27;
// The scan code after a 0 for a typed character that the typed character set lacks (no PC key
// has this code); only with a set of setTypedCharacters.
constexpr uint8_t kScanNoCode = 255;

// A character set that typed characters are taken in instead of code page 437.
struct TypedCharacterSet {
  // The code of `character` followed by the combining mark `mark` (0: none); -1 if the set lacks it.
  int (*codeOf)(char32_t character, char32_t mark);
  // Whether some code is `character` with a combining mark after it: only then is the character
  // held back for a moment, for the mark that may follow it.
  bool (*takesMark)(char32_t character);
};

// The keys without a character code, in the order of kScanCodes.
enum class Key : uint8_t {
  up, down, right, left, home, end, pageUp, pageDown, insert, del,
  f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12,
};

// PC scan codes of a key without a character code: alone, with Shift, with Ctrl, with Alt.
struct ScanCodes {
  uint8_t plain, shift, ctrl, alt;
};

// The scan codes of each Key on the PC's enhanced keyboard (Shift leaves the grey keys as they
// are), as the key decoder gives them.
constexpr ScanCodes kScanCodes[] = {
    {72, 72, 141, 152},    // Up
    {80, 80, 145, 160},    // Down
    {77, 77, 116, 157},    // Right
    {75, 75, 115, 155},    // Left
    {71, 71, 119, 151},    // Home
    {79, 79, 117, 159},    // End
    {73, 73, 132, 153},    // PgUp
    {81, 81, 118, 161},    // PgDn
    {82, 82, 146, 162},    // Insert
    {83, 83, 147, 163},    // Delete
    {59, 84, 94, 104},     // F1
    {60, 85, 95, 105},     // F2
    {61, 86, 96, 106},     // F3
    {62, 87, 97, 107},     // F4
    {63, 88, 98, 108},     // F5
    {64, 89, 99, 109},     // F6
    {65, 90, 100, 110},    // F7
    {66, 91, 101, 111},    // F8
    {67, 92, 102, 112},    // F9
    {68, 93, 103, 113},    // F10
    {133, 135, 137, 139},  // F11
    {134, 136, 138, 140},  // F12
};
static_assert(std::size(kScanCodes) == static_cast<size_t>(Key::f12) + 1);

// The scan codes of one key, from kScanCodes.
constexpr const ScanCodes& scanCodes(Key key) { return kScanCodes[static_cast<size_t>(key)]; }
// The scan code getKey gives after a 0 for the key alone.
constexpr uint8_t scanCode(Key key) { return scanCodes(key).plain; }

struct Cell {
  uint8_t ch = ' ';  // code page 437, where `unicode` is 0; 0 where it is set
  Attribute attr = kDefaultAttribute;
  bool written = false;  // false until the program writes the cell: the terminal keeps its own
  // A character of another set than code page 437 (the calculator's), in Unicode; 0: `ch` shows.
  char32_t unicode = 0;
  char32_t mark = 0;  // a combining mark drawn on `unicode` (x̄ is x and U+0304), or 0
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
// A text in the terminal's and the file system's character set, UTF-8 (a file name, a parameter),
// written as writeField writes its code page 437 form (utf8ToCp437): one cell a character.
void writeText(std::string_view utf8, int width = 0);
void writeLineEnd();
// One character of another set than code page 437 at the cursor, given in Unicode with the
// combining mark drawn on it (0: none), as writeField writes a byte that shows a glyph. It must
// take one column on a terminal and be no control character.
void writeCharacter(char32_t character, char32_t mark = 0);

// A line edited by the user: characters 32-255 echoed (126 at most), Backspace erases the last,
// Esc all, Enter ends it and echoes a line end. Returns the first `capacity` characters.
std::string readLine(int capacity);

bool keyAvailable();  // a key or a pending scan code waits; consumes nothing
uint8_t getKey();     // 1-255, or 0 and then the scan code at the next call; no echo

// The codes getKey gives for the characters typed from now on: those of `set`, where a character
// the set lacks comes as 0 and kScanNoCode; null (the start): those of code page 437, where such a
// character gives nothing. Alt with decimal digits gives the number's code either way.
void setTypedCharacters(const TypedCharacterSet* set);

void setForeground(int colour);  // colour mod 16, blink exactly when colour >= 16
void restoreColors();            // back to the start-up attribute

// A tone sounds from the wait after startTone for as long as that wait, on the terminal's bell
// (with its pitch and duration on the Linux console); a tone started while one still sounds is
// part of that one.
void startTone(int hertz);
void stopTone();
// Waits the milliseconds, reading keys meanwhile: they wait for getKey, and a Ctrl-Break with the
// check on ends the program at once. The wait of a tone ends early once a key waits, so that keys
// are handled while the tone sounds on.
void waitMs(int milliseconds);

// On (the start value): Ctrl-Break ends the program at its next console write or key read with
// "^C" and a line end, exit code 255. Off: Ctrl-Break reaches getKey as code 3.
void setBreakCheck(bool on);
// With the check on, a Ctrl-Break runs `leave` instead of the echo before the program ends with
// exit code 255: a full-screen program places the cursor as its own end does, so that the shell's
// prompt comes where it belongs. Null: the echo.
void setBreakLeaves(void (*leave)());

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
