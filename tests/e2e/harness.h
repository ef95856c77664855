// The end-to-end harness: runs a real program in a pseudo-terminal, types keys into it, and reads
// the screen back through a real terminal emulator (libvterm).
//
// The pseudo-terminal is the program's controlling terminal (its /dev/tty); standard output and
// standard error are captured apart from it. The emulator answers the terminal's own queries (the
// cursor position report, ESC [6n) as a terminal would. Every wait has a time-out.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace e2e {

// Long enough for a slow CI machine; a test that waits this long has failed anyway.
constexpr std::chrono::milliseconds kDefaultTimeout = std::chrono::seconds(10);

struct RunOptions {
  std::vector<std::string> argv;   // argv[0] is the program's path
  // "NAME=value" added to (or replacing in) the environment; a bare "NAME" removes it. TERM is
  // xterm-256color unless given; NO_COLOR, COLUMNS and LINES are removed unless given.
  std::vector<std::string> env;
  std::string cwd;                 // empty: the test's own
  int columns = 80;
  int rows = 25;
  std::string stdoutPath;          // empty: standard output is captured (Session::stdoutText)
  std::string stdinPath = "/dev/null";
  // What the terminal showed before the program started (earlier output of the shell): fed to the
  // emulator only, so it may place the cursor ("\x1b[12;1H") or leave text behind.
  std::string initialScreen;
  // False: a terminal that never answers the program's queries (the cursor position report).
  bool answerQueries = true;
};

struct ScreenCell {
  std::string text;   // UTF-8 of the cell's character, " " for an empty cell
  int fg = -1;        // palette index (0-15 for the ANSI colours), -1 for the terminal's default
  int bg = -1;        // colour, -2 for a direct RGB colour outside the palette
  bool blink = false;
  bool bold = false;
  bool reverse = false;
};

class Session {
 public:
  explicit Session(const RunOptions& options);
  ~Session();  // kills the program if it still runs

  // Bytes as a terminal sends them for key presses ("\x1b[A" for Up), written in one go.
  void type(const std::string& bytes);
  // Pumps the program's output into the emulator until `done` holds or the time-out passes. Stops
  // early, after the last output, once the program has ended.
  bool waitUntil(const std::function<bool()>& done,
                 std::chrono::milliseconds timeout = kDefaultTimeout);
  // A text in one row (trailing blanks count) or over several joined by "\n" (as screenText).
  bool waitForText(const std::string& utf8, std::chrono::milliseconds timeout = kDefaultTimeout);
  // Lets the program's output settle: no byte for `quiet` (at most kDefaultTimeout in all).
  void settle(std::chrono::milliseconds quiet = std::chrono::milliseconds(100));

  std::string rowText(int row) const;           // 1-based, UTF-8, trailing blanks kept
  ScreenCell cell(int column, int row) const;   // 1-based
  int cursorColumn() const;                     // 1-based
  int cursorRow() const;
  bool cursorVisible() const;
  std::string screenText() const;               // all rows joined by "\n", trailing blanks cut
  // The rows above the screen (scrolled away, or cut off by a smaller size), oldest first, as
  // screenText; the emulator takes them back, as xterm does, when it grows again.
  std::string scrollbackText() const;
  // The emulator's current pen: the look of the next text written (after exit: the shell's).
  ScreenCell pen() const;
  int bellCount() const;                        // times the terminal bell rang

  // Resizes the terminal (the program gets SIGWINCH) and the emulator's screen.
  void resize(int columns, int rows);
  // Bytes fed to the emulator as the terminal's own doing, not the program's (a terminal that
  // loses its screen: "\x1b[2J").
  void feedEmulator(const std::string& bytes);
  void sendSignal(int signal);
  // Sends the signal to the terminal's foreground process group, as the terminal itself sends
  // SIGTSTP for Ctrl-Z: to the program, or to the job in front of a shell that runs it.
  void signalForeground(int signal);
  // Closes the terminal's side, as when its window is closed: the program's terminal hangs up.
  // The emulator shows what came before; nothing can be typed after.
  void hangUp();

  // Waits for the program to end; its exit code, 128 + signal if killed, -1 on time-out.
  int waitExit(std::chrono::milliseconds timeout = kDefaultTimeout);
  std::string stdoutText() const;
  std::string stderrText() const;
  // The pseudo-terminal's settings when the program started and after it ended are the same
  // (never after a hang-up: a hung-up terminal has no settings to read).
  bool terminalRestored() const;
  // The pseudo-terminal's settings now are those it had when the program started (while the
  // program still runs: it has given the terminal back for the time being).
  bool terminalAsAtStart() const;

  uint64_t bytesFromProgram() const;  // everything the program drew on the terminal so far
  const std::string& terminalOutput() const;  // those bytes themselves

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

struct DetachedResult {
  int exitCode = -1;  // 128 + signal if killed, -1 on time-out (the program is then killed)
  std::string stdoutText;
  std::string stderrText;
};

// Runs a program in a session of its own with no controlling terminal at all (opening /dev/tty
// fails). The terminal size and initial screen of the options are not used.
DetachedResult runWithoutTerminal(const RunOptions& options,
                                  std::chrono::milliseconds timeout = kDefaultTimeout);

// Paths of the built programs, from the build (set by CMake).
std::string programPath(const std::string& name);

}  // namespace e2e
