// The serial port through termios and poll, the ending signals through a signalfd beside it: the
// only code that sets a port up or waits on one.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "calculator-print/serial_port.h"
#include "os/fatal.h"
#include "os/system.h"

namespace calculator_print {
namespace {

// The signals that end the listener, read as events so that the printout under way comes out.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
static_assert(std::size(kEndingSignals) == 4);

// Columns: bits per second, termios's speed.
struct Speed {
  int bitsPerSecond;
  speed_t speed;
};
constexpr Speed kSpeeds[] = {
    {1200, B1200}, {2400, B2400}, {4800, B4800}, {9600, B9600}, {19200, B19200}, {38400, B38400},
};
static_assert(std::size(kSpeeds) == 6);

// The port open now, for the clean-up on every way out: process-wide, as the port is.
struct OpenPort {
  int fd = -1;                         // the port, -1 while none is open
  termios saved{};                     // its settings as they were found
  bool hooked = false;                 // restorePort is the program's clean-up hook
  os::CleanupHook previous = nullptr;  // the hook before it, which it runs in turn
};
OpenPort openPort;

void restorePort() {
  if (openPort.fd >= 0) tcsetattr(openPort.fd, TCSANOW, &openPort.saved);
  if (openPort.previous) openPort.previous();
}

std::string systemWords(int error) { return std::strerror(error); }

class SerialReader final : public PortReader {
 public:
  SerialReader(int fd, int signals, const sigset_t& oldMask)
      : fd_(fd), signals_(signals), oldMask_(oldMask) {}

  // The port as it was, the signals as they were: a failure there is told, nothing more can be
  // done about it.
  ~SerialReader() override {
    if (tcsetattr(fd_, TCSANOW, &openPort.saved) != 0)
      std::fprintf(stderr, "%s: cannot put the port's settings back: %s\n",
                   os::programName().c_str(), std::strerror(errno));
    openPort.fd = -1;
    if (close(fd_) != 0 || close(signals_) != 0 ||
        pthread_sigmask(SIG_SETMASK, &oldMask_, nullptr) != 0)
      std::fprintf(stderr, "%s: cannot close the port: %s\n", os::programName().c_str(),
                   std::strerror(errno));
  }

  PortRead read(std::span<uint8_t> buffer, int timeoutMs) override {
    const int64_t deadline = timeoutMs < 0 ? -1 : os::monotonicMs() + timeoutMs;
    for (;;) {
      pollfd fds[] = {{fd_, POLLIN, 0}, {signals_, POLLIN, 0}};
      const int wait =
          deadline < 0 ? -1 : static_cast<int>(std::max<int64_t>(0, deadline - os::monotonicMs()));
      const int ready = poll(fds, 2, wait);
      if (ready < 0 && errno == EINTR) continue;
      if (ready < 0) return {0, 0, true};
      if (ready == 0) return {};
      // The bytes that came before a signal are read first: they belong to the printout that the
      // signal's end delivers.
      if (fds[0].revents & POLLIN) {
        const ssize_t n = ::read(fd_, buffer.data(), buffer.size());
        if (n > 0) return {static_cast<size_t>(n), 0, false};
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        return {0, 0, true};
      }
      if (fds[1].revents & POLLIN) {
        signalfd_siginfo info{};
        if (::read(signals_, &info, sizeof info) == sizeof info)
          return {0, static_cast<int>(info.ssi_signo), false};
        continue;
      }
      if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) return {0, 0, true};
    }
  }

 private:
  int fd_;            // the port
  int signals_;       // the signalfd of the ending signals
  sigset_t oldMask_;  // the signal mask before the ending signals were blocked
};

// Raw, 8N1, no flow control, the receiver on and the modem lines left alone, at `speed`: each byte
// comes as it was sent.
bool setUp(int fd, speed_t speed, std::string& why) {
  termios t = openPort.saved;
  cfmakeraw(&t);
  t.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS | CSTOPB | PARENB | CSIZE);
  t.c_cflag |= CS8 | CLOCAL | CREAD;
  t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  if (cfsetispeed(&t, speed) != 0 || cfsetospeed(&t, speed) != 0 ||
      tcsetattr(fd, TCSANOW, &t) != 0) {
    why = systemWords(errno);
    return false;
  }
  // What lay in the port before the listener is no part of a printout.
  if (tcflush(fd, TCIFLUSH) != 0) {
    why = systemWords(errno);
    return false;
  }
  return true;
}

std::string openFailureWords(const std::string& path, int error) {
  if (error == ENOENT)
    return "the port " + path +
           " does not exist: is the cable plugged in? Choose the port with -l PORT or HP48_PORT";
  if (error == EACCES || error == EPERM)
    return "permission denied on the port " + path +
           ": you must be in the dialout group (sudo adduser $USER dialout, then log in again)";
  return "cannot open the port " + path + ": " + systemWords(error);
}

}  // namespace

std::unique_ptr<PortReader> openSerialPort(const std::string& path, int bitsPerSecond,
                                           PortFailure& failure) {
  const Speed* speed = std::find_if(std::begin(kSpeeds), std::end(kSpeeds), [&](const Speed& s) {
    return s.bitsPerSecond == bitsPerSecond;
  });
  if (speed == std::end(kSpeeds)) {
    failure = {EINVAL, "the port cannot be set to " + std::to_string(bitsPerSecond) + " bps"};
    return nullptr;
  }
  const int fd = os::openRetrying(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    failure = {errno, openFailureWords(path, errno)};
    return nullptr;
  }
  std::string why;
  if (!isatty(fd) || tcgetattr(fd, &openPort.saved) != 0) {
    failure = {0, path + " is no serial port"};
    close(fd);  // a descriptor given up unused: its close has nothing to report
    return nullptr;
  }
  if (!setUp(fd, speed->speed, why)) {
    failure = {errno, "cannot set up the port " + path + ": " + why};
    close(fd);  // likewise
    return nullptr;
  }
  openPort.fd = fd;
  if (!openPort.hooked) {
    openPort.previous = os::cleanupHook();
    os::setCleanupHook(restorePort);
    openPort.hooked = true;
  }
  sigset_t ending, old;
  sigemptyset(&ending);
  for (int signal : kEndingSignals) sigaddset(&ending, signal);
  if (pthread_sigmask(SIG_BLOCK, &ending, &old) != 0)
    os::fatalError(1, "cannot wait for signals: " + systemWords(errno));
  const int signals = signalfd(-1, &ending, SFD_CLOEXEC | SFD_NONBLOCK);
  if (signals < 0) os::fatalError(1, "cannot wait for signals: " + systemWords(errno));
  return std::make_unique<SerialReader>(fd, signals, old);
}

}  // namespace calculator_print
