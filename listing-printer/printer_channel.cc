#include "listing-printer/printer_channel.h"

#include <fcntl.h>
#include <grp.h>
#include <linux/lp.h>
#include <linux/sockios.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "listing-printer/printer_ipp.h"
#include "os/doserror.h"
#include "os/system.h"
#include "os/text.h"

namespace printer {
namespace {

// The probe asks whether a printer is there at all; during the job a slow printer may hold a
// write back for a while (a page feed, a long graphics line) before it takes more; a print server
// is given time to take the end of the job. QAXPRINT_TIMEOUT_MS sets the job's time-out, and the
// other two keep their share of it.
constexpr int kJobTimeoutMs = 60000;
constexpr int kProbeShare = 20;  // the probe waits 1/20 of the job's time-out: 3 s
constexpr int kDrainShare = 6;   // the end of a print server's job 1/6 of it: 10 s
constexpr int kLongestTimeoutMs = 86400000;  // a day: more is a mistyped value
constexpr const char* kTimeoutVariable = "QAXPRINT_TIMEOUT_MS";
// A driver without poll support says "ready" while it still refuses: retry at this pace instead.
constexpr int kRetryPauseMs = 20;

constexpr const char* kDefaultDevice = "/dev/lp0";
constexpr std::string_view kSocketScheme = "socket://";
constexpr const char* kDefaultPort = "9100";  // AppSocket, the HP JetDirect raw port
constexpr std::string_view kAcceptedForms =
    "LPT1 takes a device or file path, socket://HOST, socket://HOST:PORT, socket://[IPV6] or "
    "socket://[IPV6]:PORT with a PORT from 1 to 65535, ipp://HOST[:PORT]/PATH, "
    "ipps://HOST[:PORT]/PATH, cups:NAME or cups:";
// DOS's "path not found", as for a name that leads nowhere; "invalid data" for a bad setting.
constexpr int kBadDestinationError = 3;
constexpr int kBadSettingError = 13;
constexpr int kWriteFault = 160;  // a print server that did not take the whole job

// The character-device majors of the Linux printer drivers: the parallel port (lp) and USB
// printer class (usblp). Only they get the lp ioctls.
constexpr unsigned kParallelPrinterMajor = 6;
constexpr unsigned kUsbMajor = 180;
// The kernel's memory devices (/dev/null, /dev/full): nothing they take can be garbled by a
// second job, so they are not locked.
constexpr unsigned kMemoryDeviceMajor = 1;

enum class Kind {
  Device,  // a printer port, a terminal, a FIFO: opened as it is
  File,    // a plain file standing in for the printer: created if missing, appended to
  Socket,  // a network print server that takes raw bytes over TCP
  Ipp,     // an IPP printer or a CUPS destination (printer_ipp.h)
};

struct ChannelState {
  Kind kind = Kind::Device;  // how LPT1 is reached
  std::string path;          // the device or file path (Device, File)
  std::string host;          // the print server, without brackets (Socket)
  std::string port;          // its TCP port (Socket)
  std::string name;          // LPT1 as messages name it
  int probeTimeoutMs = 0;    // how long the probe's blank may wait
  int jobTimeoutMs = 0;      // how long a write of the job may take nothing
  int drainTimeoutMs = 0;    // how long a print server may take nothing of the job's end
  int fd = -1;               // the open channel; -1 while the printer is not connected
  std::string notConnected;  // why the last open or probe found no printer; empty when it did
  BeforeBlocking beforeBlocking = nullptr;  // the caller's work before a write that waits
};
ChannelState channel;

// An open failure that only means the printer is not there (yet): switched off, unplugged, busy,
// a FIFO without its reader, a print server that does not answer.
bool meansNotConnected(int err) {
  switch (err) {
    case ENODEV:
    case ENXIO:
    case EBUSY:
    case EAGAIN:
    case ECONNREFUSED:
    case ETIMEDOUT:
    case EHOSTUNREACH:
    case EHOSTDOWN:
    case ENETUNREACH:
    case ENETDOWN:
      return true;
    case ENOENT:
      return channel.kind == Kind::Device;
    default:
      return false;
  }
}

// A printer that is not there, in the operator's words, by the errno that said so.
struct ReasonRow {
  int err;
  const char* words;
};
constexpr ReasonRow kReasons[] = {
    {ENOENT, "no such device"},
    {ENODEV, "no such device"},
    {ENXIO, "not switched on or not connected"},
    {EBUSY, "busy: another program uses it"},
    {EAGAIN, "busy: it takes nothing now"},
    {ENOSPC, "out of paper"},
    {EIO, "printer error: check paper, cover and cable"},
    {EPIPE, "it went away"},
    {ECONNRESET, "the print server closed the connection"},
    {ECONNREFUSED, "connection refused"},
    {ETIMEDOUT, "no answer"},
    {EHOSTUNREACH, "the print server cannot be reached"},
    {EHOSTDOWN, "the print server is down"},
    {ENETUNREACH, "the network cannot be reached"},
    {ENETDOWN, "the network is down"},
};
static_assert(std::size(kReasons) == 15);

// Records why the printer is not connected; a FIFO without its reader says ENXIO.
void setNotConnected(int err) {
  struct stat st;
  bool fifo = channel.kind == Kind::Device && stat(channel.path.c_str(), &st) == 0 &&
              S_ISFIFO(st.st_mode);
  if (fifo && err == ENXIO) {
    channel.notConnected = "nothing reads from it";
    return;
  }
  for (const ReasonRow& row : kReasons)
    if (row.err == err) {
      channel.notConnected = row.words;
      return;
    }
  channel.notConnected = std::strerror(err);
}

[[noreturn]] void badDestination(std::string_view lpt1, const std::string& why) {
  os::fatalIoError(kBadDestinationError,
                   "LPT1 \"" + std::string(lpt1) + "\" is no printer destination: " + why, 0,
                   os::codeLocation(), kAcceptedForms);
}

// The number the text writes in decimal digits and nothing else, at most `maxDigits` of them; 0
// for any other text.
int decimalValue(std::string_view text, size_t maxDigits) {
  bool digits = !text.empty() && text.size() <= maxDigits &&
                std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  return digits ? std::stoi(std::string(text)) : 0;
}

bool isNameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_';
}

// socket://HOST[:PORT] or socket://[IPV6][:PORT], nothing before or after; the program ends on
// anything else, so that a mistyped port never prints somewhere else.
void parseSocket(std::string_view lpt1) {
  std::string_view rest = lpt1.substr(kSocketScheme.size());
  std::string_view host;
  std::string_view after;  // what follows the host: empty, or ":" and the port
  bool literal6 = rest.starts_with('[');
  if (literal6) {
    size_t close = rest.find(']');
    if (close == std::string_view::npos)
      badDestination(lpt1, "the IPv6 address has no closing \"]\"");
    host = rest.substr(1, close - 1);
    after = rest.substr(close + 1);
    // Hexadecimal groups, an IPv4 tail and a zone ("%eth0"); the resolver judges the rest.
    bool address = host.find(':') != std::string_view::npos &&
                   std::all_of(host.begin(), host.end(),
                               [](char c) { return isNameChar(c) || c == ':' || c == '%'; });
    if (!host.empty() && !address)
      badDestination(lpt1, "\"[" + std::string(host) + "]\" is no IPv6 address");
  } else {
    size_t colon = rest.find(':');
    host = rest.substr(0, colon);
    after = colon == std::string_view::npos ? std::string_view() : rest.substr(colon);
    if (after.find(':', 1) != std::string_view::npos)
      badDestination(lpt1, "an IPv6 address is written in brackets, as socket://[::1]:9100");
    if (!std::all_of(host.begin(), host.end(), isNameChar))
      badDestination(lpt1, "\"" + std::string(host) + "\" is no host name or address");
  }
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
  channel.kind = Kind::Socket;
  channel.host = host;
  channel.port = port;
  channel.name = std::string(kSocketScheme) + (literal6 ? "[" : "") + channel.host +
                 (literal6 ? "]" : "") + ":" + channel.port;
}

// A scheme ("lpd://") that is none of the destinations above: taken as a file path, it would end
// up a file named after the printer nobody reads.
bool hasUnknownScheme(std::string_view lpt1) {
  size_t end = lpt1.find("://");
  if (end == std::string_view::npos || end == 0) return false;
  std::string_view scheme = lpt1.substr(0, end);
  return std::isalpha(static_cast<unsigned char>(scheme.front())) &&
         std::all_of(scheme.begin(), scheme.end(), [](char c) {
           return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
         });
}

void parseDestination(std::string_view lpt1) {
  channel.path.clear();
  channel.host.clear();
  channel.port.clear();
  if (ipp::isIppDestination(lpt1)) {
    channel.kind = Kind::Ipp;
    channel.name = lpt1;
    return;
  }
  // A scheme is written in any letter case ("SOCKET://").
  if (os::startsWithIgnoringCase(lpt1, kSocketScheme)) return parseSocket(lpt1);
  if (hasUnknownScheme(lpt1))
    badDestination(lpt1, "\"" + std::string(lpt1.substr(0, lpt1.find("://") + 3)) +
                             "\" is no kind of printer qaxprint knows");
  channel.path = lpt1;
  channel.name = lpt1;
  struct stat st;
  bool special = stat(channel.path.c_str(), &st) == 0 &&
                 (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) || S_ISFIFO(st.st_mode));
  channel.kind = special || channel.path.starts_with("/dev/") ? Kind::Device : Kind::File;
}

// The job's time-out from QAXPRINT_TIMEOUT_MS (for a slow printer, or a test that wants failures
// soon), the probe's and the drain's from it.
void readTimeouts() {
  int jobMs = kJobTimeoutMs;
  const char* value = std::getenv(kTimeoutVariable);
  if (value && *value) {
    jobMs = decimalValue(value, 8);
    if (jobMs < 1 || jobMs > kLongestTimeoutMs)
      os::fatalIoError(kBadSettingError,
                       std::string(kTimeoutVariable) + " \"" + value +
                           "\" is no number of milliseconds from 1 to " +
                           std::to_string(kLongestTimeoutMs),
                       0, os::codeLocation());
  }
  channel.jobTimeoutMs = jobMs;
  channel.probeTimeoutMs = std::max(1, jobMs / kProbeShare);
  channel.drainTimeoutMs = std::max(1, jobMs / kDrainShare);
}

// A time-out in words for messages: "60 seconds", "1 second", "250 milliseconds".
std::string durationWords(int ms) {
  if (ms % 1000 != 0) return std::to_string(ms) + " milliseconds";
  return std::to_string(ms / 1000) + (ms == 1000 ? " second" : " seconds");
}

// What to do about an open that failed for good, in plain words.
std::string openHint(int err) {
  if (channel.kind == Kind::Socket) return "check the print server's name and port in LPT1";
  if (channel.kind == Kind::File) {
    if (err == ENOENT || err == ENOTDIR) return "check that the directory of LPT1's file exists";
    if (err == EISDIR) return "LPT1 names a directory: name a file in it";
    return "check that you may write to LPT1's file and its directory";
  }
  if (err == EACCES || err == EPERM) {
    struct stat st;
    const struct group* owner = nullptr;
    if (stat(channel.path.c_str(), &st) == 0) owner = getgrgid(st.st_gid);
    std::string group = owner && owner->gr_gid != 0 ? owner->gr_name : "lp";
    return "add yourself to the " + group + " group, then log in again";
  }
  return "check the device named by LPT1";
}

// Ends the program when the open failed at start for a reason other than a missing printer.
// Later, at a probe, every failure only means that the printer is still not ready.
int failOpen(int err, bool atStart, int dos) {
  if (atStart && !meansNotConnected(err))
    os::fatalIoError(dos, "cannot open the printer " + channel.name, err, os::codeLocation(),
                     openHint(err));
  setNotConnected(err);
  return -1;
}

// Raw mode: a terminal passes every byte as it is (8 bits, no output processing), keeping the
// serial printer's XON/XOFF handshake; the lp drivers report printer errors instead of retrying
// forever.
int setRaw(int fd) {
  if (isatty(fd)) {
    struct termios tio;
    if (tcgetattr(fd, &tio) < 0) return errno;
    tcflag_t flowControl = tio.c_iflag & (IXON | IXOFF);
    cfmakeraw(&tio);
    tio.c_iflag |= flowControl;
    if (tcsetattr(fd, TCSANOW, &tio) < 0) return errno;
    return 0;
  }
  struct stat st;
  if (fstat(fd, &st) < 0) return errno;
  unsigned major = S_ISCHR(st.st_mode) ? ::major(st.st_rdev) : 0;
  if (major == kParallelPrinterMajor || major == kUsbMajor) {
    if (ioctl(fd, LPABORT, 1) < 0 && errno != ENOTTY && errno != EINVAL) return errno;
  }
  return 0;
}

int openPath(bool atStart) {
  int flags = O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  if (channel.kind == Kind::File) flags |= O_CREAT;
  int fd = os::openRetrying(channel.path.c_str(), flags, 0666);
  if (fd < 0) {
    int err = errno;
    return failOpen(err, atStart, os::dosErrorForPath(err, channel.path.c_str()));
  }
  if (int err = setRaw(fd); err != 0) {
    close(fd);
    return failOpen(err, atStart, os::dosError(err, os::IoKind::Open));
  }
  return fd;
}

// Waits up to `timeoutMs` for a non-blocking connect to finish; the connect's errno, 0 if it did.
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

int openSocket(bool atStart) {
  struct addrinfo hints = {};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  struct addrinfo* found = nullptr;
  int rc = getaddrinfo(channel.host.c_str(), channel.port.c_str(), &hints, &found);
  if (rc != 0) {
    // No answer from the name service is a network that is not up yet; an unknown name is LPT1's.
    int err = rc == EAI_AGAIN ? EHOSTUNREACH : rc == EAI_SYSTEM ? errno : 0;
    if (atStart && !meansNotConnected(err))
      os::fatalIoError(os::dosError(ENOENT, os::IoKind::Open),
                       "cannot find the print server " + channel.name + ": " + gai_strerror(rc),
                       0, os::codeLocation(), openHint(err));
    if (err != 0)
      setNotConnected(err);
    else
      channel.notConnected = std::string("cannot find the print server: ") + gai_strerror(rc);
    return -1;
  }
  int fd = -1;
  int err = 0;
  for (struct addrinfo* a = found; a && fd < 0; a = a->ai_next) {
    fd = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) {
      err = errno;
      continue;
    }
    // Each write operation goes out at once, not when the previous one is acknowledged.
    int one = 1;
    err = setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one) < 0 ? errno : 0;
    if (err == 0 && connect(fd, a->ai_addr, a->ai_addrlen) < 0)
      err = errno == EINPROGRESS ? finishConnect(fd, channel.probeTimeoutMs) : errno;
    if (err != 0) {
      close(fd);
      fd = -1;
    }
  }
  freeaddrinfo(found);
  return fd >= 0 ? fd : failOpen(err, atStart, os::dosError(err, os::IoKind::Open));
}

int openDestination(bool atStart) {
  return channel.kind == Kind::Socket ? openSocket(atStart) : openPath(atStart);
}

void closeChannel() {
  if (channel.fd < 0) return;
  close(channel.fd);  // the channel is given up: what close says about it changes nothing
  channel.fd = -1;
}

// One printer, one job: the destination is locked from the probe to the end of the job, so that
// two runs on one printer come out one after the other instead of mixed byte by byte. False when
// another job holds it: a busy printer.
bool lockForTheJob() {
  if (channel.kind == Kind::Socket) return true;  // the print server takes one job at a time
  struct stat st;
  if (fstat(channel.fd, &st) < 0) {
    setNotConnected(errno);
    return false;
  }
  if (S_ISCHR(st.st_mode) && ::major(st.st_rdev) == kMemoryDeviceMajor) return true;
  int rc;
  do rc = flock(channel.fd, LOCK_EX | LOCK_NB);
  while (rc < 0 && errno == EINTR);
  if (rc == 0) return true;
  if (errno == EWOULDBLOCK) {
    channel.notConnected = "busy: another job is printing";
    return false;
  }
  // A file system without locks (some network ones): the job is printed unlocked, not never.
  if (errno == ENOLCK || errno == EOPNOTSUPP || errno == EINVAL) return true;
  setNotConnected(errno);
  return false;
}

// Writes the whole of `bytes` as one operation: one system call unless the destination takes
// only part of it. 0, or the errno of the failure; ETIMEDOUT when the destination took nothing
// for `timeoutMs`.
int writeWhole(std::string_view bytes, int timeoutMs) {
  const char* p = bytes.data();
  size_t left = bytes.size();
  bool waiting = false;      // refused since the last progress; the clock runs from `since`
  int64_t since = 0;
  bool polled = false;       // the last refusal came right after a poll that said "ready"
  bool pollUseless = false;  // the driver says "ready" and still refuses: pause instead
  while (left > 0) {
    ssize_t n = channel.kind == Kind::Socket ? ::send(channel.fd, p, left, MSG_NOSIGNAL)
                                             : write(channel.fd, p, left);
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
      if (channel.beforeBlocking) channel.beforeBlocking();
    }
    int remaining = static_cast<int>(timeoutMs - (os::monotonicMs() - since));
    if (remaining <= 0) return ETIMEDOUT;
    if (polled) pollUseless = true;
    struct pollfd pfd = {channel.fd, POLLOUT, 0};
    int rc = pollUseless ? poll(nullptr, 0, std::min(remaining, kRetryPauseMs))
                         : poll(&pfd, 1, remaining);
    if (rc < 0 && errno != EINTR) return errno;
    polled = !pollUseless && rc > 0;
  }
  return 0;
}

// The kernel's count of the job's bytes that the print server has not acknowledged yet, sent or
// not; the program ends when it cannot be read.
int unacknowledgedBytes(int fd, const std::string& what, os::CodeLocation where) {
  int bytes = 0;
  if (ioctl(fd, SIOCOUTQ, &bytes) < 0) {
    int err = errno;
    os::fatalIoError(kWriteFault, what, err, where);
  }
  return bytes;
}

std::string bytesWords(int n) { return std::to_string(n) + (n == 1 ? " byte" : " bytes"); }

// A print server has the job only once it has taken all of it: most jobs fit in the socket
// buffers, so every write succeeds even when the server hangs up or never reads. The sending side
// is shut down (the server's sign that the job is complete), then the program waits until the
// server has acknowledged every byte and has closed its side or gone quiet. A reset or an error is
// a device write fault, and so is a job whose end the server takes nothing of for the drain
// time-out.
void drainSocket(int fd, const std::string& what, os::CodeLocation where) {
  int left = unacknowledgedBytes(fd, what, where);
  // A reset, or an error that the connection reports: what the server never took, as far as the
  // kernel's count says (it keeps counting after a reset).
  auto brokeOff = [&](int err) {
    std::string lost = left > 0 ? "; it never took the last " + bytesWords(left) + " of the job"
                                : " at the end of the job; it may not have printed all of it";
    os::fatalIoError(kWriteFault, what + ": the print server broke off the connection" + lost,
                     err, where);
  };
  auto pendingError = [&] {
    int err = 0;
    socklen_t len = sizeof err;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) < 0) return errno;
    return err;
  };
  if (shutdown(fd, SHUT_WR) < 0) {
    int err = errno;
    int pending = pendingError();
    brokeOff(pending != 0 ? pending : err);
  }
  bool serverClosed = false;  // it has sent its end: it reads on, or it has reset already
  int64_t since = os::monotonicMs();  // when it last took some of the job
  for (;;) {
    if (int err = pendingError(); err != 0) brokeOff(err);
    int now = unacknowledgedBytes(fd, what, where);
    if (now < left) since = os::monotonicMs();
    left = now;
    if (left == 0 && serverClosed) return;
    int remaining = static_cast<int>(channel.drainTimeoutMs - (os::monotonicMs() - since));
    if (remaining <= 0) {
      if (left == 0) return;  // all taken; the server keeps the connection and says nothing
      os::fatalIoError(kWriteFault,
                       what + ": the print server took nothing for " +
                           durationWords(channel.drainTimeoutMs) + " and never took the last " +
                           bytesWords(left) + " of the job",
                       0, where, "check that the printer is switched on, online and has paper");
    }
    // Acknowledgements wake no poll: while bytes are left the count is looked at again soon. Once
    // the server has closed its side the socket is always "ready", so only the pause waits.
    int pause = left > 0 ? std::min(remaining, kRetryPauseMs) : remaining;
    struct pollfd pfd = {fd, POLLIN, 0};
    int rc = serverClosed ? poll(nullptr, 0, pause) : poll(&pfd, 1, pause);
    if (rc < 0 && errno != EINTR) {
      int pollErr = errno;
      os::fatalIoError(kWriteFault, what, pollErr, where);
    }
    if (rc <= 0 || serverClosed || (pfd.revents & POLLERR)) continue;
    // Whatever the server sends back (status bytes) is read and dropped.
    char discard[512];
    ssize_t n = recv(fd, discard, sizeof discard, MSG_DONTWAIT);
    if (n == 0) serverClosed = true;
    if (n < 0 && errno != EINTR && errno != EAGAIN) brokeOff(errno);
  }
}

}  // namespace

void openPrinter(BeforeBlocking beforeBlocking) {
  // A print server or FIFO reader that goes away must show as a write error, not kill us.
  os::ignoreSigpipe();
  closeChannel();
  channel.beforeBlocking = beforeBlocking;
  readTimeouts();
  const char* lpt1 = std::getenv("LPT1");
  parseDestination(lpt1 && *lpt1 ? lpt1 : kDefaultDevice);
  channel.notConnected.clear();
  if (channel.kind == Kind::Ipp) {
    ipp::open(channel.name, channel.probeTimeoutMs, channel.jobTimeoutMs, beforeBlocking);
    return;
  }
  channel.fd = openDestination(true);
}

void setJobName(std::string_view name) { ipp::setJobName(name); }

bool tryProbeWrite(std::string_view bytes) {
  if (channel.kind == Kind::Ipp) return ipp::probeWrite(bytes);
  if (channel.fd < 0) channel.fd = openDestination(false);
  if (channel.fd < 0) return false;
  if (!lockForTheJob()) {
    closeChannel();
    return false;
  }
  int err = writeWhole(bytes, channel.probeTimeoutMs);
  if (err == 0) {
    channel.notConnected.clear();
    return true;
  }
  if (err == ETIMEDOUT)
    channel.notConnected = "it took nothing for " + durationWords(channel.probeTimeoutMs);
  else
    setNotConnected(err);
  // Opened afresh at the next try: a printer switched on meanwhile is found then.
  closeChannel();
  return false;
}

void send(std::string_view bytes, os::CodeLocation where) {
  if (channel.kind == Kind::Ipp) {
    ipp::send(bytes, where);
    return;
  }
  int err = channel.fd < 0 ? ENODEV : writeWhole(bytes, channel.jobTimeoutMs);
  if (err == 0) return;
  std::string what = "cannot write to the printer " + channel.name;
  int dos = os::dosError(err, os::IoKind::Printer);
  if (channel.fd < 0) os::fatalIoError(dos, what + ": it is not connected", 0, where);
  if (err == ETIMEDOUT)
    os::fatalIoError(dos,
                     what + ": it took nothing for " + durationWords(channel.jobTimeoutMs),
                     0, where, "check that the printer is switched on, online and has paper");
  os::fatalIoError(dos, what, err, where);
}

void closePrinter(os::CodeLocation where) {
  if (channel.kind == Kind::Ipp) {
    ipp::finish(where);
    return;
  }
  if (channel.fd < 0) return;
  int fd = channel.fd;
  channel.fd = -1;
  std::string what = "cannot finish the job on the printer " + channel.name;
  if (channel.kind == Kind::Socket) {
    drainSocket(fd, what, where);
  }
  if (close(fd) < 0 && errno != EINTR) {
    int err = errno;
    os::fatalIoError(os::dosError(err, os::IoKind::Printer), what, err, where);
  }
}

std::string_view destinationName() { return channel.name; }

std::string_view notConnectedReason() {
  return channel.kind == Kind::Ipp ? ipp::notConnectedReason() : channel.notConnected;
}

bool isDestination(const struct stat& file) {
  if (channel.kind == Kind::Socket || channel.kind == Kind::Ipp) return false;
  struct stat st;
  bool known = channel.fd >= 0 ? fstat(channel.fd, &st) == 0
                               : stat(channel.path.c_str(), &st) == 0;
  return known && st.st_dev == file.st_dev && st.st_ino == file.st_ino;
}

}  // namespace printer
