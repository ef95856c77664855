// The calculator's serial port as the print listener reads it: raw, 8 data bits, no parity, one
// stop bit, no flow control, at the calculator's speed, and the signals that end the program read
// beside it; put back as it was on every way out of the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace calculator_print {

// What a wait on the port brought: bytes, a signal that ends the program, the port's end, or
// (none of them) the end of the time.
struct PortRead {
  size_t bytes = 0;     // read into the buffer
  int signal = 0;       // SIGINT, SIGTERM, SIGHUP or SIGQUIT came; 0 for none
  bool hungUp = false;  // the port is gone: its adapter was pulled, its far end closed
};

// Where the listener's bytes come from.
class PortReader {
 public:
  virtual ~PortReader() = default;
  // Waits up to `timeoutMs` milliseconds (-1: without end) for bytes, a signal or the port's end.
  virtual PortRead read(std::span<uint8_t> buffer, int timeoutMs) = 0;
};

// Why the port could not be had.
struct PortFailure {
  int error = 0;      // errno of the failed call; 0 for a device that is no serial port
  std::string words;  // in plain words, the port named
};

// Opens the port at `bitsPerSecond` (1200, 2400, 4800, 9600, 19200 or 38400): null, with
// `failure` filled in, when it cannot. From here until the reader is gone the ending signals wait
// for its read, and the port's settings come back at every way out of the program.
std::unique_ptr<PortReader> openSerialPort(const std::string& path, int bitsPerSecond,
                                           PortFailure& failure);

}  // namespace calculator_print
