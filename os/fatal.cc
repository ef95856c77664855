// The ways a program ends, after the clean-up that gives the terminal back.
#include "os/fatal.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace os {
namespace {

struct FatalState {
  CleanupHook cleanup = nullptr;  // the console's terminal restore, if a console was set up
  volatile SignalCleanupHook signalCleanup = nullptr;  // async-signal-safe work of a dying program
  bool dosReport = true;  // "Runtime error ..." goes to standard output
  std::string programName = "hp48";  // prefix of the plain-words line on standard error
  int failureCode = 0;  // the exit code of every failure, 0 for each failure's own
};
FatalState fatalState;

}  // namespace

uint16_t unitNumber(CodeLocation where) {
  const char* base = std::strrchr(where.file, '/');
  base = base ? base + 1 : where.file;
  uint32_t hash = 2166136261u;
  for (const char* p = base; *p; ++p) hash = (hash ^ static_cast<uint8_t>(*p)) * 16777619u;
  return static_cast<uint16_t>((hash >> 16) ^ (hash & 0xFFFF));
}

namespace {

// The report goes out even when its stream is broken; there is nothing left to tell about that.
void writeBestEffort(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    size -= static_cast<size_t>(n);
  }
}

void runCleanup() {
  CleanupHook hook = fatalState.cleanup;
  if (hook) hook();
}

}  // namespace

void setCleanupHook(CleanupHook hook) { fatalState.cleanup = hook; }

CleanupHook cleanupHook() { return fatalState.cleanup; }

void setSignalCleanupHook(SignalCleanupHook hook) { fatalState.signalCleanup = hook; }

void runSignalCleanup() {
  SignalCleanupHook hook = fatalState.signalCleanup;
  if (hook) hook();
}

void setDosReport(bool onStandardOutput) { fatalState.dosReport = onStandardOutput; }

void setProgramName(std::string_view name) { fatalState.programName = name; }

const std::string& programName() { return fatalState.programName; }

void exitProgram(int code, std::string_view note) {
  runCleanup();
  std::fflush(stdout);
  if (!note.empty()) {
    const std::string line = fatalState.programName + ": " + std::string(note) + "\n";
    writeBestEffort(STDERR_FILENO, line.data(), line.size());
  }
  std::exit(code);
}

void setFailureExitCode(int code) { fatalState.failureCode = code; }

void fatalError(int exitCode, std::string_view message) {
  exitProgram(fatalState.failureCode != 0 ? fatalState.failureCode : exitCode, message);
}

void fatalIoError(int dosError, std::string_view what, int systemError, CodeLocation where,
                  std::string_view hint) {
  runCleanup();
  char report[64];
  int n = std::snprintf(report, sizeof report, "Runtime error %03d at %04X:%04X.\r\n", dosError,
                        unitNumber(where), where.line);
  std::fflush(stdout);
  // Standard output may itself be the thing that failed (a full disk); the exit code still tells.
  if (n > 0 && fatalState.dosReport) writeBestEffort(STDOUT_FILENO, report, static_cast<size_t>(n));
  std::string words = fatalState.programName + ": " + std::string(what);
  if (systemError != 0) words += std::string(": ") + std::strerror(systemError);
  if (!hint.empty()) words += " (" + std::string(hint) + ")";
  words += "\n";
  writeBestEffort(STDERR_FILENO, words.data(), words.size());
  std::_Exit(fatalState.failureCode != 0 ? fatalState.failureCode : dosError);
}

}  // namespace os
