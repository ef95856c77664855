// A byte sink that lays out the printer stream written into it as it comes, each page handed on
// as soon as it ends: neither the stream nor the pages are ever held whole.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "listing/byte_sink.h"
#include "os/fatal.h"
#include "pages/page_layout.h"
#include "pages/preview.h"

namespace pages {

class LayoutSink final : public listing::ByteSink {
 public:
  // Lays the stream out on `geometry`, every page that ends going to `pages`. The bytes are held
  // until `pieceSize` of them have come; 0 lays out each write at once.
  LayoutSink(const PageGeometry& geometry, PageSink pages, size_t pieceSize = 0);

  void write(std::string_view bytes, os::CodeLocation where = os::codeLocation()) override;

  // The end of the stream: the bytes held laid out, and the last page handed on.
  StreamStats finish();

 private:
  void layOutHeld();

  LayoutRunPtr run_;  // the parser and the page layout
  PageSink pages_;    // where the pages that end go
  size_t pieceSize_;  // bytes held before they are laid out
  std::string held_;  // bytes not yet laid out
};

}  // namespace pages
