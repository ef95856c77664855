// The pieces every destination uses: the failure words, the connect and the whole write.
#include "listing-printer/destinations/link.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <iterator>

#include "os/doserror.h"
#include "os/fatal.h"
#include "os/system.h"

namespace printer {
namespace {

// A driver without poll support says "ready" while it still refuses: retry at this pace instead.
constexpr int kRetryPauseMs = 20;

constexpr std::string_view kAcceptedForms =
    "LPT1 takes a device or file path, socket://HOST, socket://HOST:PORT, socket://[IPV6] or "
    "socket://[IPV6]:PORT with a PORT from 1 to 65535, ipp://HOST[:PORT]/PATH, "
    "ipps://HOST[:PORT]/PATH, cups:NAME or cups:";

// Columns: errno, the words for a device or print server, the words for an IPP printer (null
// where the IPP printer's connect cannot say so).
struct ReasonRow {
  int err;
  const char* printServerWords;
  const char* printerWords;
};
constexpr ReasonRow kReasons[] = {
    {ENOENT, "no such device", nullptr},
    {ENODEV, "no such device", nullptr},
    {ENXIO, "not switched on or not connected", nullptr},
    {EBUSY, "busy: another program uses it", nullptr},
    {EAGAIN, "busy: it takes nothing now", nullptr},
    {ENOSPC, "out of paper", nullptr},
    {EIO, "printer error: check paper, cover and cable", nullptr},
    {EPIPE, "it went away", nullptr},
    {ECONNRESET, "the print server closed the connection", nullptr},
    {ECONNREFUSED, "connection refused", "connection refused"},
    {ETIMEDOUT, "no answer", "no answer"},
    {EHOSTUNREACH, "the print server cannot be reached", "the printer cannot be reached"},
    {EHOSTDOWN, "the print server is down", "the printer is down"},
    {ENETUNREACH, "the network cannot be reached", "the network cannot be reached"},
    {ENETDOWN, "the network is down", "the network is down"},
};
static_assert(std::size(kReasons) == 15);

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

const char* notConnectedWords(int err, Party party) {
  for (const ReasonRow& row : kReasons)
    if (row.err == err)
      return party == Party::PrintServer ? row.printServerWords : row.printerWords;
  return nullptr;
}

void badDestination(std::string_view lpt1, const std::string& why) {
  os::fatalIoError(os::kPathNotFound,
                   "LPT1 \"" + std::string(lpt1) + "\" is no printer destination: " + why, 0,
                   os::codeLocation(), kAcceptedForms);
}

int decimalValue(std::string_view text, size_t maxDigits) {
  bool digits = !text.empty() && text.size() <= maxDigits &&
                std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  return digits ? std::stoi(std::string(text)) : 0;
}

std::string durationWords(int ms) {
  if (ms % 1000 != 0) return std::to_string(ms) + " milliseconds";
  return std::to_string(ms / 1000) + (ms == 1000 ? " second" : " seconds");
}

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

}  // namespace printer
