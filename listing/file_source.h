// A listing's bytes read from its open file.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "listing/byte_source.h"
#include "os/fatal.h"

namespace listing {

// Reads the open file `fd` of `size` bytes, its size when it was opened; `name` names it in the
// fatal I/O error report of a failed read or rewind. A pass that reads more than `size` bytes, or
// meets the file's end before them, reads a file that changed while it was read: it ends the
// program with the fatal I/O error report, so that no job prints a part of a listing as if it were
// all of it. The descriptor stays the caller's to close.
class FileSource final : public ByteSource {
 public:
  FileSource() = default;
  FileSource(int fd, std::string name, off_t size)
      : fd_(fd), name_(std::move(name)), size_(static_cast<uint64_t>(size)) {}

  size_t read(std::span<uint8_t> buffer) override;
  void rewind() override;

  int fd() const { return fd_; }
  const std::string& name() const { return name_; }

 private:
  int fd_ = -1;         // the open file
  std::string name_;    // its name in error reports
  uint64_t size_ = 0;   // its bytes when it was opened
  uint64_t passed_ = 0; // the bytes read since the last rewind
};

// Ends the program with the fatal I/O error report for the listing `name` that changed while it
// was read.
[[noreturn]] void failOnChangedListing(const std::string& name,
                                       os::CodeLocation where = os::codeLocation());

}  // namespace listing
