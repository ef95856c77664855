// The fake calculator's Kermit: packets with type 1 and type 3 block checks, a Send-Init that
// offers the calculator's limits, and the misdeeds.
#include "calculator-link/fake_calculator.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <random>

namespace calculator_link {
namespace {

char tochar(int x) { return static_cast<char>(x + 32); }
int unchar(char c) { return static_cast<unsigned char>(c) - 32; }

std::string blockCheck(const std::string& body, int type) {
  if (type == 1) {
    unsigned sum = 0;
    for (unsigned char c : body) sum += c;
    return std::string(1, tochar(int((sum + ((sum & 0xC0) >> 6)) & 0x3F)));
  }
  unsigned crc = 0;  // CRC-CCITT as Kermit takes it, low bit first
  for (unsigned char c : body) {
    crc = (crc >> 4) ^ (((crc ^ c) & 0x0F) * 0x1081);
    crc = (crc >> 4) ^ (((crc ^ (c >> 4)) & 0x0F) * 0x1081);
  }
  return {tochar(int((crc >> 12) & 0x0F)), tochar(int((crc >> 6) & 0x3F)), tochar(int(crc & 0x3F))};
}

// The calculator's Send-Init: packets of 94, a time-out of 10 s, no padding, CR ends a packet,
// "#" prefixes control characters, no 8th-bit prefixing, type 3 checks, no repeat counts; and
// attribute packets only where it is to refuse by them.
std::string parameters(bool attributes) {
  return std::string("~* @-#N3 ") + tochar(attributes ? 8 : 0);
}

}  // namespace

FakeCalculator::FakeCalculator(const std::string& device, Misdeed misdeed) : misdeed_(misdeed) {
  fd_ = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0 || pipe2(stop_, O_CLOEXEC) != 0) return;
  thread_ = std::thread([this] { misdeed_ == Misdeed::Garbage ? spoil() : serve(); });
}

FakeCalculator::~FakeCalculator() {
  stopping_ = true;
  if (stop_[1] >= 0) (void)!write(stop_[1], "x", 1);
  if (thread_.joinable()) thread_.join();
  for (int fd : {fd_, stop_[0], stop_[1]})
    if (fd >= 0) close(fd);
}

// Waits until the device is ready for `events`; false once the server is to stop.
bool FakeCalculator::waitFor(short events) {
  for (;;) {
    pollfd fds[] = {{fd_, events, 0}, {stop_[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0 && errno != EINTR) return false;
    if (fds[1].revents || stopping_) return false;
    if (fds[0].revents) return true;
  }
}

void FakeCalculator::writeAll(const std::string& bytes) {
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
    if (n > 0)
      done += size_t(n);
    else if (!waitFor(POLLOUT))
      return;
  }
}

// About 960 bytes a second of every value, as a line at another speed brings them.
void FakeCalculator::spoil() {
  std::mt19937 random(9600);
  while (!stopping_) {
    std::string noise(96, '\0');
    for (char& c : noise) c = static_cast<char>(random() & 0xFF);
    (void)!write(fd_, noise.data(), noise.size());  // what the line cannot take is lost
    pollfd stop = {stop_[0], POLLIN, 0};
    if (poll(&stop, 1, 100) != 0) return;
  }
}

void FakeCalculator::send(int sequence, char type, const std::string& data) {
  const std::string body = std::string(1, tochar(int(data.size()) + 2 + check_)) +
                           tochar(sequence % 64) + type + data;
  writeAll("\x01" + body + blockCheck(body, check_) + "\r");
}

// The next packet; its data without the block check, which is taken as it comes.
bool FakeCalculator::receive(Packet& packet) {
  for (;;) {
    const size_t mark = pending_.find('\x01');
    if (mark != std::string::npos && pending_.size() > mark + 1) {
      const size_t length = size_t(unchar(pending_[mark + 1]));
      if (pending_.size() >= mark + 2 + length && length >= 3) {
        const std::string p = pending_.substr(mark + 1, length + 1);
        pending_.erase(0, mark + 2 + length);
        packet.sequence = unchar(p[1]);
        packet.type = p[2];
        const bool initial = packet.type == 'S' || packet.type == 'I' || packet.type == 'R' ||
                             (packet.type == 'Y' && check_ == 1);
        const size_t check = initial ? 1 : 3;
        packet.data = p.size() >= 3 + check ? p.substr(3, p.size() - 3 - check) : "";
        if (packet.type == 'E') ++errors_;
        return true;
      }
    }
    char buffer[512];
    const ssize_t n = read(fd_, buffer, sizeof buffer);
    if (n > 0)
      pending_.append(buffer, size_t(n));
    else if (!waitFor(POLLIN))
      return false;
  }
}

void FakeCalculator::serve() {
  Packet p;
  while (receive(p)) answer(p);
}

void FakeCalculator::answer(const Packet& p) {
  switch (p.type) {
    case 'I':
    case 'S':
      check_ = 1;
      send(p.sequence, 'Y', parameters(misdeed_ == Misdeed::RefuseFile));
      if (p.type == 'S') check_ = 3;
      break;
    case 'A': send(p.sequence, 'Y', misdeed_ == Misdeed::RefuseFile ? "N" : ""); break;
    case 'D': send(p.sequence, 'Y', misdeed_ == Misdeed::CancelFile ? "X" : ""); break;
    case 'F':
    case 'Z': send(p.sequence, 'Y', ""); break;
    case 'B':
      send(p.sequence, 'Y', "");
      check_ = 1;
      break;
    case 'E': check_ = 1; break;
    case 'R': serveGet(p.data); break;
    default: send(p.sequence, 'E', "Command not understood"); break;
  }
}

// A file: its header, its data in packets of 60, its end; the next packet's number.
int FakeCalculator::sendFile(int sequence, const std::string& name, const std::string& bytes) {
  Packet ack;
  send(sequence++, 'F', name);
  if (!receive(ack) || ack.type != 'Y') return -1;
  for (size_t at = 0; at < bytes.size(); at += 60) {
    send(sequence++, 'D', bytes.substr(at, 60));
    if (!receive(ack) || ack.type != 'Y') return -1;
  }
  send(sequence++, 'Z', "");
  if (!receive(ack) || ack.type != 'Y') return -1;
  return sequence;
}

void FakeCalculator::serveGet(const std::string& name) {
  check_ = 1;
  send(0, 'S', parameters(false));
  Packet ack;
  if (!receive(ack) || ack.type != 'Y') return;
  check_ = 3;
  int sequence = sendFile(1, name, std::string(100, 'A'));
  if (sequence > 0 && misdeed_ == Misdeed::TwoFiles)
    sequence = sendFile(sequence, "SECOND", std::string(50, 'B'));
  if (sequence > 0) {
    send(sequence, 'B', "");
    receive(ack);
  }
  check_ = 1;
}

}  // namespace calculator_link
