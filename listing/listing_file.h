// The application file: finding it by its DOS name, and reading it byte by byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "listing/byte_source.h"

namespace listing {

// The file for the listing name: the name followed by ".APP". DOS names ignore letter case, so
// every component of the path is found in its directory as DOS found it: the exact name first,
// else one that differs only in letter case (the first in byte order when several do). When a
// component has no match at all, the exact name followed by ".APP" comes back.
std::string resolveListingPath(std::string_view listingName);

// A listing's bytes read through a buffer from its source, from the first byte. A failed read ends
// the program with the fatal I/O error report, as the source makes it.
class ListingReader {
 public:
  // Reads `source` from its first byte; the source stays the caller's and must outlive the reader.
  explicit ListingReader(ByteSource& source);

  // The next byte, moving past it. A byte 26 inside the file is returned like any other; when no
  // byte is left it returns 26 and stays at the end, with no error.
  uint8_t readChar();

  // True when no byte is left or the next byte is 26; moves nothing.
  bool atEnd();

  // True when no byte is left at all (a byte 26 still in the file does not count).
  bool atFileEnd();

  // The byte `ahead` places after the next one (0 is the next byte), moving nothing; -1 when the
  // file ends before it.
  int peekChar(size_t ahead);

  // Back to the first byte.
  void rewind();

 private:
  // Makes sure a byte is waiting in the buffer unless the file has ended; false at the end.
  bool fill();
  // Makes sure `count` bytes wait in the buffer unless the file ends first; false when it does.
  bool fillAhead(size_t count);

  ByteSource& source_;           // the listing's bytes
  std::vector<uint8_t> buffer_;  // bytes read ahead of the decoding
  size_t next_ = 0;              // index of the next byte in buffer_
  size_t filled_ = 0;            // bytes valid in buffer_
  bool exhausted_ = false;       // a read gave 0: no byte is left in the file
};

}  // namespace listing
