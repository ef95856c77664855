// For tests and the fuzzer: a byte sink in memory that keeps what the translation, the glyph
// lookups or the trailer wrote into it, owned by the test that reads it back.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "listing/byte_sink.h"

namespace support {

class MemorySink final : public listing::ByteSink {
 public:
  void write(std::string_view bytes, os::CodeLocation) override { bytes_ += bytes; }

  // The bytes written since the last take, left in place.
  const std::string& bytes() const { return bytes_; }

  // The bytes written since the last take; the sink is empty afterwards.
  std::string take() { return std::exchange(bytes_, {}); }

 private:
  std::string bytes_;  // every byte written since the last take, in order
};

}  // namespace support
