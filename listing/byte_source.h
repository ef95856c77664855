// Where a listing's bytes come from: the listing reader reads them through a source that the
// caller hands it (the listing's file, memory).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace listing {

class ByteSource {
 public:
  // The next bytes, up to as many as `buffer` holds, into it; how many, 0 only when none is left.
  // A failure ends the program with the fatal I/O error report.
  virtual size_t read(std::span<uint8_t> buffer) = 0;

  // Back to the first byte; a failure ends the program with the fatal I/O error report.
  virtual void rewind() = 0;

 protected:
  ~ByteSource() = default;
};

}  // namespace listing
