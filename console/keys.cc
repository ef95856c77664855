// The key decoder: the terminal's bytes turned into the DOS keyboard's codes, a phase at a time.
#include "console/keys.h"

#include <iterator>

#include "console/console.h"
#include "console/cp437.h"

namespace console {
namespace {

constexpr uint8_t kEsc = 0x1B;

// The keys by their bare names, as the decoder's switches give them.
using enum Key;

// The key `n` places after `first` in Key's order (function keys come in runs).
Key keyAfter(Key first, int n) { return static_cast<Key>(static_cast<int>(first) + n); }

// The PC scan code of Alt with each printable ASCII character (the key that types it on a US
// keyboard, Shift or not), 16 characters a line from the blank; 0: Alt gives the character itself.
// Digits are 0 here: with Alt they compose a code.
constexpr uint8_t kAltScanCodes[] = {
    0,   120, 40,  122, 123, 124, 126, 40,  128, 129, 127, 131, 51, 130, 52, 53,  //  !"#$%&'()*+,-./
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   39,  39,  51, 131, 52, 53,  // 0123456789:;<=>?
    121, 30,  48,  46,  32,  18,  33,  34,  35,  23,  36,  37,  38, 50,  49, 24,  // @ABCDEFGHIJKLMNO
    25,  16,  19,  31,  20,  22,  47,  17,  45,  21,  44,  26,  43, 27,  125, 130, // PQRSTUVWXYZ[\]^_
    41,  30,  48,  46,  32,  18,  33,  34,  35,  23,  36,  37,  38, 50,  49, 24,  // `abcdefghijklmno
    25,  16,  19,  31,  20,  22,  47,  17,  45,  21,  44,  26,  43, 27,  41,       // pqrstuvwxyz{|}~
};
static_assert(std::size(kAltScanCodes) == 0x7F - 0x20);

// Scan codes of the keys outside both tables.
constexpr uint8_t kAltBackspace = 14;
constexpr uint8_t kAltTab = 165;
constexpr uint8_t kAltEnter = 28;
constexpr uint8_t kShiftTab = 15;
constexpr uint8_t kCtrlAt = 3;  // Ctrl+2 (byte 0)

void flushAltCode(KeyDecoder& d, std::string& codes) {
  if (d.altDigits == 0) return;
  // DOS kept the code modulo 256; a composed 0 gave nothing.
  const int code = d.altValue % 256;
  if (code != 0) codes += static_cast<char>(code);
  d.altDigits = 0;
  d.altValue = 0;
}

// A code of the typed set; one it lacks (-1) comes as a key of its own, so that it can be refused.
void appendTypedCode(std::string& codes, int code) {
  if (code > 0) {
    codes += static_cast<char>(code);
  } else {
    codes += static_cast<char>(kKeyExtended);
    codes += static_cast<char>(kScanNoCode);
  }
}

// The held character counts alone: no combining mark came for it.
void flushHeld(KeyDecoder& d, std::string& codes) {
  if (d.held == 0) return;
  const char32_t held = d.held;
  d.held = 0;
  appendTypedCode(codes, d.typed->codeOf(held, 0));
}

// Every key ends an Alt composition and a character's wait for its mark: theirs come first.
void flushComposed(KeyDecoder& d, std::string& codes) {
  flushHeld(d, codes);
  flushAltCode(d, codes);
}

void deliver(KeyDecoder& d, std::string& codes, uint8_t code) {
  flushComposed(d, codes);
  codes += static_cast<char>(code);
}

void deliverScan(KeyDecoder& d, std::string& codes, uint8_t scan) {
  flushComposed(d, codes);
  codes += static_cast<char>(kKeyExtended);
  codes += static_cast<char>(scan);
}

// A character in the typed set: with the held one, the code of the two when this is its mark;
// held itself while a mark may still follow; otherwise its code.
void deliverTyped(KeyDecoder& d, std::string& codes, char32_t ch) {
  if (d.held != 0) {
    const int marked = d.typed->codeOf(d.held, ch);
    if (marked > 0) {
      d.held = 0;
      codes += static_cast<char>(marked);
      return;
    }
  }
  flushComposed(d, codes);
  if (d.typed->takesMark(ch)) {
    d.held = ch;
  } else {
    appendTypedCode(codes, d.typed->codeOf(ch, 0));
  }
}

void addAltDigit(KeyDecoder& d, std::string& codes, int digit) {
  flushHeld(d, codes);
  d.altValue = d.altValue * 10 + digit;
  if (++d.altDigits == 3) flushAltCode(d, codes);
}

void deliverAltCharacter(KeyDecoder& d, std::string& codes, uint8_t ch) {
  const uint8_t scan = kAltScanCodes[ch - 0x20];
  if (scan != 0) {
    deliverScan(d, codes, scan);
  } else {
    deliver(d, codes, ch);
  }
}

struct Modifiers {
  bool shift = false, ctrl = false, alt = false;
};

// xterm's modifier parameter: 1 + (1 Shift, 2 Alt, 4 Ctrl, 8 Meta).
Modifiers xtermModifiers(int parameter, bool alt) {
  const int bits = parameter > 0 ? parameter - 1 : 0;
  return {(bits & 1) != 0, (bits & 4) != 0, alt || (bits & 10) != 0};
}

// The PC, like its BIOS, lets Alt win over Ctrl and Ctrl over Shift.
void deliverKey(KeyDecoder& d, std::string& codes, Key key, Modifiers mods) {
  const ScanCodes& row = scanCodes(key);
  deliverScan(d, codes, mods.alt ? row.alt : mods.ctrl ? row.ctrl : mods.shift ? row.shift : row.plain);
}

// Keys ending in a letter: CSI A (xterm, Linux, tmux, screen) and SS3 A (application mode).
bool letterKey(char final, Key& key) {
  switch (final) {
    case 'A': key = up; return true;
    case 'B': key = down; return true;
    case 'C': key = right; return true;
    case 'D': key = left; return true;
    case 'H': key = home; return true;
    case 'F': key = end; return true;
    case 'P': key = f1; return true;
    case 'Q': key = f2; return true;
    case 'R': key = f3; return true;
    case 'S': key = f4; return true;
    default: return false;
  }
}

// Keys of the form CSI n ~ (VT220 numbering; rxvt and the Linux console send Shift+F3..F10 as the
// F13..F20 numbers 25..34).
bool numberedKey(int n, Key& key, bool& shift) {
  shift = n >= 25;
  switch (n) {
    case 1: case 7: key = home; return true;
    case 2: key = insert; return true;
    case 3: key = del; return true;
    case 4: case 8: key = end; return true;
    case 5: key = pageUp; return true;
    case 6: key = pageDown; return true;
    case 11: case 12: case 13: case 14: case 15: key = keyAfter(f1, n - 11); return true;
    case 17: case 18: case 19: case 20: case 21: key = keyAfter(f6, n - 17); return true;
    case 23: key = f11; return true;
    case 24: key = f12; return true;
    case 25: case 26: key = keyAfter(f3, n - 25); return true;
    case 28: case 29: key = keyAfter(f5, n - 28); return true;
    case 31: case 32: case 33: case 34: key = keyAfter(f7, n - 31); return true;
    default: return false;
  }
}

struct Parameters {
  bool isPrivate = false;  // began with < = > or ?
  int count = 0;
  int values[4] = {};  // empty fields are 0
};

// Reads "n;n;..." with an optional private marker; false for anything else (intermediates,
// sub-parameters, more than four numbers).
bool parseParameters(std::string_view text, Parameters& p) {
  if (!text.empty() && text[0] >= '<' && text[0] <= '?') {
    p.isPrivate = true;
    text.remove_prefix(1);
  }
  if (text.empty()) return true;
  p.count = 1;
  for (char c : text) {
    if (c == ';') {
      if (p.count == 4) return false;
      ++p.count;
    } else if (c >= '0' && c <= '9') {
      int& value = p.values[p.count - 1];
      if (value < 10000) value = value * 10 + (c - '0');
    } else {
      return false;
    }
  }
  return true;
}

void interpretCsi(KeyDecoder& d, char final, std::string& codes) {
  Parameters p;
  if (!parseParameters(d.pending, p)) return;
  // A cursor position report, ESC [ row ; column R, has the form xterm gives Shift/Ctrl/Alt+F3
  // (ESC [ 1 ; m R); until a report has come, that form is the report the console waits for.
  if (final == 'R' && p.count >= 2 && p.values[0] >= 1 && p.values[1] >= 1) {
    const bool f3Form = !p.isPrivate && p.count == 2 && p.values[0] == 1 && p.values[1] <= 16;
    if (!f3Form || d.reportedRow == 0) {
      d.reportedRow = p.values[0];
      d.reportedColumn = p.values[1];
      return;
    }
  }
  if (p.isPrivate) return;
  Key key = up;
  bool shift = false;
  switch (final) {
    case 'Z':
      if (p.count == 0) deliverScan(d, codes, kShiftTab);
      return;
    case 'a': case 'b': case 'c': case 'd':  // rxvt: Shift with an arrow
      if (p.count == 0) {
        letterKey(static_cast<char>(final - 'a' + 'A'), key);
        deliverKey(d, codes, key, {true, false, d.alt});
      }
      return;
    case '~': case '$': case '^': case '@':  // rxvt marks Shift, Ctrl, Ctrl+Shift by the final
      if ((p.count == 1 || p.count == 2) && numberedKey(p.values[0], key, shift)) {
        Modifiers mods = xtermModifiers(p.count == 2 ? p.values[1] : 1, d.alt);
        mods.shift = mods.shift || shift || final == '$' || final == '@';
        mods.ctrl = mods.ctrl || final == '^' || final == '@';
        deliverKey(d, codes, key, mods);
      }
      return;
    default:
      if (!letterKey(final, key)) return;
      if (p.count == 0) {
        deliverKey(d, codes, key, {false, false, d.alt});
      } else if (p.count == 2 && p.values[0] <= 1) {
        deliverKey(d, codes, key, xtermModifiers(p.values[1], d.alt));
      }
      return;
  }
}

// The keypad in application mode: SS3 and a letter for each key.
char keypadCharacter(char final) {
  constexpr std::string_view kFinals = "jklmnopqrstuvwxyXM";
  constexpr std::string_view kCharacters = "*+,-./0123456789=\r";
  static_assert(kFinals.size() == kCharacters.size());
  const size_t at = kFinals.find(final);
  return at == std::string_view::npos ? 0 : kCharacters[at];
}

void interpretSs3(KeyDecoder& d, char final, std::string& codes) {
  Parameters p;
  if (!parseParameters(d.pending, p) || p.isPrivate || p.count > 1) return;
  Key key = up;
  if (letterKey(final, key)) {
    // Old xterms put the modifier alone: ESC O 5 P.
    deliverKey(d, codes, key, xtermModifiers(p.count == 1 ? p.values[0] : 1, d.alt));
  } else if (final >= 'a' && final <= 'd' && p.count == 0) {  // rxvt: Ctrl with an arrow
    letterKey(static_cast<char>(final - 'a' + 'A'), key);
    deliverKey(d, codes, key, {false, true, d.alt});
  } else if (const char ch = keypadCharacter(final); ch != 0 && p.count == 0) {
    deliver(d, codes, static_cast<uint8_t>(ch));
  }
}

void deliverUnicode(KeyDecoder& d, std::string& codes, char32_t ch) {
  // The C1 controls have no glyph: their code is their number. On the Linux console U+0080 to
  // U+00FF come from its own Alt-keypad composition, which means that code.
  if (ch <= 0x9F || (d.linuxConsole && ch <= 0xFF)) {
    deliver(d, codes, static_cast<uint8_t>(ch));
    return;
  }
  if (d.typed != nullptr) {
    deliverTyped(d, codes, ch);
    return;
  }
  const int code = unicodeToCp437(ch);
  if (code > 0) {
    deliver(d, codes, static_cast<uint8_t>(code));
  } else {
    flushComposed(d, codes);  // a key came, though one with no code
  }
}

size_t utf8Length(uint8_t lead) { return lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4; }

// Whether `byte` may follow the bytes in `head` (strict UTF-8: no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool continuesUtf8(std::string_view head, uint8_t byte) {
  if (byte < 0x80 || byte > 0xBF) return false;
  if (head.size() > 1) return true;
  const auto lead = static_cast<uint8_t>(head[0]);
  if (lead == 0xE0) return byte >= 0xA0;
  if (lead == 0xED) return byte <= 0x9F;
  if (lead == 0xF0) return byte >= 0x90;
  if (lead == 0xF4) return byte <= 0x8F;
  return true;
}

char32_t decodeUtf8(std::string_view bytes) {
  const auto lead = static_cast<uint8_t>(bytes[0]);
  char32_t ch = lead & (bytes.size() == 2 ? 0x1F : bytes.size() == 3 ? 0x0F : 0x07);
  for (size_t i = 1; i < bytes.size(); ++i) ch = (ch << 6) | (static_cast<uint8_t>(bytes[i]) & 0x3F);
  return ch;
}

void startSequence(KeyDecoder& d, KeyPhase phase, bool alt) {
  d.phase = phase;
  d.pending.clear();
  d.malformed = false;
  d.alt = alt;
}

void appendParameter(KeyDecoder& d, uint8_t byte) {
  if (d.pending.size() < kMaxSequenceBytes) {
    d.pending += static_cast<char>(byte);
  } else {
    d.malformed = true;
  }
}

void endSequence(KeyDecoder& d) {
  d.phase = KeyPhase::ground;
  d.pending.clear();
  d.malformed = false;
  d.alt = false;
  d.introducer = 0;
}

bool isFinal(uint8_t byte) { return byte >= 0x40 && byte <= 0x7E; }
bool isParameter(uint8_t byte) { return byte >= 0x30 && byte <= 0x3F; }
bool isIntermediate(uint8_t byte) { return byte >= 0x20 && byte <= 0x2F; }

void groundByte(KeyDecoder& d, uint8_t byte, std::string& codes) {
  if (byte == kEsc) {
    d.phase = KeyPhase::escape;
  } else if (byte == 0) {
    deliverScan(d, codes, kCtrlAt);
  } else if (byte == d.eraseByte) {
    deliver(d, codes, kKeyBackspace);
  } else if (byte == 8 || byte == 0x7F) {
    deliver(d, codes, 127);  // Ctrl+Backspace
  } else if (byte >= 0x20 && byte < 0x80 && d.typed != nullptr) {
    deliverTyped(d, codes, byte);
  } else if (byte < 0x80) {
    deliver(d, codes, byte);
  } else if (byte >= 0xC2 && byte <= 0xF4) {
    startSequence(d, KeyPhase::utf8, false);
    d.pending += static_cast<char>(byte);
  }
  // Other bytes above 127 start no UTF-8 character: dropped.
}

// Each phase's handling of one byte below: false when the byte ended a sequence without being part
// of it and must be handled again in the new phase.

// After ESC: a sequence's introducer, Alt with a key, or Escape itself before a control key.
bool escapeByte(KeyDecoder& d, uint8_t byte, std::string& codes) {
  d.phase = KeyPhase::ground;
  if (byte == '[') {
    startSequence(d, KeyPhase::csi, false);
  } else if (byte == 'O') {
    startSequence(d, KeyPhase::ss3, false);
  } else if (byte == ']' || byte == 'P' || byte == '_') {  // OSC, DCS, APC
    d.phase = KeyPhase::string;
    d.introducer = static_cast<char>(byte);
  } else if (byte == kEsc) {
    d.phase = KeyPhase::escapeEscape;
  } else if (byte >= '0' && byte <= '9') {
    addAltDigit(d, codes, byte - '0');
  } else if (byte >= 0x20 && byte < 0x7F) {
    deliverAltCharacter(d, codes, byte);
  } else if (byte == 0x7F || byte == 8) {
    deliverScan(d, codes, kAltBackspace);
  } else if (byte == '\t') {
    deliverScan(d, codes, kAltTab);
  } else if (byte == '\r') {
    deliverScan(d, codes, kAltEnter);
  } else if (byte >= 0x80) {
    return false;  // Alt with a non-ASCII character: the character
  } else {
    deliver(d, codes, kKeyEscape);  // Escape, then a control key
    return false;
  }
  return true;
}

// After ESC ESC: Alt with a key's sequence, or the first ESC was Escape itself.
bool escapeEscapeByte(KeyDecoder& d, uint8_t byte, std::string& codes) {
  if (byte == '[') {
    startSequence(d, KeyPhase::csi, true);
    return true;
  }
  if (byte == 'O') {
    startSequence(d, KeyPhase::ss3, true);
    return true;
  }
  deliver(d, codes, kKeyEscape);  // the first ESC was Escape itself
  d.phase = KeyPhase::escape;
  return false;
}

// Inside ESC [: parameters and intermediates gathered until the final byte says the key.
bool csiByte(KeyDecoder& d, uint8_t byte, std::string& codes) {
  if (isParameter(byte) || isIntermediate(byte)) {
    // rxvt ends Shift with a numbered key by '$', which is otherwise an intermediate byte.
    if (byte == '$' && !d.pending.empty() && d.pending[0] >= '0' && d.pending[0] <= '9') {
      if (!d.malformed) interpretCsi(d, '$', codes);
      endSequence(d);
      return true;
    }
    const bool afterIntermediate = !d.pending.empty() && isIntermediate(d.pending.back());
    if (isParameter(byte) && afterIntermediate) d.malformed = true;
    appendParameter(d, byte);
    return true;
  }
  if (isFinal(byte)) {
    if (byte == '[' && d.pending.empty() && !d.malformed) {
      d.phase = KeyPhase::linuxFunction;
      return true;
    }
    if (!d.malformed) interpretCsi(d, static_cast<char>(byte), codes);
    endSequence(d);
    return true;
  }
  endSequence(d);  // a control byte or non-ASCII: the sequence is broken
  return false;
}

// Inside ESC O: parameters until the final byte says the key.
bool ss3Byte(KeyDecoder& d, uint8_t byte, std::string& codes) {
  if (isParameter(byte)) {
    appendParameter(d, byte);
    return true;
  }
  if (isFinal(byte)) {
    if (!d.malformed) interpretSs3(d, static_cast<char>(byte), codes);
    endSequence(d);
    return true;
  }
  if (isIntermediate(byte)) {
    d.malformed = true;
    return true;
  }
  endSequence(d);
  return false;
}

// After the Linux console's ESC [ [: F1 to F5 by a letter.
bool linuxFunctionByte(KeyDecoder& d, uint8_t byte, std::string& codes) {
  if (byte >= 'A' && byte <= 'E') {
    deliverKey(d, codes, keyAfter(f1, byte - 'A'), {false, false, d.alt});
    endSequence(d);
    return true;
  }
  endSequence(d);
  return byte >= 0x20 && byte < 0x7F;  // a printable final is part of the unknown sequence
}

// Inside a control string (OSC, DCS, APC): skipped to its end.
bool stringByte(KeyDecoder& d, uint8_t byte) {
  if (byte == kEsc) {
    d.phase = KeyPhase::stringEscape;
  } else if (byte == 7 || byte == 0x18 || byte == 0x1A) {  // BEL ends it; CAN, SUB cancel
    endSequence(d);
  } else {
    d.introducer = 0;
  }
  return true;
}

// After ESC inside a control string: the string terminator, or a new sequence.
bool stringEscapeByte(KeyDecoder& d, uint8_t byte) {
  endSequence(d);
  if (byte == '\\') return true;  // ST
  d.phase = KeyPhase::escape;     // the ESC began a new sequence
  return false;
}

// Inside a UTF-8 character: its bytes gathered until it is whole.
bool utf8Byte(KeyDecoder& d, uint8_t byte, std::string& codes) {
  if (!continuesUtf8(d.pending, byte)) {
    endSequence(d);
    return false;
  }
  d.pending += static_cast<char>(byte);
  if (d.pending.size() == utf8Length(static_cast<uint8_t>(d.pending[0]))) {
    const char32_t ch = decodeUtf8(d.pending);
    endSequence(d);
    deliverUnicode(d, codes, ch);
  }
  return true;
}

// Handles one byte in the current phase; false when the byte ended a sequence without being part
// of it and must be handled again in the new phase.
bool step(KeyDecoder& d, uint8_t byte, std::string& codes) {
  switch (d.phase) {
    case KeyPhase::ground:
      groundByte(d, byte, codes);
      return true;
    case KeyPhase::escape: return escapeByte(d, byte, codes);
    case KeyPhase::escapeEscape: return escapeEscapeByte(d, byte, codes);
    case KeyPhase::csi: return csiByte(d, byte, codes);
    case KeyPhase::ss3: return ss3Byte(d, byte, codes);
    case KeyPhase::linuxFunction: return linuxFunctionByte(d, byte, codes);
    case KeyPhase::string: return stringByte(d, byte);
    case KeyPhase::stringEscape: return stringEscapeByte(d, byte);
    case KeyPhase::utf8: return utf8Byte(d, byte, codes);
  }
  return true;
}

}  // namespace

void resetKeyDecoder(KeyDecoder& decoder, bool linuxConsole) {
  decoder = KeyDecoder{};
  decoder.linuxConsole = linuxConsole;
}

void setTypedCharacterSet(KeyDecoder& decoder, const TypedCharacterSet* set, std::string& codes) {
  flushHeld(decoder, codes);
  decoder.typed = set;
}

void feedKeyBytes(KeyDecoder& decoder, std::string_view bytes, std::string& codes) {
  for (char c : bytes) {
    while (!step(decoder, static_cast<uint8_t>(c), codes)) {
    }
  }
}

int keyWaitTimeoutMs(const KeyDecoder& decoder) {
  if (decoder.phase != KeyPhase::ground) return kEscapeTimeoutMs;
  if (decoder.held != 0) return kMarkTimeoutMs;
  if (decoder.altDigits > 0) return kAltComposeTimeoutMs;
  return -1;
}

void expireKeyWait(KeyDecoder& decoder, std::string& codes) {
  KeyDecoder& d = decoder;
  switch (d.phase) {
    case KeyPhase::ground:
      flushComposed(d, codes);
      break;
    case KeyPhase::escape:
      deliver(d, codes, kKeyEscape);
      break;
    case KeyPhase::escapeEscape:
      deliver(d, codes, kKeyEscape);
      deliver(d, codes, kKeyEscape);
      break;
    case KeyPhase::csi:
    case KeyPhase::ss3:
      // ESC [ or ESC O and nothing more: Alt with [ or O.
      if (d.pending.empty() && !d.malformed) {
        if (d.alt) deliver(d, codes, kKeyEscape);
        deliverAltCharacter(d, codes, d.phase == KeyPhase::csi ? '[' : 'O');
      }
      break;
    case KeyPhase::string:
      // ESC ] and nothing more: Alt with ].
      if (d.introducer != 0) deliverAltCharacter(d, codes, static_cast<uint8_t>(d.introducer));
      break;
    case KeyPhase::linuxFunction:
    case KeyPhase::stringEscape:
    case KeyPhase::utf8:
      break;  // a sequence cut short: dropped
  }
  flushHeld(d, codes);  // a character before a sequence cut short
  endSequence(d);
}

}  // namespace console
