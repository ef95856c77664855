// A listing's bytes read from its open file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "listing/byte_source.h"

namespace listing {

// Reads the open file `fd`; `name` names it in the fatal I/O error report of a failed read or
// rewind. The descriptor stays the caller's to close.
class FileSource final : public ByteSource {
 public:
  FileSource() = default;
  FileSource(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}

  size_t read(std::span<uint8_t> buffer) override;
  void rewind() override;

  int fd() const { return fd_; }
  const std::string& name() const { return name_; }

 private:
  int fd_ = -1;       // the open file
  std::string name_;  // its name in error reports
};

}  // namespace listing
