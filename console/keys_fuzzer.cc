// Random terminal byte streams, split at random points with waits running out in between, in code
// page 437 or the calculator's set: the decoder never crashes or hangs, stays small, decodes the
// same however the bytes are split, and gives only valid key codes.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>

#include "console/keys.h"
#include "listing/calculator_characters.h"

namespace {

// The extended codes a PC keyboard gives after a 0 (IBM BIOS, enhanced keyboard), as ranges
// first, last.
constexpr int kPcScanCodes[][2] = {
    {1, 1},      // Alt+Esc
    {3, 3},      // Ctrl+2
    {14, 28},    // Alt+Backspace, Shift+Tab, Alt+Q..P, Alt+[ ], Alt+Enter
    {30, 41},    // Alt+A..L, Alt+; ' `
    {43, 53},    // Alt+\, Alt+Z..M, Alt+, . /
    {59, 68},    // F1..F10
    {71, 73},    // Home, Up, PgUp
    {75, 75},    // Left
    {77, 77},    // Right
    {79, 141},   // End..Delete, shifted/Ctrl/Alt F-keys, Ctrl and Alt grey keys, F11, F12, Ctrl+Up
    {145, 148},  // Ctrl+Down, Ctrl+Insert, Ctrl+Delete, Ctrl+Tab
    {151, 153},  // Alt+Home, Alt+Up, Alt+PgUp
    {155, 155},  // Alt+Left
    {157, 157},  // Alt+Right
    {159, 163},  // Alt+End, Alt+Down, Alt+PgDn, Alt+Insert, Alt+Delete
    {165, 166},  // Alt+Tab, Alt+keypad Enter
};

constexpr console::TypedCharacterSet kCalculator{listing::calculatorCode, listing::takesMark};

bool isPcScanCode(uint8_t code) {
  for (const auto& range : kPcScanCodes) {
    if (code >= range[0] && code <= range[1]) return true;
  }
  return false;
}

// Pieces of key sequences that random bytes seldom hit, mixed into the stream to reach deep.
constexpr std::string_view kFragments[] = {
    "\x1b", "\x1b[", "\x1bO", "\x1b]", "\x1bP", "\x1b\\", "\x1b[[", ";", "~", "$", "^", "@", "R",
    "\x07", "\xc3\xbc", "x", "\xcc\x84", "\xcc\x85", "\xcf\x80", "\xe2\x82\xac",
};

// A stretch of stream: raw bytes, fragments and parameter numbers, as the input chooses.
std::string nextSegment(FuzzedDataProvider& input) {
  std::string segment;
  while (input.remaining_bytes() > 0 && segment.size() < 512) {
    const int choice = input.ConsumeIntegralInRange(0, 7);
    if (choice == 7) break;
    if (choice == 6) {
      segment += kFragments[input.ConsumeIntegralInRange<size_t>(0, std::size(kFragments) - 1)];
    } else if (choice == 5) {
      segment += std::to_string(input.ConsumeIntegralInRange(0, 40));
    } else {
      segment += static_cast<char>(input.ConsumeIntegral<uint8_t>());
    }
  }
  return segment;
}

void check(bool ok) {
  if (!ok) std::abort();
}

// The codes of one call: each 1-255, or 0 and a scan code (with a typed set, the one of a
// character it lacks too), never a 0 without its scan code.
void checkCodes(const console::KeyDecoder& d, const std::string& codes) {
  for (size_t i = 0; i < codes.size(); ++i) {
    if (codes[i] != '\0') continue;
    check(i + 1 < codes.size());
    const auto scan = static_cast<uint8_t>(codes[i + 1]);
    check(isPcScanCode(scan) || (d.typed != nullptr && scan == console::kScanNoCode));
    ++i;
  }
}

void checkBounded(const console::KeyDecoder& d) {
  check(d.pending.size() <= console::kMaxSequenceBytes);
  check(d.altDigits >= 0 && d.altDigits < 3);
  const int wait = console::keyWaitTimeoutMs(d);
  check(wait == -1 || wait == console::kEscapeTimeoutMs || wait == console::kAltComposeTimeoutMs ||
        wait == console::kMarkTimeoutMs);
  check(d.held == 0 || d.altDigits == 0);  // a held character and Alt digits never wait together
}

void feed(console::KeyDecoder& d, std::string_view bytes, std::string& all) {
  std::string codes;
  console::feedKeyBytes(d, bytes, codes);
  checkCodes(d, codes);
  checkBounded(d);
  all += codes;
}

void expire(console::KeyDecoder& d, std::string& all) {
  std::string codes;
  console::expireKeyWait(d, codes);
  checkCodes(d, codes);
  checkBounded(d);
  // One wait ends any sequence; a second one any Alt composition.
  check(d.phase == console::KeyPhase::ground);
  all += codes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const bool linuxConsole = input.ConsumeBool();
  console::KeyDecoder split;  // fed in random pieces
  console::KeyDecoder whole;  // fed each segment at once
  console::resetKeyDecoder(split, linuxConsole);
  console::resetKeyDecoder(whole, linuxConsole);
  split.eraseByte = whole.eraseByte = input.ConsumeBool() ? 8 : 127;
  std::string splitCodes;
  std::string wholeCodes;
  if (input.ConsumeBool()) {
    console::setTypedCharacterSet(split, &kCalculator, splitCodes);
    console::setTypedCharacterSet(whole, &kCalculator, wholeCodes);
  }
  while (input.remaining_bytes() > 0) {
    const std::string segment = nextSegment(input);
    std::string_view rest = segment;
    while (!rest.empty()) {
      const size_t piece = input.ConsumeIntegralInRange<size_t>(1, rest.size());
      feed(split, rest.substr(0, piece), splitCodes);
      rest.remove_prefix(piece);
    }
    feed(whole, segment, wholeCodes);
    check(splitCodes == wholeCodes);
    if (input.ConsumeBool() && console::keyWaitTimeoutMs(whole) != -1) {
      expire(split, splitCodes);
      expire(whole, wholeCodes);
      check(splitCodes == wholeCodes);
    }
  }
  // At the end of input the waits run out: nothing stays pending.
  expire(whole, wholeCodes);
  expire(whole, wholeCodes);
  check(console::keyWaitTimeoutMs(whole) == -1 && whole.pending.empty() && whole.held == 0);
  return 0;
}
