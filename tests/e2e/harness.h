// The end-to-end harness: runs a real program in a pseudo-terminal, types keys into it, and reads
// the screen back through a real terminal emulator (libvterm).
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace e2e {

struct RunOptions {
  std::vector<std::string> argv;   // argv[0] is the program's path
  std::vector<std::string> env;    // "NAME=value" added to (or replacing in) the environment
  std::string cwd;                 // empty: the test's own
  int columns = 80;
  int rows = 25;
  std::string stdoutPath;          // empty: standard output is captured (Session::stdoutText)
  std::string stdinPath = "/dev/null";
};

struct ScreenCell {
  std::string text;   // UTF-8 of the cell's character, " " for an empty cell
  int fg = -1;        // palette index 0-15, -1 for the terminal's default colour
  int bg = -1;
  bool blink = false;
  bool bold = false;
};

class Session {
 public:
  explicit Session(const RunOptions& options);
  ~Session();  // kills the program if it still runs

  // Bytes as a terminal sends them for key presses ("\x1b[A" for Up).
  void type(const std::string& bytes);
  // Pumps the program's output into the emulator until `done` holds or the time-out passes.
  bool waitUntil(const std::function<bool()>& done,
                 std::chrono::milliseconds timeout = std::chrono::seconds(5));
  bool waitForText(const std::string& utf8, std::chrono::milliseconds timeout = std::chrono::seconds(5));
  // Lets the program's output settle: no byte for `quiet`.
  void settle(std::chrono::milliseconds quiet = std::chrono::milliseconds(100));

  std::string rowText(int row) const;           // 1-based, UTF-8, trailing blanks kept
  ScreenCell cell(int column, int row) const;   // 1-based
  int cursorColumn() const;                     // 1-based
  int cursorRow() const;
  std::string screenText() const;               // all rows joined by "\n", trailing blanks cut

  void resize(int columns, int rows);
  void sendSignal(int signal);

  // Waits for the program to end; its exit code, 128 + signal if killed, -1 on time-out.
  int waitExit(std::chrono::milliseconds timeout = std::chrono::seconds(5));
  std::string stdoutText() const;
  std::string stderrText() const;
  // The pseudo-terminal's settings when the program started and after it ended.
  bool terminalRestored() const;

  uint64_t bytesFromProgram() const;  // everything the program drew on the terminal so far

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Paths of the built programs, from the build (set by CMake).
std::string programPath(const std::string& name);

}  // namespace e2e
