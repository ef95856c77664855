// Turns the bytes a terminal sends for key presses into DOS key codes: a character code 1-255, or
// 0 followed by the PC scan code. Plain data and pure functions: no I/O, no clock (the caller tells
// when its wait for more bytes ran out).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace console {

struct KeyDecoder {
  bool linuxConsole = false;  // TERM=linux: U+0080..U+00FF are the console's Alt-keypad codes
  std::string pending;        // bytes of an unfinished sequence (escape or UTF-8)
  int altDigits = 0;          // decimal digits typed with Alt so far (0-3)
  int altValue = 0;           // the code they compose
};

// The longest wait for the rest of a sequence before a lone Escape counts as Escape.
constexpr int kEscapeTimeoutMs = 40;
// The wait after an Alt digit before the composed code is delivered.
constexpr int kAltComposeTimeoutMs = 500;

void resetKeyDecoder(KeyDecoder& decoder, bool linuxConsole);

// Feeds bytes from the terminal; appends the codes of every complete key to `codes`.
void feedKeyBytes(KeyDecoder& decoder, std::string_view bytes, std::string& codes);

// How long the caller may wait for more bytes before it must call expireKeyWait; -1: no limit.
int keyWaitTimeoutMs(const KeyDecoder& decoder);

// No byte came within keyWaitTimeoutMs: a pending lone Escape becomes 27, pending Alt digits
// deliver their code, an unfinished sequence is dropped or delivered as what it can be.
void expireKeyWait(KeyDecoder& decoder, std::string& codes);

}  // namespace console
