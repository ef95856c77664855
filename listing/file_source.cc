// The listing's file as a byte source: every read checked, and a rewind to its first byte.
#include "listing/file_source.h"

#include <unistd.h>

#include <cerrno>

#include "os/doserror.h"
#include "os/fatal.h"
#include "os/files.h"

namespace listing {

size_t FileSource::read(std::span<uint8_t> buffer) {
  return os::readSome(fd_, buffer.data(), buffer.size(), name_);
}

void FileSource::rewind() {
  if (lseek(fd_, 0, SEEK_SET) != 0) {
    int err = errno;
    os::fatalIoError(os::dosError(err, os::IoKind::Read), "cannot read " + name_, err,
                     os::codeLocation());
  }
}

}  // namespace listing
