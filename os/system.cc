// System calls made the same way by every program: retried opens, signals, the clock.
#include "os/system.h"

#include <fcntl.h>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <iterator>

#include "os/doserror.h"

namespace os {
namespace {

// The signals whose default action does not end the process: it stops it (SIGSTOP, SIGTSTP,
// SIGTTIN, SIGTTOU), continues it (SIGCONT) or ignores the signal (SIGCHLD, SIGURG, SIGWINCH).
// Every other signal ends it, with or without a core dump, the real-time signals among them.
// SIGKILL ends it as well, but no program can catch it.
constexpr int kSignalsThatDoNotEnd[] = {
    SIGSTOP, SIGTSTP, SIGTTIN, SIGTTOU, SIGCONT, SIGCHLD, SIGURG, SIGWINCH, SIGKILL,
};
static_assert(std::size(kSignalsThatDoNotEnd) == 9);

bool endsByDefault(int signal) {
  for (int other : kSignalsThatDoNotEnd)
    if (other == signal) return false;
  return true;
}

}  // namespace

int openRetrying(const char* path, int flags, mode_t mode) {
  int fd;
  do fd = open(path, flags, mode);
  while (fd < 0 && errno == EINTR);
  return fd;
}

void ignoreSigpipe(CodeLocation where) {
  if (std::signal(SIGPIPE, SIG_IGN) == SIG_ERR) {
    int err = errno;
    fatalIoError(kGeneralFailure, "cannot ignore SIGPIPE", err, where);
  }
}

void ignoreSigxfsz(CodeLocation where) {
  if (std::signal(SIGXFSZ, SIG_IGN) == SIG_ERR) {
    int err = errno;
    fatalIoError(kGeneralFailure, "cannot ignore SIGXFSZ", err, where);
  }
}

std::vector<int> endingSignals() {
  std::vector<int> signals;
  for (int signal = 1; signal <= SIGRTMAX; ++signal) {
    struct sigaction current {};
    // The C library refuses the numbers it keeps for its threads (those below SIGRTMIN).
    if (endsByDefault(signal) && sigaction(signal, nullptr, &current) == 0)
      signals.push_back(signal);
  }
  return signals;
}

int64_t monotonicMs() {
  timespec now{};
  if (clock_gettime(CLOCK_MONOTONIC, &now) != 0) {
    int err = errno;
    fatalIoError(kGeneralFailure, "cannot read the monotonic clock", err, codeLocation());
  }
  return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace os
