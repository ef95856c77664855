// The ways a program ends: normally with an exit code, on an error with a message and an exit code,
// or on a failed file, printer or console operation with the DOS-style fatal I/O error report. Each
// restores the terminal first.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace os {

// Where a failing operation stands in the program: its source file and line, reported as
// "FFFF:LLLL" in upper-case hexadecimal, FFFF a number for the file (a 16-bit hash of its base
// name). A default argument of every checked operation: it holds two constants, and the number is
// worked out only when a report needs it.
struct CodeLocation {
  const char* file;
  uint16_t line;
};

constexpr CodeLocation codeLocation(const char* file = __builtin_FILE(),
                                    int line = __builtin_LINE()) {
  return {file, static_cast<uint16_t>(line)};
}

// The report's FFFF: FNV-1a over the file's base name, folded to 16 bits, stable across builds and
// checkouts.
uint16_t unitNumber(CodeLocation where);

// Run before the process ends, on every way out; the console registers its terminal restore here.
// It must be safe to call more than once.
using CleanupHook = void (*)();
void setCleanupHook(CleanupHook hook);
// The hook registered now (null for none), for a later one that runs it in turn.
CleanupHook cleanupHook();

// Run from the handler of a signal that ends the program, before the terminal is given back: it
// may only make async-signal-safe calls (unlink, write). A program registers at most one.
using SignalCleanupHook = void (*)();
void setSignalCleanupHook(SignalCleanupHook hook);
void runSignalCleanup();  // async-signal-safe

// Runs the cleanup hook, flushes standard output and ends the process with the code. A `note`
// goes to standard error after the program's name once the terminal is given back, below the
// screen ("qaxprint: the job was appended to /home/me/listing.pcl").
[[noreturn]] void exitProgram(int code, std::string_view note = {});

// A fatal error that is no failed I/O operation (a bad command line, a missing font, no terminal):
// as exitProgram with the message as its note ("pclpreview: fontconfig cannot look up fonts").
[[noreturn]] void fatalError(int exitCode, std::string_view message);

// The fatal I/O error report: the terminal is restored, standard output gets
// "Runtime error NNN at FFFF:LLLL." and CR LF, standard error one line in plain words
// ("qaxprint: cannot write to the printer /dev/lp0: No space left on device"), and the process
// ends with the error number as its exit code. `what` names the failed operation and its object;
// `systemError` is the errno behind it (0 for none); `hint` is added when it says what to do.
[[noreturn]] void fatalIoError(int dosError, std::string_view what, int systemError,
                               CodeLocation where, std::string_view hint = {});

// The DOS programs report a fatal error on standard output as DOS did; a program whose standard
// output is its result (pclpreview's text view) turns that line off and keeps the plain words on
// standard error and the exit code.
void setDosReport(bool onStandardOutput);

// A program whose every failure has one exit code (a CUPS filter's 1) sets it here: fatalError and
// fatalIoError end with it instead of their own; 0 (the start value) keeps theirs.
void setFailureExitCode(int code);

// The program's short name for messages on standard error ("qaxprint").
void setProgramName(std::string_view name);
const std::string& programName();

}  // namespace os
