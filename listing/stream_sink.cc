// The buffered file sink of a job that goes to no printer.
#include "listing/stream_sink.h"

#include "os/files.h"

namespace listing {

namespace {
// A job makes a write for every glyph: they go out together in writes of about this size.
constexpr size_t kWriteSize = 64 * 1024;
}  // namespace

void FileSink::write(std::string_view bytes, os::CodeLocation where) {
  held_ += bytes;
  if (held_.size() >= kWriteSize) flush(where);
}

void FileSink::flush(os::CodeLocation where) {
  os::writeAll(fd_, held_.data(), held_.size(), os::IoKind::Write, name_, where);
  held_.clear();
}

}  // namespace listing
