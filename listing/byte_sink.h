// Where the printer bytes of a job go: the glyph lookups, the listing translation, the author line
// and the trailer write into a sink that the caller hands them (the printer, a file, memory).
#pragma once

#include <string_view>

#include "os/fatal.h"

namespace listing {

class ByteSink {
 public:
  // One write operation: the bytes go out together, as one write of the printer. A failure ends
  // the program with the fatal I/O error report, which names `where`.
  virtual void write(std::string_view bytes, os::CodeLocation where = os::codeLocation()) = 0;

  // One byte as one write operation.
  void writeByte(unsigned char byte, os::CodeLocation where = os::codeLocation()) {
    const char c = static_cast<char>(byte);
    write(std::string_view(&c, 1), where);
  }

 protected:
  ~ByteSink() = default;
};

}  // namespace listing
