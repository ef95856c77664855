// The end-to-end harness: a program in a pseudo-terminal, its screen read back through libvterm.
#include "tests/e2e/harness.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "os/text.h"

extern char** environ;

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The longest single poll: how often waits look at the clock and at the program's end.
constexpr milliseconds kPollSlice{20};
// After the program ended: output still in the pseudo-terminal arrives within this quiet time.
constexpr milliseconds kDrainQuiet{100};
// Lines the emulator keeps above its screen, as a terminal's history.
constexpr size_t kScrollbackLines = 1000;

[[noreturn]] void failSystemCall(const std::string& what) {
  throw std::runtime_error("e2e harness: " + what + ": " + std::strerror(errno));
}

// A cell's character as UTF-8: " " for an empty cell, "" for the right half of a wide one.
std::string cellText(const VTermScreenCell& c) {
  if (c.chars[0] == 0) return " ";
  std::string text;
  if (c.chars[0] == uint32_t(-1)) return text;
  for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && c.chars[i] != 0; ++i)
    os::appendUtf8(text, c.chars[i]);
  return text;
}

int exitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

bool sameTermios(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::equal(a.c_cc, a.c_cc + NCCS, b.c_cc) &&
         cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

// The environment of the test with the run's changes: TERM set, NO_COLOR, COLUMNS and LINES gone,
// then the options' entries ("NAME=value" sets, a bare "NAME" removes).
std::vector<std::string> buildEnvironment(const std::vector<std::string>& changes) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
  auto apply = [&env](const std::string& change) {
    const std::string name = change.substr(0, change.find('='));
    std::erase_if(env, [&name](const std::string& entry) {
      return entry.compare(0, name.size() + 1, name + "=") == 0;
    });
    if (change.find('=') != std::string::npos) env.push_back(change);
  };
  for (const char* change : {"TERM=xterm-256color", "NO_COLOR", "COLUMNS", "LINES"}) apply(change);
  for (const std::string& change : changes) apply(change);
  return env;
}

int makeCaptureFile(const char* name) {
  const int fd = memfd_create(name, MFD_CLOEXEC);
  if (fd < 0) failSystemCall("memfd_create");
  return fd;
}

std::string readCaptureFile(int fd) {
  std::string text;
  char buffer[4096];
  for (off_t offset = 0;;) {
    const ssize_t n = pread(fd, buffer, sizeof buffer, offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      failSystemCall("pread");
    }
    if (n == 0) return text;
    text.append(buffer, size_t(n));
    offset += n;
  }
}

// Everything the child needs, prepared before fork: after it only async-signal-safe calls.
struct ChildPlan {
  std::vector<std::string> argvText;  // storage behind argv
  std::vector<std::string> envText;   // storage behind envp
  std::vector<char*> argv;            // null-terminated
  std::vector<char*> envp;            // null-terminated
  std::string cwd;                    // empty: unchanged
  std::string stdinPath;
  std::string stdoutPath;             // empty: stdoutFd
  int stdoutFlags = 0;                // how stdoutPath is opened: a device as it is
  int stdoutFd = -1;                  // capture file for standard output
  int stderrFd = -1;                  // capture file for standard error
  int ttyFd = -1;                     // the pseudo-terminal's slave, -1 for no terminal
};

ChildPlan makePlan(const RunOptions& options) {
  if (options.argv.empty()) throw std::invalid_argument("e2e harness: empty argv");
  ChildPlan plan;
  plan.argvText = options.argv;
  plan.envText = buildEnvironment(options.env);
  for (std::string& a : plan.argvText) plan.argv.push_back(a.data());
  plan.argv.push_back(nullptr);
  for (std::string& e : plan.envText) plan.envp.push_back(e.data());
  plan.envp.push_back(nullptr);
  plan.cwd = options.cwd;
  plan.stdinPath = options.stdinPath;
  plan.stdoutPath = options.stdoutPath;
  // A path under /dev must be the character device it names, opened without O_CREAT or O_TRUNC:
  // nothing a test does may create or cut a file there.
  for (const std::string* path : {&plan.stdinPath, &plan.stdoutPath}) {
    struct stat st;
    if (path->starts_with("/dev/") && (stat(path->c_str(), &st) != 0 || !S_ISCHR(st.st_mode)))
      throw std::invalid_argument("e2e harness: " + *path + " is not a character device");
  }
  plan.stdoutFlags =
      plan.stdoutPath.starts_with("/dev/") ? O_WRONLY : O_WRONLY | O_CREAT | O_TRUNC;
  return plan;
}

[[noreturn]] void childFail(const char* what, const char* object) {
  const int error = errno;
  const char* message = strerrordesc_np(error);
  for (const char* part : {"e2e harness: ", what, " ", object, ": ", message ? message : "?", "\n"}) {
    if (write(STDERR_FILENO, part, strlen(part)) < 0) break;
  }
  _exit(127);
}

void childMoveFd(int fd, int target, const char* what) {
  if (fd == target) return;
  if (dup2(fd, target) < 0) childFail("dup2", what);
  if (close(fd) < 0) childFail("close", what);
}

[[noreturn]] void runChild(const ChildPlan& plan) {
  if (dup2(plan.stderrFd, STDERR_FILENO) < 0) _exit(127);
  struct sigaction defaultAction {};
  defaultAction.sa_handler = SIG_DFL;
  for (int s = 1; s < NSIG; ++s) sigaction(s, &defaultAction, nullptr);  // fails for KILL, STOP
  sigset_t none;
  sigemptyset(&none);
  if (sigprocmask(SIG_SETMASK, &none, nullptr) < 0) childFail("sigprocmask", "");
  // The tests end programs with signals that dump core: no core files in the test's folder.
  const rlimit noCore{0, 0};
  if (setrlimit(RLIMIT_CORE, &noCore) < 0) childFail("setrlimit", "RLIMIT_CORE");
  if (setsid() < 0) childFail("setsid", "");
  if (plan.ttyFd >= 0 && ioctl(plan.ttyFd, TIOCSCTTY, 0) < 0) childFail("TIOCSCTTY", "");
  const int in = open(plan.stdinPath.c_str(), O_RDONLY);
  if (in < 0) childFail("open", plan.stdinPath.c_str());
  childMoveFd(in, STDIN_FILENO, "stdin");
  if (plan.stdoutPath.empty()) {
    if (dup2(plan.stdoutFd, STDOUT_FILENO) < 0) childFail("dup2", "stdout");
  } else {
    const int out = open(plan.stdoutPath.c_str(), plan.stdoutFlags, 0666);
    if (out < 0) childFail("open", plan.stdoutPath.c_str());
    childMoveFd(out, STDOUT_FILENO, "stdout");
  }
  if (close_range(3, ~0U, 0) < 0) childFail("close_range", "");
  if (!plan.cwd.empty() && chdir(plan.cwd.c_str()) < 0) childFail("chdir", plan.cwd.c_str());
  execvpe(plan.argv[0], plan.argv.data(), plan.envp.data());
  childFail("exec", plan.argv[0]);
}

pid_t startChild(const ChildPlan& plan) {
  const pid_t pid = fork();
  if (pid < 0) failSystemCall("fork");
  if (pid == 0) runChild(plan);
  return pid;
}

void killGroupAndReap(pid_t pid) {
  // The group ends programs the program started; the program itself may not have its group yet.
  for (pid_t target : {-pid, pid}) {
    if (kill(target, SIGKILL) < 0 && errno != ESRCH) std::perror("e2e harness: kill");
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      std::perror("e2e harness: waitpid");
      return;
    }
  }
}

void closeFd(int fd) {
  if (fd >= 0 && close(fd) < 0) std::perror("e2e harness: close");
}

}  // namespace

struct Session::Impl {
  RunOptions options;         // as given
  int master = -1;            // the pseudo-terminal's master, non-blocking: the terminal's side
                              // (-1 after a hang-up)
  int slave = -1;             // its slave, kept open: its settings stay readable after the exit
  int stdoutFd = -1;          // capture file of standard output
  int stderrFd = -1;          // capture file of standard error
  pid_t pid = -1;             // the program
  bool exited = false;        // reaped
  bool hungUp = false;        // the master was closed: the slave's settings cannot be read
  int exitCode = -1;          // valid once exited
  termios before{};           // the terminal settings at start
  termios after{};            // and at the program's end
  VTerm* vt = nullptr;        // the emulator
  VTermScreen* screen = nullptr;
  VTermState* state = nullptr;
  std::string toTerminal;     // bytes for the program: typed keys and the emulator's answers
  bool answering = true;      // the emulator's answers go to the program (not while fed directly)
  std::string fromProgram;    // everything the program wrote to the terminal
  bool cursorVisible = true;  // as the program last set it
  int bells = 0;              // bells rung
  // Rows pushed off the top (scrolled away, or cut by a smaller size), oldest first; like xterm
  // the emulator takes them back when it grows again.
  std::deque<std::vector<VTermScreenCell>> scrollback;

  ~Impl() {
    if (pid > 0 && !exited) killGroupAndReap(pid);
    for (int fd : {master, slave, stdoutFd, stderrFd}) closeFd(fd);
    if (vt != nullptr) vterm_free(vt);
  }

  static void onOutput(const char* s, size_t len, void* user) {
    auto* self = static_cast<Impl*>(user);
    if (self->answering && self->options.answerQueries) self->toTerminal.append(s, len);
  }
  static int onTermProp(VTermProp prop, VTermValue* value, void* user) {
    if (prop == VTERM_PROP_CURSORVISIBLE) static_cast<Impl*>(user)->cursorVisible = value->boolean;
    return 1;
  }
  static int onPushLine(int columns, const VTermScreenCell* cells, void* user) {
    auto* self = static_cast<Impl*>(user);
    self->scrollback.emplace_back(cells, cells + columns);
    if (self->scrollback.size() > kScrollbackLines) self->scrollback.pop_front();
    return 1;
  }
  static int onPopLine(int columns, VTermScreenCell* cells, void* user) {
    auto* self = static_cast<Impl*>(user);
    if (self->scrollback.empty()) return 0;
    const std::vector<VTermScreenCell>& line = self->scrollback.back();
    VTermScreenCell blank{};
    blank.width = 1;
    vterm_state_get_default_colors(self->state, &blank.fg, &blank.bg);
    for (int i = 0; i < columns; ++i) cells[i] = size_t(i) < line.size() ? line[size_t(i)] : blank;
    self->scrollback.pop_back();
    return 1;
  }
  static int onBell(void* user) {
    ++static_cast<Impl*>(user)->bells;
    return 1;
  }

  void feed(const char* bytes, size_t length) {
    if (length > 0) vterm_input_write(vt, bytes, length);
  }

  // Reads what the program wrote so far into the emulator; the count of bytes read.
  size_t readAvailable() {
    size_t total = 0;
    if (master < 0) return total;
    char buffer[4096];
    for (;;) {
      const ssize_t n = read(master, buffer, sizeof buffer);
      if (n > 0) {
        fromProgram.append(buffer, size_t(n));
        feed(buffer, size_t(n));
        total += size_t(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno != EAGAIN && errno != EIO) failSystemCall("read from the terminal");
      return total;
    }
  }

  void writeSome() {
    while (!toTerminal.empty()) {
      const ssize_t n = write(master, toTerminal.data(), toTerminal.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        if (errno == EAGAIN) return;
        failSystemCall("write to the terminal");
      }
      toTerminal.erase(0, size_t(n));
    }
  }

  // One round of the terminal's work: waits up to `wait` for output or for room to type into,
  // reads and writes what it can. The count of bytes the program wrote.
  size_t pumpOnce(milliseconds wait) {
    if (master < 0) {  // hung up: only the time passes
      if (poll(nullptr, 0, int(wait.count())) < 0 && errno != EINTR) failSystemCall("poll");
      return 0;
    }
    pollfd p{master, short(POLLIN | (toTerminal.empty() ? 0 : POLLOUT)), 0};
    const int ready = poll(&p, 1, int(wait.count()));
    if (ready < 0 && errno != EINTR) failSystemCall("poll");
    const size_t n = readAvailable();
    writeSome();
    return n;
  }

  bool reap() {
    if (exited) return true;
    int status = 0;
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r < 0) failSystemCall("waitpid");
    if (r == 0) return false;
    exited = true;
    exitCode = exitCodeOf(status);
    if (!hungUp && tcgetattr(slave, &after) < 0) failSystemCall("tcgetattr");
    drain();
    return true;
  }

  // Takes in the output still on its way after the program ended.
  void drain() {
    auto lastByte = Clock::now();
    const auto limit = lastByte + kDefaultTimeout;
    while (Clock::now() - lastByte < kDrainQuiet && Clock::now() < limit) {
      if (pumpOnce(kPollSlice) > 0) lastByte = Clock::now();
    }
  }

  VTermColor paletteColor(int index) const {
    VTermColor c;
    vterm_state_get_palette_color(state, index, &c);
    vterm_state_convert_color_to_rgb(state, &c);
    return c;
  }

  int colorIndex(VTermColor c, bool foreground) const {
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
    if (VTERM_COLOR_IS_INDEXED(&c)) return c.indexed.idx;
    for (int i = 0; i < 16; ++i) {
      const VTermColor p = paletteColor(i);
      if (p.rgb.red == c.rgb.red && p.rgb.green == c.rgb.green && p.rgb.blue == c.rgb.blue) return i;
    }
    return -2;
  }
};

Session::Session(const RunOptions& options) : impl_(std::make_unique<Impl>()) {
  Impl& s = *impl_;
  s.options = options;
  winsize size{};
  size.ws_col = static_cast<unsigned short>(options.columns);
  size.ws_row = static_cast<unsigned short>(options.rows);
  if (openpty(&s.master, &s.slave, nullptr, nullptr, &size) < 0) failSystemCall("openpty");
  for (int fd : {s.master, s.slave}) {
    if (fcntl(fd, F_SETFD, FD_CLOEXEC) < 0) failSystemCall("fcntl");
  }
  const int flags = fcntl(s.master, F_GETFL);
  if (flags < 0 || fcntl(s.master, F_SETFL, flags | O_NONBLOCK) < 0) failSystemCall("fcntl");
  if (tcgetattr(s.slave, &s.before) < 0) failSystemCall("tcgetattr");

  s.vt = vterm_new(options.rows, options.columns);
  vterm_set_utf8(s.vt, 1);
  vterm_output_set_callback(s.vt, &Impl::onOutput, &s);
  s.screen = vterm_obtain_screen(s.vt);
  s.state = vterm_obtain_state(s.vt);
  // Field by field, the others null: libvterm 0.3 has callbacks that 0.1 has not (sb_clear).
  static const VTermScreenCallbacks callbacks = [] {
    VTermScreenCallbacks c{};
    c.settermprop = &Impl::onTermProp;
    c.bell = &Impl::onBell;
    c.sb_pushline = &Impl::onPushLine;
    c.sb_popline = &Impl::onPopLine;
    return c;
  }();
  vterm_screen_set_callbacks(s.screen, &callbacks, &s);
  vterm_screen_enable_altscreen(s.screen, 1);
  vterm_screen_reset(s.screen, 1);
  feedEmulator(options.initialScreen);

  s.stdoutFd = makeCaptureFile("e2e-stdout");
  s.stderrFd = makeCaptureFile("e2e-stderr");
  ChildPlan plan = makePlan(options);
  plan.stdoutFd = s.stdoutFd;
  plan.stderrFd = s.stderrFd;
  plan.ttyFd = s.slave;
  s.pid = startChild(plan);
}

Session::~Session() = default;

void Session::type(const std::string& bytes) {
  Impl& s = *impl_;
  if (s.hungUp) throw std::logic_error("e2e harness: typing into a hung-up terminal");
  s.readAvailable();  // what the program wrote before the keys came
  s.toTerminal += bytes;
  const auto deadline = Clock::now() + kDefaultTimeout;
  s.writeSome();
  while (!s.toTerminal.empty()) {
    if (Clock::now() >= deadline) throw std::runtime_error("e2e harness: the program takes no keys");
    s.pumpOnce(kPollSlice);
  }
}

bool Session::waitUntil(const std::function<bool()>& done, milliseconds timeout) {
  Impl& s = *impl_;
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    s.pumpOnce(milliseconds(0));
    if (done()) return true;
    if (s.reap()) return done();
    const auto now = Clock::now();
    if (now >= deadline) return false;
    s.pumpOnce(std::min(kPollSlice, std::chrono::duration_cast<milliseconds>(deadline - now)));
  }
}

bool Session::waitForText(const std::string& utf8Text, milliseconds timeout) {
  int rows = 0, columns = 0;
  auto shown = [&] {
    vterm_get_size(impl_->vt, &rows, &columns);
    for (int row = 1; row <= rows; ++row) {
      if (rowText(row).find(utf8Text) != std::string::npos) return true;
    }
    return screenText().find(utf8Text) != std::string::npos;  // a text over several rows
  };
  return waitUntil(shown, timeout);
}

void Session::settle(milliseconds quiet) {
  Impl& s = *impl_;
  const auto limit = Clock::now() + kDefaultTimeout;
  auto lastByte = Clock::now();
  while (Clock::now() - lastByte < quiet && Clock::now() < limit) {
    if (s.pumpOnce(std::min(kPollSlice, quiet)) > 0) lastByte = Clock::now();
    if (s.reap()) return;
  }
}

std::string Session::rowText(int row) const {
  int rows = 0, columns = 0;
  vterm_get_size(impl_->vt, &rows, &columns);
  std::string text;
  for (int column = 1; column <= columns; ++column) text += cell(column, row).text;
  return text;
}

ScreenCell Session::cell(int column, int row) const {
  const Impl& s = *impl_;
  int rows = 0, columns = 0;
  vterm_get_size(s.vt, &rows, &columns);
  if (column < 1 || column > columns || row < 1 || row > rows) {
    throw std::out_of_range("e2e harness: no cell " + std::to_string(column) + "," +
                            std::to_string(row));
  }
  VTermScreenCell c{};
  vterm_screen_get_cell(s.screen, VTermPos{row - 1, column - 1}, &c);
  ScreenCell out;
  out.text = cellText(c);
  out.fg = s.colorIndex(c.fg, true);
  out.bg = s.colorIndex(c.bg, false);
  out.blink = c.attrs.blink;
  out.bold = c.attrs.bold;
  out.reverse = c.attrs.reverse;
  return out;
}

int Session::cursorColumn() const {
  VTermPos pos;
  vterm_state_get_cursorpos(impl_->state, &pos);
  return pos.col + 1;
}

int Session::cursorRow() const {
  VTermPos pos;
  vterm_state_get_cursorpos(impl_->state, &pos);
  return pos.row + 1;
}

bool Session::cursorVisible() const { return impl_->cursorVisible; }

std::string Session::screenText() const {
  int rows = 0, columns = 0;
  vterm_get_size(impl_->vt, &rows, &columns);
  std::string text;
  for (int row = 1; row <= rows; ++row) {
    std::string line = rowText(row);
    line.erase(line.find_last_not_of(' ') + 1);
    if (row > 1) text += '\n';
    text += line;
  }
  return text;
}

std::string Session::scrollbackText() const {
  std::string text;
  bool first = true;
  for (const std::vector<VTermScreenCell>& line : impl_->scrollback) {
    std::string row;
    for (const VTermScreenCell& c : line) row += cellText(c);
    row.erase(row.find_last_not_of(' ') + 1);
    if (!first) text += '\n';
    text += row;
    first = false;
  }
  return text;
}

ScreenCell Session::pen() const {
  const Impl& s = *impl_;
  VTermValue value;
  ScreenCell out;
  out.text.clear();
  vterm_state_get_penattr(s.state, VTERM_ATTR_FOREGROUND, &value);
  out.fg = s.colorIndex(value.color, true);
  vterm_state_get_penattr(s.state, VTERM_ATTR_BACKGROUND, &value);
  out.bg = s.colorIndex(value.color, false);
  vterm_state_get_penattr(s.state, VTERM_ATTR_BLINK, &value);
  out.blink = value.boolean;
  vterm_state_get_penattr(s.state, VTERM_ATTR_BOLD, &value);
  out.bold = value.boolean;
  vterm_state_get_penattr(s.state, VTERM_ATTR_REVERSE, &value);
  out.reverse = value.boolean;
  return out;
}

int Session::bellCount() const { return impl_->bells; }

void Session::resize(int columns, int rows) {
  Impl& s = *impl_;
  s.readAvailable();  // output written at the old size lands at the old size
  vterm_set_size(s.vt, rows, columns);
  winsize size{};
  size.ws_col = static_cast<unsigned short>(columns);
  size.ws_row = static_cast<unsigned short>(rows);
  if (ioctl(s.master, TIOCSWINSZ, &size) < 0) failSystemCall("TIOCSWINSZ");
}

void Session::feedEmulator(const std::string& bytes) {
  Impl& s = *impl_;
  s.answering = false;
  s.feed(bytes.data(), bytes.size());
  s.answering = true;
}

void Session::sendSignal(int signal) {
  if (impl_->exited) return;
  if (kill(impl_->pid, signal) < 0) failSystemCall("kill");
}

void Session::signalForeground(int signal) {
  Impl& s = *impl_;
  if (s.hungUp) throw std::logic_error("e2e harness: no foreground on a hung-up terminal");
  const pid_t group = tcgetpgrp(s.master);
  if (group < 0) failSystemCall("tcgetpgrp");
  if (kill(-group, signal) < 0) failSystemCall("kill");
}

void Session::hangUp() {
  Impl& s = *impl_;
  if (s.hungUp) return;
  s.readAvailable();
  if (close(s.master) < 0) failSystemCall("close the terminal's side");
  s.master = -1;
  s.hungUp = true;
  s.toTerminal.clear();
}

int Session::waitExit(milliseconds timeout) {
  Impl& s = *impl_;
  const auto deadline = Clock::now() + timeout;
  while (!s.reap()) {
    if (Clock::now() >= deadline) return -1;
    s.pumpOnce(kPollSlice);
  }
  return s.exitCode;
}

std::string Session::stdoutText() const {
  return impl_->options.stdoutPath.empty() ? readCaptureFile(impl_->stdoutFd) : std::string();
}

std::string Session::stderrText() const { return readCaptureFile(impl_->stderrFd); }

bool Session::terminalRestored() const {
  return impl_->exited && !impl_->hungUp && sameTermios(impl_->before, impl_->after);
}

bool Session::terminalAsAtStart() const {
  termios now{};
  if (impl_->hungUp) return false;
  if (tcgetattr(impl_->slave, &now) < 0) failSystemCall("tcgetattr");
  return sameTermios(impl_->before, now);
}

uint64_t Session::bytesFromProgram() const { return impl_->fromProgram.size(); }

const std::string& Session::terminalOutput() const { return impl_->fromProgram; }

DetachedResult runWithoutTerminal(const RunOptions& options, milliseconds timeout) {
  ChildPlan plan = makePlan(options);
  plan.stdoutFd = makeCaptureFile("e2e-stdout");
  plan.stderrFd = makeCaptureFile("e2e-stderr");
  DetachedResult result;
  const pid_t pid = startChild(plan);
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    int status = 0;
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r < 0) failSystemCall("waitpid");
    if (r == pid) {
      result.exitCode = exitCodeOf(status);
      break;
    }
    if (Clock::now() >= deadline) {
      killGroupAndReap(pid);
      break;
    }
    std::this_thread::sleep_for(kPollSlice);
  }
  if (options.stdoutPath.empty()) result.stdoutText = readCaptureFile(plan.stdoutFd);
  result.stderrText = readCaptureFile(plan.stderrFd);
  closeFd(plan.stdoutFd);
  closeFd(plan.stderrFd);
  return result;
}

std::string programPath(const std::string& name) { return std::string(E2E_BIN_DIR) + "/" + name; }

}  // namespace e2e
