// The link to a printer on a descriptor: the non-blocking connect and the whole write.
#include "destinations/link.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "os/doserror.h"
#include "os/fatal.h"
#include "os/system.h"

namespace destinations {
namespace {

// A driver without poll support says "ready" while it still refuses: retry at this pace instead.
constexpr int kRetryPauseMs = 20;

// Waits for a non-blocking connect to finish; the connect's errno, 0 if it did.
int finishConnect(int fd, int timeoutMs) {
  struct pollfd p = {fd, POLLOUT, 0};
  int n;
  do n = poll(&p, 1, timeoutMs);
  while (n < 0 && errno == EINTR);
  if (n < 0) return errno;
  if (n == 0) return ETIMEDOUT;
  int err = 0;
  socklen_t len = sizeof err;
  if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) < 0) return errno;
  return err;
}

}  // namespace

int connectWithin(int fd, const struct sockaddr* address, socklen_t length, int timeoutMs) {
  if (connect(fd, address, length) == 0) return 0;
  return errno == EINPROGRESS ? finishConnect(fd, timeoutMs) : errno;
}

int writeWhole(int fd, WriteCall call, std::string_view bytes, int timeoutMs,
               BeforeBlocking beforeBlocking, size_t* written) {
  const char* p = bytes.data();
  size_t left = bytes.size();
  struct Count {
    size_t* written;
    const size_t& left;
    size_t all;
    ~Count() {
      if (written) *written = all - left;
    }
  } count{written, left, bytes.size()};
  bool waiting = false;      // refused since the last progress; the clock runs from `since`
  int64_t since = 0;
  bool polled = false;       // the last refusal came right after a poll that said "ready"
  bool pollUseless = false;  // the driver says "ready" and still refuses: pause instead
  while (left > 0) {
    ssize_t n = call(fd, p, left);
    if (n > 0) {
      p += n;
      left -= static_cast<size_t>(n);
      waiting = polled = false;
      continue;
    }
    if (n == 0) return EIO;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return errno;
    if (!waiting) {
      waiting = true;
      since = os::monotonicMs();
      // The printer holds the program back: the caller shows what it has done so far.
      if (beforeBlocking) beforeBlocking();
    }
    int remaining = static_cast<int>(timeoutMs - (os::monotonicMs() - since));
    if (remaining <= 0) return ETIMEDOUT;
    if (polled) pollUseless = true;
    struct pollfd pfd = {fd, POLLOUT, 0};
    int rc = pollUseless ? poll(nullptr, 0, std::min(remaining, kRetryPauseMs))
                         : poll(&pfd, 1, remaining);
    if (rc < 0 && errno != EINTR) return errno;
    polled = !pollUseless && rc > 0;
  }
  return 0;
}

}  // namespace destinations
