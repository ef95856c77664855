// Turns the bytes a terminal sends for key presses into DOS key codes: a character code 1-255, or
// 0 followed by the PC scan code. Plain data and pure functions: no I/O, no clock (the caller tells
// when its wait for more bytes ran out).
//
// Every code 1-255 can be typed: printable ASCII as it is; Ctrl with a letter 1-26, Ctrl with
// \ ] ^ _ 28-31, Tab 9, Enter 13, Escape 27; Backspace 8 (the terminal's erase byte, usually 127)
// and Ctrl+Backspace 127 (then byte 8); a character of code page 437 typed as UTF-8 (ü 129, ò 149),
// or of the typed character set that replaces it (the calculator's: π 135, ü 252); and any code at
// all with Alt and its decimal digits, as with Alt and the keypad on a PC.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/console.h"

namespace console {

// Where the decoder stands inside a key sequence.
enum class KeyPhase : uint8_t {
  ground,         // between keys
  escape,         // ESC came: Escape itself, Alt with a key, or the start of a sequence
  escapeEscape,   // ESC ESC: Alt with a key sequence (ESC ESC [ A), or two Escapes
  csi,            // ESC [ and its parameter bytes so far
  ss3,            // ESC O and its parameter bytes so far
  linuxFunction,  // ESC [ [: the Linux console's F1-F5 follow
  string,         // inside an OSC, DCS or APC string: dropped up to its terminator
  stringEscape,   // ESC inside such a string: a backslash ends it
  utf8,           // the first bytes of a UTF-8 character
};

// Parameter bytes kept of one CSI or SS3 sequence; a longer one is dropped whole.
constexpr size_t kMaxSequenceBytes = 32;

struct KeyDecoder {
  bool linuxConsole = false;  // TERM=linux: U+0080..U+00FF are the console's Alt-keypad codes
  // The terminal's erase character (termios VERASE, 8 or 127), which Backspace sends; the other
  // of the two is Ctrl+Backspace.
  uint8_t eraseByte = 127;
  KeyPhase phase = KeyPhase::ground;
  std::string pending;     // CSI/SS3 parameter bytes, or the bytes of an unfinished UTF-8 character
  bool malformed = false;  // the CSI/SS3 sequence broke its syntax or outgrew pending
  bool alt = false;        // the CSI/SS3 sequence came after an extra ESC: Alt was held
  char introducer = 0;     // the byte after ESC that began a string while it is empty; then 0
  int altDigits = 0;       // decimal digits typed with Alt so far (0-2)
  int altValue = 0;        // the code they compose
  // The terminal's last cursor position report (ESC [ row ; column R, its answer to ESC [ 6 n),
  // dropped from the keys; 0 while none came.
  int reportedRow = 0;
  int reportedColumn = 0;
  const TypedCharacterSet* typed = nullptr;  // the set typed characters are taken in; null: 437
  char32_t held = 0;  // with a typed set: a character typed that a combining mark may still follow
};

// The longest wait for the rest of a sequence before a lone Escape counts as Escape.
constexpr int kEscapeTimeoutMs = 40;
// The wait after an Alt digit before the composed code is delivered.
constexpr int kAltComposeTimeoutMs = 500;
// The wait for a combining mark after a character that may take one (a terminal sends the two
// together), before the character counts alone.
constexpr int kMarkTimeoutMs = 40;

void resetKeyDecoder(KeyDecoder& decoder, bool linuxConsole);

// Takes the characters typed from now on in `set` (null: code page 437); a character held for its
// mark is delivered first, in the set it was typed in.
void setTypedCharacterSet(KeyDecoder& decoder, const TypedCharacterSet* set, std::string& codes);

// Feeds bytes from the terminal; appends the codes of every complete key to `codes`. A key's
// 0 and scan code always come in the same call.
void feedKeyBytes(KeyDecoder& decoder, std::string_view bytes, std::string& codes);

// How long the caller may wait for more bytes before it must call expireKeyWait; -1: no limit.
int keyWaitTimeoutMs(const KeyDecoder& decoder);

// No byte came within keyWaitTimeoutMs: a pending lone Escape becomes 27, pending Alt digits
// deliver their code, a held character its own, an unfinished sequence is dropped or delivered as
// what it can be.
void expireKeyWait(KeyDecoder& decoder, std::string& codes);

}  // namespace console
