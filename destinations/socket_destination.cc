// The AppSocket destination: LPT1's socket:// address, the connection, and the end of a job that
// counts only once the print server has taken all of it.
#include "destinations/socket_destination.h"

#include <linux/sockios.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <string>

#include "destinations/descriptor_destination.h"
#include "destinations/failure_words.h"
#include "os/doserror.h"
#include "os/system.h"
#include "os/text.h"

namespace destinations {
namespace {

constexpr std::string_view kSocketScheme = "socket://";
constexpr const char* kDefaultPort = "9100";  // AppSocket, the HP JetDirect raw port
// Acknowledgements wake no poll: while bytes are left the count is looked at again at this pace.
constexpr int kRecountPauseMs = 20;

// LPT1's socket:// address taken apart.
struct SocketAddress {
  std::string host;  // the print server, without brackets
  std::string port;  // its TCP port
  std::string name;  // LPT1 as messages name it
};

bool isNameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_';
}

// The bracketed host of socket://[IPV6]...; `after` gets what follows the closing bracket.
std::string_view ipv6Host(std::string_view lpt1, std::string_view rest, std::string_view& after) {
  size_t close = rest.find(']');
  if (close == std::string_view::npos)
    badDestination(lpt1, "the IPv6 address has no closing \"]\"");
  std::string_view host = rest.substr(1, close - 1);
  after = rest.substr(close + 1);
  // Hexadecimal groups, an IPv4 tail and a zone ("%eth0"); the resolver judges the rest.
  bool address = host.find(':') != std::string_view::npos &&
                 std::all_of(host.begin(), host.end(),
                             [](char c) { return isNameChar(c) || c == ':' || c == '%'; });
  if (!host.empty() && !address)
    badDestination(lpt1, "\"[" + std::string(host) + "]\" is no IPv6 address");
  return host;
}

// The host name or IPv4 address of socket://HOST...; `after` gets what follows it.
std::string_view namedHost(std::string_view lpt1, std::string_view rest, std::string_view& after) {
  size_t colon = rest.find(':');
  std::string_view host = rest.substr(0, colon);
  after = colon == std::string_view::npos ? std::string_view() : rest.substr(colon);
  if (after.find(':', 1) != std::string_view::npos)
    badDestination(lpt1, "an IPv6 address is written in brackets, as socket://[::1]:9100");
  if (!std::all_of(host.begin(), host.end(), isNameChar))
    badDestination(lpt1, "\"" + std::string(host) + "\" is no host name or address");
  return host;
}

SocketAddress parseSocket(std::string_view lpt1) {
  std::string_view rest = lpt1.substr(kSocketScheme.size());
  std::string_view after;  // what follows the host: empty, or ":" and the port
  bool literal6 = rest.starts_with('[');
  std::string_view host = literal6 ? ipv6Host(lpt1, rest, after) : namedHost(lpt1, rest, after);
  if (host.empty()) badDestination(lpt1, "the print server's name is missing");
  std::string_view port = kDefaultPort;
  if (!after.empty()) {
    if (after.front() != ':')
      badDestination(lpt1, "\"" + std::string(after) + "\" follows the address");
    port = after.substr(1);
    int number = decimalValue(port, 5);
    if (number < 1 || number > 65535)
      badDestination(lpt1, "the port \"" + std::string(port) + "\" is no number from 1 to 65535");
  }
  SocketAddress address{std::string(host), std::string(port), {}};
  address.name = std::string(kSocketScheme) + (literal6 ? "[" : "") + address.host +
                 (literal6 ? "]" : "") + ":" + address.port;
  return address;
}

ssize_t sendCall(int fd, const char* bytes, size_t length) {
  return ::send(fd, bytes, length, MSG_NOSIGNAL);
}

std::string bytesWords(int n) { return std::to_string(n) + (n == 1 ? " byte" : " bytes"); }

// The kernel's count of the bytes sent on the connection that the print server has not
// acknowledged; it keeps counting after a reset. -1 when it cannot be read.
int unacknowledged(int fd) {
  int bytes = 0;
  return ioctl(fd, SIOCOUTQ, &bytes) < 0 ? -1 : bytes;
}

// A print server has the job only once it has taken all of it: most jobs fit in the socket
// buffers, so every write succeeds even when the server hangs up or never reads. The sending side
// is shut down (the server's sign that the job is complete), then the program waits until the
// server has acknowledged every byte and has closed its side or gone quiet. A reset or an error is
// a device write fault, and so is a job whose end the server takes nothing of for the drain
// time-out.
class SocketDrain {
 public:
  SocketDrain(int fd, const std::string& what, os::CodeLocation where, int timeoutMs)
      : fd_(fd), what_(what), where_(where), timeoutMs_(timeoutMs) {}

  void run() {
    left_ = unacknowledgedBytes();
    shutDownSending();
    since_ = os::monotonicMs();
    for (;;) {
      if (int err = pendingError(); err != 0) brokeOff(err);
      countUntaken();
      if (left_ == 0 && serverClosed_) return;
      int remaining = static_cast<int>(timeoutMs_ - (os::monotonicMs() - since_));
      if (remaining <= 0) {
        if (left_ == 0) return;  // all taken; the server keeps the connection and says nothing
        tookNothing();
      }
      waitForServer(remaining);
    }
  }

 private:
  // The kernel's count of the job's bytes that the print server has not acknowledged yet, sent or
  // not; the program ends when it cannot be read. The count holds the end of the job (the FIN) as
  // one more byte.
  int unacknowledgedBytes() {
    int bytes = unacknowledged(fd_);
    if (bytes < 0) {
      int err = errno;
      os::fatalIoError(os::kWriteFault, what_, err, where_);
    }
    return std::max(0, bytes - endCounted_);
  }

  int pendingError() {
    int err = 0;
    socklen_t len = sizeof err;
    if (getsockopt(fd_, SOL_SOCKET, SO_ERROR, &err, &len) < 0) return errno;
    return err;
  }

  // A reset, or an error that the connection reports: what the server never took, as far as the
  // kernel's count says at the reset, not at the last look before it.
  [[noreturn]] void brokeOff(int err) {
    if (int now = unacknowledged(fd_); now >= 0) left_ = std::max(0, now - endCounted_);
    std::string lost = left_ > 0 ? "; it never took the last " + bytesWords(left_) + " of the job"
                                 : " at the end of the job; it may not have printed all of it";
    os::fatalIoError(os::kWriteFault, what_ + ": the print server broke off the connection" + lost,
                     err, where_);
  }

  // The server's sign that the job is complete.
  void shutDownSending() {
    if (shutdown(fd_, SHUT_WR) == 0) {
      endCounted_ = 1;
      return;
    }
    int err = errno;
    int pending = pendingError();
    brokeOff(pending != 0 ? pending : err);
  }

  // The bytes still untaken; the clock starts again whenever the server took some.
  void countUntaken() {
    int now = unacknowledgedBytes();
    if (now < left_) since_ = os::monotonicMs();
    left_ = now;
  }

  [[noreturn]] void tookNothing() {
    os::fatalIoError(os::kWriteFault,
                     what_ + ": the print server took nothing for " + durationWords(timeoutMs_) +
                         " and never took the last " + bytesWords(left_) + " of the job",
                     0, where_, "check that the printer is switched on, online and has paper");
  }

  // Waits a while for the server; whatever it sends back (status bytes) is read and dropped. Once
  // it has closed its side the socket is always "ready", so only the pause waits.
  void waitForServer(int remaining) {
    int pause = left_ > 0 ? std::min(remaining, kRecountPauseMs) : remaining;
    struct pollfd pfd = {fd_, POLLIN, 0};
    int rc = serverClosed_ ? poll(nullptr, 0, pause) : poll(&pfd, 1, pause);
    if (rc < 0 && errno != EINTR) {
      int pollErr = errno;
      os::fatalIoError(os::kWriteFault, what_, pollErr, where_);
    }
    if (rc <= 0 || serverClosed_ || (pfd.revents & POLLERR)) return;
    char discard[512];
    ssize_t n = recv(fd_, discard, sizeof discard, MSG_DONTWAIT);
    if (n == 0) serverClosed_ = true;
    if (n < 0 && errno != EINTR && errno != EAGAIN) brokeOff(errno);
  }

  const int fd_;                 // the connection to the print server
  const std::string& what_;      // the failure's message
  const os::CodeLocation where_;  // the failure's place
  const int timeoutMs_;          // how long the server may take nothing
  int left_ = 0;                 // the bytes it has not taken yet
  int endCounted_ = 0;           // 1 once the job's end is sent: the kernel counts it as a byte
  bool serverClosed_ = false;    // it has sent its end: it reads on, or it has reset already
  int64_t since_ = 0;            // when it last took some of the job
};

class SocketDestination : public DescriptorDestination {
 public:
  SocketDestination(SocketAddress address, const Settings& settings)
      : DescriptorDestination(address.name, settings, sendCall),
        host_(std::move(address.host)),
        port_(std::move(address.port)) {
    openAtStart();
  }

  // A print server is no local file.
  bool isOwnFile(const struct stat&) const override { return false; }

 private:
  int open(bool atStart) override {
    struct addrinfo* found = resolve(atStart);
    if (!found) return -1;
    int err = 0;
    int fd = connectToFirst(found, err);
    freeaddrinfo(found);
    return fd >= 0 ? fd : failOpen(err, atStart, os::dosError(err, os::IoKind::Open));
  }

  // The print server's addresses; null, with the reason, when the name service gives none.
  struct addrinfo* resolve(bool atStart) {
    struct addrinfo hints = {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    struct addrinfo* found = nullptr;
    int rc = getaddrinfo(host_.c_str(), port_.c_str(), &hints, &found);
    if (rc == 0) return found;
    // No answer from the name service is a network that is not up yet; an unknown name is LPT1's.
    int err = rc == EAI_AGAIN ? EHOSTUNREACH : rc == EAI_SYSTEM ? errno : 0;
    if (atStart && !meansNotConnected(err))
      os::fatalIoError(os::dosError(ENOENT, os::IoKind::Open),
                       "cannot find the print server " + std::string(name()) + ": " +
                           gai_strerror(rc),
                       0, os::codeLocation(), openHint(err));
    if (err != 0)
      setNotConnected(err);
    else
      notConnected_ = std::string("cannot find the print server: ") + gai_strerror(rc);
    return nullptr;
  }

  // A connection to the first address that takes one; -1 with the last errno in `err` when none.
  int connectToFirst(const struct addrinfo* found, int& err) {
    int fd = -1;
    for (const struct addrinfo* a = found; a && fd < 0; a = a->ai_next) {
      fd = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
      if (fd < 0) {
        err = errno;
        continue;
      }
      // Each write operation goes out at once, not when the previous one is acknowledged.
      int one = 1;
      err = setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one) < 0 ? errno : 0;
      if (err == 0) err = connectWithin(fd, a->ai_addr, a->ai_addrlen, settings_.probeTimeoutMs);
      if (err != 0) {
        close(fd);
        fd = -1;
      }
    }
    return fd;
  }

  void endJob(int fd, const std::string& what, os::CodeLocation where) override {
    SocketDrain(fd, what, where, settings_.drainTimeoutMs).run();
  }

  // A server that hung up or reset during the job: what it never took of what it was sent.
  [[noreturn]] void writeFailed(int err, size_t unsent, const std::string& what,
                                os::CodeLocation where) override {
    if (err != EPIPE && err != ECONNRESET)
      DescriptorDestination::writeFailed(err, unsent, what, where);
    int unacked = unacknowledged(fd_);
    int lost = static_cast<int>(unsent) + std::max(unacked, 0);
    os::fatalIoError(os::kWriteFault,
                     what + ": the print server broke off the connection; it never took the last " +
                         bytesWords(lost) + " sent to it",
                     0, where);
  }

  std::string openHint(int) const override {
    return "check the print server's name and port in LPT1";
  }

  const std::string host_;  // the print server, without brackets
  const std::string port_;  // its TCP port
};

}  // namespace

// A scheme is written in any letter case ("SOCKET://").
bool isSocketDestination(std::string_view lpt1) {
  return os::startsWithIgnoringCase(lpt1, kSocketScheme);
}

std::unique_ptr<Destination> openSocketDestination(std::string_view lpt1,
                                                   const Settings& settings) {
  return std::make_unique<SocketDestination>(parseSocket(lpt1), settings);
}

}  // namespace destinations
