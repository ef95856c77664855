// The text console's state and operations: the screen model, windows, fields, keys and colours.
#include "console/console.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/cp437.h"
#include "console/keys.h"
#include "console/terminal.h"
#include "console/terminfo.h"
#include "os/fatal.h"
#include "os/system.h"

namespace console {
namespace {

constexpr int kMaxLineLength = 126;  // readLine's longest line, as DOS's line input
constexpr int kToneMs = 200;         // a tone stopped without a wait sounds this long

struct ConsoleModule {
  ConsoleState state;          // what the console is
  bool attached = false;       // a terminal shows the state (false: detached, for tests)
  KeyDecoder decoder;          // terminal bytes to key codes
  std::string codes;           // key codes decoded and not yet taken (0 and scan code in pairs)
  std::vector<std::string> detachedKeys;  // detached: bytes typed ahead, with a pause after each
  bool breakPending = false;   // Ctrl-Break seen while the check was on
  bool ending = false;         // the Ctrl-Break echo is being written
  void (*breakLeaves)() = nullptr;  // the program's own way out on a Ctrl-Break; null: the echo
  Changes changes;             // scrolls and bells since the terminal's last update
  int toneHertz = 0;           // a started tone not yet sounded; 0: none
  int64_t toneEndMs = 0;       // when the tone that the terminal sounds ends
  int64_t lastKeyByteMs = 0;   // when the decoder last got a byte (its time-outs count from it)
  bool exitHooked = false;     // the restore is registered with atexit
};
ConsoleModule module;

void cleanup() {
  if (module.attached) closeTerminal(module.state, module.changes);
}

int64_t sinceLastKeyByteMs() { return os::monotonicMs() - module.lastKeyByteMs; }

void updateNow(bool othersWriteNext = false) {
  if (module.attached) updateTerminal(module.state, module.changes, othersWriteNext);
  module.changes = Changes{};
}

// Takes decoded codes into the key queue; with the check on, a Ctrl-Break (3) is taken out of the
// keys and ends the program instead. A 0 and its scan code stay together.
void takeCodes(const std::string& fresh) {
  for (size_t i = 0; i < fresh.size(); ++i) {
    char c = fresh[i];
    if (c == 0) {
      module.codes += c;
      if (i + 1 < fresh.size()) module.codes += fresh[++i];
    } else if (c == 3 && module.state.breakCheck) {
      module.breakPending = true;
    } else {
      module.codes += c;
    }
  }
}

void feedBytes(std::string_view bytes) {
  if (bytes.empty()) return;
  std::string fresh;
  feedKeyBytes(module.decoder, bytes, fresh);
  module.lastKeyByteMs = os::monotonicMs();
  takeCodes(fresh);
}

void expireKeys() {
  std::string fresh;
  expireKeyWait(module.decoder, fresh);
  takeCodes(fresh);
}

void interrupt() {
  // A SIGINT from outside is a Ctrl-Break as well.
  takeCodes(std::string(1, '\3'));
}

// Reads whatever key bytes wait, without waiting; lets decoder time-outs run out.
void pollKeys() {
  if (module.attached) {
    std::string bytes;
    bool interrupted = false;
    readTerminal(0, bytes, interrupted);
    if (interrupted) interrupt();
    feedBytes(bytes);
    int wait = keyWaitTimeoutMs(module.decoder);
    if (wait >= 0 && sinceLastKeyByteMs() >= wait) expireKeys();
  } else {
    // Detached keys were all typed ahead: every one of them waits, and nothing more comes.
    for (const std::string& bytes : module.detachedKeys) {
      feedBytes(bytes);
      if (keyWaitTimeoutMs(module.decoder) >= 0) expireKeys();
    }
    module.detachedKeys.clear();
  }
}

void putByte(uint8_t byte);

// Ends the program for a Ctrl-Break seen with the check on, exit code 255: after "^C" and a line
// end, or after the program's own way out.
void checkBreak() {
  if (!module.state.breakCheck || module.ending) return;
  pollKeys();
  if (!module.breakPending) return;
  module.ending = true;
  if (module.breakLeaves)
    module.breakLeaves();
  else
    for (uint8_t b : {uint8_t('^'), uint8_t('C'), uint8_t(13), uint8_t(10)}) putByte(b);
  os::exitProgram(255);
}

void scrollWindow() {
  ConsoleState& s = module.state;
  const Window& w = s.window;
  const Changes& pending = module.changes;
  // A full list of row scrolls goes out before this one is done.
  if (pending.scrollCount == Changes::kMaxScrolls &&
      (pending.scrolls[pending.scrollCount - 1].top != w.top ||
       pending.scrolls[pending.scrollCount - 1].bottom != w.bottom))
    updateNow();
  for (int row = w.top; row < w.bottom; ++row)
    for (int column = w.left; column <= w.right; ++column)
      s.cells[row - 1][column - 1] = s.cells[row][column - 1];
  for (int column = w.left; column <= w.right; ++column)
    s.cells[w.bottom - 1][column - 1] = Cell{' ', s.attr, true};
  // Only whole rows can scroll on the terminal; narrower windows are drawn again.
  if (w.left != 1 || w.right != kColumns) return;
  Changes& ch = module.changes;
  if (ch.scrollCount > 0) {
    Scroll& last = ch.scrolls[ch.scrollCount - 1];
    if (last.top == w.top && last.bottom == w.bottom) {
      ++last.count;
      return;
    }
  }
  ch.scrolls[ch.scrollCount++] = Scroll{w.top, w.bottom, 1};
}

void lineFeed() {
  ConsoleState& s = module.state;
  if (s.cursorY < s.window.bottom) {
    ++s.cursorY;
  } else {
    scrollWindow();
  }
}

// Puts a cell that shows a glyph at the cursor and moves the cursor on.
void putCell(const Cell& cell) {
  ConsoleState& s = module.state;
  s.cells[s.cursorY - 1][s.cursorX - 1] = cell;
  if (++s.cursorX > s.window.right) {
    s.cursorX = s.window.left;
    lineFeed();
  }
}

void putByte(uint8_t byte) {
  ConsoleState& s = module.state;
  switch (byte) {
    case 7:
      ++module.changes.bells;
      return;
    case 8:
      if (s.cursorX > s.window.left) --s.cursorX;
      return;
    case 10:
      lineFeed();
      return;
    case 13:
      s.cursorX = s.window.left;
      return;
    default:
      putCell(Cell{byte, s.attr, true});
  }
}

void putText(std::string_view text) {
  for (char c : text) putByte(static_cast<uint8_t>(c));
}

// Waits for a key code in the queue (the terminal is brought up to date first).
void waitForCode() {
  for (;;) {
    checkBreak();
    pollKeys();
    checkBreak();
    if (!module.codes.empty()) return;
    if (!module.attached) {
      os::fatalIoError(100, "read a key: no more detached keys", 0, os::codeLocation());
    }
    updateNow();
    int wait = keyWaitTimeoutMs(module.decoder);
    if (wait >= 0) {
      wait -= static_cast<int>(sinceLastKeyByteMs());
      if (wait < 0) wait = 0;
    }
    std::string bytes;
    bool interrupted = false;
    readTerminal(wait, bytes, interrupted);
    if (interrupted) interrupt();
    if (!bytes.empty()) {
      feedBytes(bytes);
    } else if (wait >= 0 && sinceLastKeyByteMs() >= keyWaitTimeoutMs(module.decoder)) {
      expireKeys();
    }
  }
}

// A tone started while the last one still sounds is part of it: quotes pasted together give one.
void soundTone(int milliseconds) {
  if (module.toneHertz == 0) return;
  updateNow();
  int64_t now = os::monotonicMs();
  if (now >= module.toneEndMs) {
    if (module.attached) terminalTone(module.toneHertz, milliseconds);
    module.toneEndMs = now + milliseconds;
  }
  module.toneHertz = 0;
}

bool toneSounds() { return os::monotonicMs() < module.toneEndMs; }

void startState() {
  module.state = ConsoleState{};
  module.codes.clear();
  module.detachedKeys.clear();
  module.breakPending = false;
  module.ending = false;
  module.changes = Changes{};
  module.toneHertz = 0;
  module.toneEndMs = 0;
  module.lastKeyByteMs = 0;
}

// A terminal whose type says it cannot place the cursor (an editor's shell buffer, TERM=dumb)
// would show the screen's cursor sequences as text: the program ends before it sends any.
void refuseTerminalWithoutCursor() {
  const char* type = std::getenv("TERM");
  if (type == nullptr || cursorAddressing(type, terminfoFolders()) != CursorAddressing::No) return;
  os::fatalError(1, "the terminal (TERM=" + std::string(type) +
                        ") cannot place the cursor, which the screen needs; run " +
                        os::programName() + " in a terminal emulator or on the Linux console");
}

}  // namespace

void setUp() {
  refuseTerminalWithoutCursor();
  startState();
  // The restore is in place before the terminal changes, so that a failure on the way restores it.
  os::setCleanupHook(cleanup);
  if (!module.exitHooked) std::atexit(cleanup);
  module.exitHooked = true;
  module.attached = true;
  TerminalStart start;
  std::string error;
  if (!openTerminal(start, error)) {
    module.attached = false;
    os::fatalError(1, "no terminal: " + error);
  }
  module.state.cursorX = start.column;
  module.state.cursorY = start.row;
  const char* term = std::getenv("TERM");
  resetKeyDecoder(module.decoder, term != nullptr && std::string_view(term) == "linux");
  module.decoder.eraseByte = start.eraseByte;
  // The report has come: what looks like one from now on is a key (xterm's Shift+F3).
  module.decoder.reportedRow = start.reportedRow;
  module.decoder.reportedColumn = start.reportedColumn;
}

const ConsoleState& state() { return module.state; }

Changes takeChanges() {
  Changes taken = module.changes;
  module.changes = Changes{};
  return taken;
}

void setUpDetached(std::string_view keys, Attribute startAttr) {
  if (module.attached) closeTerminal(module.state, module.changes);
  module.attached = false;
  startState();
  module.state.startAttr = static_cast<Attribute>(startAttr & 0x7F);
  module.state.attr = module.state.startAttr;
  module.detachedKeys.assign(1, std::string(keys));
  resetKeyDecoder(module.decoder, false);
}

void typeDetached(std::string_view keys) { module.detachedKeys.emplace_back(keys); }

void setWindow(int left, int top, int right, int bottom) {
  if (left < 1 || left > right || right > kColumns || top < 1 || top > bottom || bottom > kRows)
    return;
  module.state.window = Window{left, top, right, bottom};
  module.state.cursorX = left;
  module.state.cursorY = top;
}

void clearWindow() {
  checkBreak();
  ConsoleState& s = module.state;
  for (int row = s.window.top; row <= s.window.bottom; ++row)
    for (int column = s.window.left; column <= s.window.right; ++column)
      s.cells[row - 1][column - 1] = Cell{' ', s.attr, true};
  s.cursorX = s.window.left;
  s.cursorY = s.window.top;
}

void moveCursor(int column, int row) {
  ConsoleState& s = module.state;
  int x = s.window.left + column - 1;
  int y = s.window.top + row - 1;
  if (column < 1 || row < 1 || x > s.window.right || y > s.window.bottom) return;
  s.cursorX = x;
  s.cursorY = y;
}

int cursorColumn() { return module.state.cursorX - module.state.window.left + 1; }
int cursorRow() { return module.state.cursorY - module.state.window.top + 1; }

void writeField(std::string_view text, int width) {
  checkBreak();
  for (int i = static_cast<int>(text.size()); i < width; ++i) putByte(' ');
  putText(text);
}

void writeField(char c, int width) { writeField(std::string_view(&c, 1), width); }

void writeText(std::string_view utf8, int width) { writeField(utf8ToCp437(utf8), width); }

void writeCharacter(char32_t character, char32_t mark) {
  checkBreak();
  putCell(Cell{0, module.state.attr, true, character, mark});
}

void writeLineEnd() {
  checkBreak();
  putByte(13);
  putByte(10);
}

std::string readLine(int capacity) {
  std::string line;
  for (;;) {
    uint8_t code = getKey();
    if (code == kKeyExtended) {
      getKey();  // the scan code: extended keys do nothing here
    } else if (code == kKeyEnter) {
      writeLineEnd();
      break;
    } else if (code == kKeyBackspace) {
      if (!line.empty()) {
        line.pop_back();
        putText("\b \b");
      }
    } else if (code == kKeyEscape) {
      for (; !line.empty(); line.pop_back()) putText("\b \b");
    } else if (code >= 32 && static_cast<int>(line.size()) < kMaxLineLength) {
      line += static_cast<char>(code);
      putByte(code);
    }
  }
  if (capacity >= 0 && static_cast<int>(line.size()) > capacity) line.resize(capacity);
  return line;
}

bool keyAvailable() {
  checkBreak();
  pollKeys();
  checkBreak();
  if (module.codes.empty()) updateNow();
  return !module.codes.empty();
}

uint8_t getKey() {
  waitForCode();
  uint8_t code = static_cast<uint8_t>(module.codes.front());
  module.codes.erase(0, 1);
  return code;
}

void setTypedCharacters(const TypedCharacterSet* set) {
  std::string fresh;
  setTypedCharacterSet(module.decoder, set, fresh);
  takeCodes(fresh);
}

void setForeground(int colour) {
  Attribute& a = module.state.attr;
  a = static_cast<Attribute>((a & 0x70) | (colour & 0x0F) | (colour >= 16 ? 0x80 : 0));
}

void restoreColors() { module.state.attr = module.state.startAttr; }

void startTone(int hertz) {
  soundTone(kToneMs);
  module.toneHertz = hertz > 0 ? hertz : 1;
}

void stopTone() { soundTone(kToneMs); }

void waitMs(int milliseconds) {
  soundTone(milliseconds);
  updateNow();
  if (!module.attached) return;
  // Keys are read meanwhile: a Ctrl-Break ends the program at once, the others wait their turn.
  // While a tone sounds, a key that waits ends the wait; the terminal sounds the tone to its end.
  const bool forTone = toneSounds();
  const int64_t end = os::monotonicMs() + milliseconds;
  for (int64_t left = milliseconds; left > 0; left = end - os::monotonicMs()) {
    checkBreak();
    pollKeys();
    if (forTone && !module.codes.empty()) return;
    updateNow();
    int64_t wait = left;
    int keyWait = keyWaitTimeoutMs(module.decoder);  // a key's bytes that may still grow
    if (keyWait >= 0) wait = std::clamp(keyWait - sinceLastKeyByteMs(), int64_t{0}, wait);
    std::string bytes;
    bool interrupted = false;
    pauseTerminal(static_cast<int>(wait), bytes, interrupted);
    if (interrupted) interrupt();
    feedBytes(bytes);
  }
  checkBreak();
}

void setBreakCheck(bool on) { module.state.breakCheck = on; }

void setBreakLeaves(void (*leave)()) { module.breakLeaves = leave; }

void setHangupFinishes(bool on) {
  if (module.attached) setTerminalHangupFinishes(on);
}

// What the program does next may write to the same terminal (standard output).
void flush() { updateNow(true); }

}  // namespace console
