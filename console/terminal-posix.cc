// The terminal driver on the controlling terminal through termios: raw mode, the signals after
// which the terminal must be given back (every signal that ends the program, and a stop), key
// bytes by poll, and each update the renderer makes sent in one write.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "console/terminal.h"
#include "os/doserror.h"
#include "os/fatal.h"
#include "os/system.h"

namespace console {
namespace {

// How long a terminal may take to say where its cursor is.
constexpr int kCursorReportTimeoutMs = 300;
constexpr const char* kTerminalPath = "/dev/tty";

// The bytes that give the terminal back and the out-of-view note, ready for a signal handler: two
// buffers, so that a handler never sees one half rewritten.
struct RestoreBytes {
  char bytes[2][96];
  size_t length[2];
  char note[2][192];
  size_t noteLength[2];
};

struct TerminalModule {
  int fd = -1;                  // the controlling terminal, open while the console runs
  termios saved{};              // its settings as found
  termios raw{};                // its settings while the console runs
  bool closing = false;         // the terminal is being given back (no more updates)
  bool broken = false;          // a write to it failed, or it hung up: nothing more is sent
  Placement placement;          // where the console stands on it
  Shown shown;                  // what it shows
  bool noColor = false;         // NO_COLOR: attributes without colours
  bool linuxConsole = false;    // TERM=linux: the bell has a pitch and a duration
  int wakePipe[2] = {-1, -1};   // signal handlers write a byte here to end a poll
  std::string backlog;          // key bytes read while waiting for a cursor report
  std::string out;              // the bytes of one update
  RestoreBytes restore{};       // what the ending-signal handler writes
};
TerminalModule term;

// Set by signal handlers, read by the driver.
volatile sig_atomic_t resizedFlag = 0;      // SIGWINCH came
volatile sig_atomic_t interruptedFlag = 0;  // SIGINT came
volatile sig_atomic_t restoreIndex = -1;    // the ready RestoreBytes buffer; -1: none
volatile sig_atomic_t rawMode = 0;          // raw mode is on: the settings need restoring
volatile sig_atomic_t hangupFinishes = 0;   // a hang-up only stops the drawing (a job under way)
volatile sig_atomic_t hungUpFlag = 0;       // SIGHUP came while hangupFinishes was on
volatile sig_atomic_t continuedFlag = 0;    // the program goes on after a stop: raw mode and the
                                            // whole screen are to be taken back

[[noreturn]] void terminalFailed(std::string_view operation, int error, os::IoKind kind) {
  term.broken = true;
  std::string what = std::string(operation) + " the terminal " + kTerminalPath;
  os::fatalIoError(os::dosError(error, kind), what, error, os::codeLocation());
}

// Writes all of the bytes; the errno when the terminal refuses them (0: all written).
int trySend(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(term.fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return 0;
}

// A terminal that has hung up, while the program is to finish without it: nothing more goes there.
bool goneForGood(int error) {
  if (!hangupFinishes || (error != EIO && !hungUpFlag)) return false;
  term.broken = true;
  return true;
}

void sendAll(std::string_view bytes) {
  if (term.broken || goneForGood(0)) return;
  int error = trySend(bytes);
  if (error != 0 && !goneForGood(error)) terminalFailed("write to", error, os::IoKind::Printer);
}

// Readies what an ending signal writes for the console as it is now: the restore and the
// out-of-view note.
void prepareRestore(const ConsoleState& state) {
  const std::string bytes = restoreBytes(term.placement, state, term.linuxConsole);
  int next = restoreIndex == 0 ? 1 : 0;
  size_t length = std::min(bytes.size(), sizeof term.restore.bytes[next]);
  std::memcpy(term.restore.bytes[next], bytes.data(), length);
  term.restore.length[next] = length;
  const std::string note = outOfViewNote(term.placement, os::programName());
  length = std::min(note.size(), sizeof term.restore.note[next]);
  std::memcpy(term.restore.note[next], note.data(), length);
  term.restore.noteLength[next] = length;
  restoreIndex = next;
}

void wake() {
  char byte = 0;
  // A full pipe already wakes the poll.
  if (write(term.wakePipe[1], &byte, 1) < 0) return;
}

void onInterrupt(int) {
  int saved = errno;
  interruptedFlag = 1;
  wake();
  errno = saved;
}

void onHangup(int) {
  int saved = errno;
  hungUpFlag = 1;
  wake();
  errno = saved;
}

void onResize(int) {
  int saved = errno;
  resizedFlag = 1;
  wake();
  errno = saved;
}

// Gives the terminal back as on an exit, with what async-signal-safe calls can do; `ending`: the
// program ends, with the out-of-view note. Nothing can be done here about a terminal that refuses.
void giveBackFromHandler(bool ending) {
  if (!rawMode) return;
  int index = restoreIndex;
  if (index >= 0 && write(term.fd, term.restore.bytes[index], term.restore.length[index]) < 0) {
  }
  tcsetattr(term.fd, TCSANOW, &term.saved);
  rawMode = 0;
  if (ending && index >= 0 && term.restore.noteLength[index] > 0 &&
      write(STDERR_FILENO, term.restore.note[index], term.restore.noteLength[index]) < 0) {
  }
}

// Gives the terminal back, then lets the signal end the program as it would have.
void onEndingSignal(int signal) {
  os::runSignalCleanup();
  giveBackFromHandler(true);
  raise(signal);  // the handler was reset: the default action follows when this returns
}

// SIGTSTP: the terminal is given back as on an exit, and the program stops as the signal's own
// action would stop it. Once it is continued (or at once, where the system does not stop a
// process that no shell could continue), the driver takes the terminal back.
void onStop(int) {
  int saved = errno;
  giveBackFromHandler(false);
  // None of these calls can fail for SIGTSTP.
  struct sigaction stop {}, own {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  sigaction(SIGTSTP, &stop, &own);
  sigset_t tstp;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  raise(SIGTSTP);  // pending: the signal is blocked while its handler runs
  sigprocmask(SIG_UNBLOCK, &tstp, nullptr);  // the process stands still here until SIGCONT
  sigaction(SIGTSTP, &own, nullptr);
  continuedFlag = 1;
  wake();
  errno = saved;
}

// SIGCONT, also after a stop that no handler saw (SIGSTOP, SIGTTOU).
void onContinue(int) {
  int saved = errno;
  continuedFlag = 1;
  wake();
  errno = saved;
}

void installHandler(int signal, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  if (sigaction(signal, &action, nullptr) != 0)
    terminalFailed("set up signals for", errno, os::IoKind::Read);
}

// Whether the signal is ignored: the program was started so (nohup), and it stays so.
bool ignored(int signal) {
  struct sigaction found {};
  if (sigaction(signal, nullptr, &found) != 0)
    terminalFailed("set up signals for", errno, os::IoKind::Read);
  return found.sa_handler == SIG_IGN;
}

void installEndingHandler(int signal) {
  if (!ignored(signal)) installHandler(signal, onEndingSignal, SA_RESETHAND);
}

// Every signal that would end the program gives the terminal back first; SIGINT is Ctrl-Break
// and SIGXFSZ a write error (a file past the size limit is reported as a full disk).
void installSignalHandlers() {
  installHandler(SIGINT, onInterrupt, SA_RESTART);
  installHandler(SIGWINCH, onResize, SA_RESTART);
  os::ignoreSigxfsz();
  for (int signal : os::endingSignals())
    if (signal != SIGINT && signal != SIGXFSZ) installEndingHandler(signal);
  // A program started with stops ignored (no job control) is never stopped; it is continued
  // after a stop all the same.
  if (!ignored(SIGTSTP)) installHandler(SIGTSTP, onStop, SA_RESTART);
  installHandler(SIGCONT, onContinue, SA_RESTART);
}

// A terminal that hung up during a job is left alone: the hang-up sends SIGCONT after SIGHUP, and
// the job must go on (also where SIGHUP is ignored and so never seen).
void setRaw() {
  while (tcsetattr(term.fd, TCSADRAIN, &term.raw) != 0) {
    if (errno == EINTR) continue;
    if (goneForGood(errno)) return;
    terminalFailed("set up", errno, os::IoKind::Read);
  }
}

// After a stop, when the shell had the terminal: raw mode again, and the next update draws the
// whole screen (what the shell wrote stands over it); scrolls waiting for the terminal are in
// what it draws.
void takeBackAfterStop(Changes& changes) {
  continuedFlag = 0;
  rawMode = 1;  // before the settings change: a stop that comes now must give them back
  setRaw();
  forgetShown(term.shown);
  changes.scrollCount = 0;
}

// Reads what the terminal sends within `timeoutMs`; false when the wait ran out.
bool readWithin(int timeoutMs, std::string& bytes) {
  pollfd fds[2] = {{term.fd, POLLIN, 0}, {term.wakePipe[0], POLLIN, 0}};
  int ready = poll(fds, 2, timeoutMs);
  if (ready < 0 && errno == EINTR) return true;
  if (ready < 0) terminalFailed("wait for keys from", errno, os::IoKind::Read);
  if (fds[1].revents & POLLIN) {
    char drain[64];
    while (read(term.wakePipe[0], drain, sizeof drain) > 0) {
    }
  }
  if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
    char buffer[256];
    ssize_t n = read(term.fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) return true;
    int error = n < 0 ? errno : EIO;
    if (n <= 0 && goneForGood(error)) return false;
    if (n <= 0) terminalFailed("read keys from", error, os::IoKind::Read);
    bytes.append(buffer, static_cast<size_t>(n));
  }
  return ready > 0;
}

// Finds a cursor position report (ESC [ row ; column R) in `bytes` and takes it out.
bool takeCursorReport(std::string& bytes, int& row, int& column) {
  for (size_t start = bytes.find("\x1b["); start != std::string::npos;
       start = bytes.find("\x1b[", start + 1)) {
    size_t i = start + 2;
    int numbers[2] = {0, 0};
    int index = 0;
    bool digits = false;
    for (; i < bytes.size(); ++i) {
      char c = bytes[i];
      if (c >= '0' && c <= '9') {
        numbers[index] = std::min(numbers[index] * 10 + (c - '0'), 9999);
        digits = true;
      } else if (c == ';' && index == 0 && digits) {
        index = 1;
        digits = false;
      } else {
        break;
      }
    }
    if (i < bytes.size() && bytes[i] == 'R' && index == 1 && digits) {
      row = numbers[0];
      column = numbers[1];
      bytes.erase(start, i + 1 - start);
      return true;
    }
  }
  return false;
}

// Asks the terminal where its cursor is; keys typed meanwhile are kept for later.
bool queryCursor(int& row, int& column) {
  sendAll("\x1b[6n");
  std::string bytes;
  int64_t deadline = os::monotonicMs() + kCursorReportTimeoutMs;
  bool found = false;
  for (int64_t left = kCursorReportTimeoutMs; left > 0 && !found;
       left = deadline - os::monotonicMs()) {
    readWithin(static_cast<int>(left), bytes);
    found = takeCursorReport(bytes, row, column);
  }
  term.backlog += bytes;
  return found;
}

void terminalSize(int& columns, int& rows) {
  winsize size{};
  columns = kColumns;
  rows = kRows;
  if (ioctl(term.fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
    columns = size.ws_col;
    rows = size.ws_row;
  }
}

// After a resize: finds the console again by the cursor; the next render draws all of it (the
// scrolls waiting for the terminal are in what it draws).
void placeAfterResize(const ConsoleState& state, Changes& changes) {
  resizedFlag = 0;
  int columns = 0, rows = 0;
  terminalSize(columns, rows);
  const Placement& old = term.placement;
  // The terminal's cursor stands on this console row, where the last update left it.
  int consoleRow = term.shown.cursorRow != 0 ? old.viewTop + term.shown.cursorRow - old.firstRow
                                             : state.cursorY;
  consoleRow = std::clamp(consoleRow, 1, kRows);
  int cursorRow = 0, cursorColumn = 0;
  if (!queryCursor(cursorRow, cursorColumn)) cursorRow = old.firstRow + consoleRow - old.viewTop;
  term.placement = placeConsole(columns, rows, cursorRow, consoleRow);
  forgetShown(term.shown);
  changes.scrollCount = 0;
}

bool environmentSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0';
}

}  // namespace

bool openTerminal(TerminalStart& start, std::string& error) {
  term = TerminalModule{};
  term.fd = open(kTerminalPath, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (term.fd < 0 || tcgetattr(term.fd, &term.saved) != 0) {
    error = std::string(kTerminalPath) + ": " + std::strerror(errno);
    if (term.fd >= 0) close(term.fd);
    term.fd = -1;
    return false;
  }
  if (pipe2(term.wakePipe, O_CLOEXEC | O_NONBLOCK) != 0)
    terminalFailed("set up", errno, os::IoKind::Read);
  const char* type = std::getenv("TERM");
  term.linuxConsole = type != nullptr && std::string_view(type) == "linux";
  term.noColor = environmentSet("NO_COLOR");

  // Raw: every key reaches the program as its bytes, Ctrl-C included (it is Ctrl-Break here).
  term.raw = term.saved;
  cfmakeraw(&term.raw);
  term.raw.c_cc[VMIN] = 1;
  term.raw.c_cc[VTIME] = 0;
  installSignalHandlers();
  rawMode = 1;
  setRaw();

  int columns = 0, rows = 0;
  terminalSize(columns, rows);
  int cursorRow = rows, cursorColumn = 1;  // a terminal that does not answer: a prompt at its foot
  if (queryCursor(cursorRow, cursorColumn)) {
    start.reportedRow = cursorRow;
    start.reportedColumn = cursorColumn;
  }
  int consoleRow = 0;
  term.placement = placeConsole(columns, rows, cursorRow, consoleRow);
  term.shown.cursorRow = std::clamp(cursorRow, 1, rows);
  term.shown.cursorColumn = std::clamp(cursorColumn, 1, columns);
  start.column = std::min(term.shown.cursorColumn, kColumns);
  start.row = consoleRow;
  cc_t erase = term.saved.c_cc[VERASE];
  start.eraseByte = erase == 8 ? 8 : 127;
  ConsoleState initial;
  initial.cursorX = start.column;
  initial.cursorY = start.row;
  prepareRestore(initial);
  return true;
}

void updateTerminal(const ConsoleState& state, Changes& changes, bool othersWriteNext) {
  if (term.fd < 0 || term.closing || term.broken || goneForGood(0)) return;
  if (continuedFlag) takeBackAfterStop(changes);
  if (term.broken) return;
  if (resizedFlag) placeAfterResize(state, changes);
  term.out.clear();
  renderUpdate(term.shown, term.placement, state, changes, term.noColor, term.out);
  changes = Changes{};
  // Ready before the terminal shows the new state: a signal that comes once it is shown must
  // place the cursor for it.
  prepareRestore(state);
  sendAll(term.out);
  if (othersWriteNext) {
    term.shown.cursorRow = term.shown.cursorColumn = 0;
    term.shown.sgrKnown = false;
  }
}

void readTerminal(int timeoutMs, std::string& bytes, bool& interrupted) {
  if (term.fd < 0) return;
  // Nothing can be typed on a terminal that has gone: a look finds no key, and a wait for one
  // would never end.
  if (term.broken && timeoutMs == 0) return;
  if (term.broken) terminalFailed("read keys from", EIO, os::IoKind::Read);
  if (!term.backlog.empty()) {
    bytes += term.backlog;
    term.backlog.clear();
    timeoutMs = 0;
  }
  // A resize or a continue after a stop ends the wait too; the console's next update draws it.
  if (!resizedFlag && !continuedFlag) readWithin(timeoutMs, bytes);
  if (interruptedFlag) {
    interruptedFlag = 0;
    interrupted = true;
  }
}

void pauseTerminal(int timeoutMs, std::string& bytes, bool& interrupted) {
  if (term.fd < 0) return;
  // Nothing can be typed on a terminal that has gone: the pause is a plain one.
  if (!term.broken) {
    readTerminal(timeoutMs, bytes, interrupted);
  } else if (poll(nullptr, 0, timeoutMs) < 0 && errno != EINTR) {
    terminalFailed("wait without", errno, os::IoKind::Read);
  }
}

void setTerminalHangupFinishes(bool on) {
  hangupFinishes = on ? 1 : 0;
  // SIGHUP ignored at start (nohup) stays ignored; a hang-up then shows as EIO on the terminal.
  if (!on)
    installEndingHandler(SIGHUP);
  else if (!ignored(SIGHUP))
    installHandler(SIGHUP, onHangup, SA_RESTART);
}

void terminalTone(int hertz, int milliseconds) {
  if (term.fd < 0 || term.closing || term.broken) return;
  sendAll(toneBytes(hertz, milliseconds, term.linuxConsole));
}

void closeTerminal(const ConsoleState& state, Changes& changes) {
  if (term.fd < 0 || term.closing) return;
  term.closing = true;
  restoreIndex = -1;  // from here on a signal finds nothing left to restore
  if (!term.broken && !goneForGood(0)) {
    // The last update and the restore go out as one write.
    if (resizedFlag) placeAfterResize(state, changes);
    term.out.clear();
    renderUpdate(term.shown, term.placement, state, changes, term.noColor, term.out);
    changes = Changes{};
    prepareRestore(state);
    term.out.append(term.restore.bytes[restoreIndex], term.restore.length[restoreIndex]);
    restoreIndex = -1;
    // A terminal that refuses its restore is gone; the way out goes on (and keeps its exit code).
    if (trySend(term.out) != 0) term.broken = true;
  }
  // Nothing is left to do when the terminal refuses its own settings back (it is gone).
  if (tcsetattr(term.fd, TCSADRAIN, &term.saved) != 0) term.broken = true;
  rawMode = 0;
  close(term.fd);
  term.fd = -1;
  // Below the screen, as the program ends: a terminal too small for it hid parts without a word.
  // A terminal that is gone shows nothing; a standard error that refuses the line has nobody to
  // tell either.
  const std::string note =
      term.broken ? std::string() : outOfViewNote(term.placement, os::programName());
  if (!note.empty() && write(STDERR_FILENO, note.data(), note.size()) < 0) {
  }
}

}  // namespace console
