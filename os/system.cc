#include "os/system.h"

#include <fcntl.h>

#include <cerrno>
#include <csignal>
#include <ctime>

#include "os/doserror.h"

namespace os {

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

int64_t monotonicMs() {
  timespec now{};
  if (clock_gettime(CLOCK_MONOTONIC, &now) != 0) {
    int err = errno;
    fatalIoError(kGeneralFailure, "cannot read the monotonic clock", err, codeLocation());
  }
  return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace os
