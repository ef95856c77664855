// The printer stream laid out as it is written.
#include "pages/layout_sink.h"

#include <cstdint>
#include <utility>

namespace pages {

LayoutSink::LayoutSink(const PageGeometry& geometry, PageSink pages, size_t pieceSize)
    : run_(startLayoutRun(geometry)), pages_(std::move(pages)), pieceSize_(pieceSize) {}

void LayoutSink::write(std::string_view bytes, os::CodeLocation) {
  held_ += bytes;
  if (held_.size() >= pieceSize_) layOutHeld();
}

void LayoutSink::layOutHeld() {
  feedLayoutRun(*run_, {reinterpret_cast<const uint8_t*>(held_.data()), held_.size()}, pages_);
  held_.clear();
}

StreamStats LayoutSink::finish() {
  layOutHeld();
  return finishLayoutRun(*run_, pages_);
}

}  // namespace pages
