// Where laid-out pages go: one output of each kind behind one interface (the PDF writer, cairo's
// PDF, PNG files, page images for a raster), each page handed over as soon as it ends.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <string>

#include "pages/cell_reading.h"
#include "pages/page_layout.h"

namespace pages {

class PageOutput {
 public:
  virtual ~PageOutput() = default;
  // One page, written out or handed on before the next one is laid out.
  virtual void page(const Page& page) = 0;
  // After the last page: the document's tail written and its file closed. An output destroyed
  // without it writes nothing more.
  virtual void finish() = 0;
};

// The files the pages can be written to.
enum class PageFile : uint8_t {
  Pdf,       // one PDF of all pages, written by the PDF writer
  CairoPdf,  // one PDF of all pages drawn by cairo: the one the writer's pages are checked against
  Png,       // one PNG file per page: "NAME.png" gives NAME-1.png, NAME-2.png, ...
};

// The file among those that `kind` writes for `path` that is `file` (the same device and inode,
// reached by any name or link): the PDF itself, or any PNG page of the name; "" when none is.
std::string pageFileThatIs(PageFile kind, const std::string& path, const struct stat& file);

// The pages drawn in `look`. Finds the font and creates the file (for PNG starts the encoders);
// ends the program on failure.
std::unique_ptr<PageOutput> openPageFile(PageFile kind, const std::string& path,
                                         const PageGeometry& geometry, Look look);

}  // namespace pages
