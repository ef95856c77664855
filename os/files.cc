// File operations that end the program with the fatal I/O error report when they fail.
#include "os/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "os/system.h"

namespace os {

int openForReading(const char* path, CodeLocation where) {
  int fd = openRetrying(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    int err = errno;
    fatalIoError(dosErrorForPath(err, path), "cannot open " + std::string(path), err, where);
  }
  return fd;
}

int createFile(const char* path, CodeLocation where) {
  int fd = openRetrying(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    int err = errno;
    fatalIoError(dosErrorForPath(err, path), "cannot create " + std::string(path), err, where);
  }
  return fd;
}

size_t readSome(int fd, void* data, size_t size, std::string_view name, CodeLocation where) {
  for (;;) {
    ssize_t n = read(fd, data, size);
    if (n >= 0) return static_cast<size_t>(n);
    if (errno == EINTR) continue;
    int err = errno;
    fatalIoError(dosError(err, IoKind::Read), "cannot read " + std::string(name), err, where);
  }
}

void writeAll(int fd, const void* data, size_t size, IoKind kind, std::string_view name,
              CodeLocation where) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      int err = n < 0 ? errno : EIO;
      fatalIoError(dosError(err, kind), "cannot write to " + std::string(name), err, where);
    }
    p += n;
    size -= static_cast<size_t>(n);
  }
}

void closeFile(int fd, IoKind kind, std::string_view name, CodeLocation where) {
  // A close interrupted by a signal has still released the descriptor on Linux: no retry.
  if (close(fd) < 0 && errno != EINTR) {
    int err = errno;
    fatalIoError(dosError(err, kind), "cannot close " + std::string(name), err, where);
  }
}

}  // namespace os
