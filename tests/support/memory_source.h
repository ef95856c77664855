// For tests and the fuzzer: a listing's bytes in memory, which the listing reader reads as it reads
// a file, in pieces as large as its buffer takes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "listing/byte_source.h"

namespace support {

class MemorySource final : public listing::ByteSource {
 public:
  explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}

  size_t read(std::span<uint8_t> buffer) override {
    const size_t count = std::min(buffer.size(), bytes_.size() - next_);
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(next_), count, buffer.begin());
    next_ += count;
    return count;
  }

  void rewind() override { next_ = 0; }

 private:
  std::string bytes_;  // the listing
  size_t next_ = 0;    // index of the next byte to read
};

}  // namespace support
