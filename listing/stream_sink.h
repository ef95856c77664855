// The sink of a job that goes to no printer: a file descriptor written through a buffer.
#pragma once

#include <string>
#include <string_view>

#include "listing/byte_sink.h"

namespace listing {

// The bytes go to `fd` in large writes; `name` names it in the fatal I/O error report. flush()
// writes what is held; the sink must be flushed before it goes.
class FileSink final : public ByteSink {
 public:
  FileSink(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
  void write(std::string_view bytes, os::CodeLocation where = os::codeLocation()) override;
  void flush(os::CodeLocation where = os::codeLocation());

 private:
  int fd_;              // where the bytes go
  std::string name_;    // its name in messages
  std::string held_;    // bytes not yet written
};

}  // namespace listing
