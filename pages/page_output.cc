// The output of each kind of page file, made by its own module.
#include "pages/page_output.h"

#include "pages/cairo_render.h"
#include "pages/pdf_writer.h"
#include "pages/png_pages.h"

namespace pages {

std::string pageFileThatIs(PageFile kind, const std::string& path, const struct stat& file) {
  if (kind == PageFile::Png) return pngPageThatIs(path, file);
  struct stat st;
  const bool same =
      stat(path.c_str(), &st) == 0 && st.st_dev == file.st_dev && st.st_ino == file.st_ino;
  return same ? path : "";
}

std::unique_ptr<PageOutput> openPageFile(PageFile kind, const std::string& path,
                                         const PageGeometry& geometry, Look look) {
  if (kind == PageFile::Pdf)
    return std::make_unique<PdfWriter>(geometry, PdfOptions{.path = path, .look = look});
  if (kind == PageFile::CairoPdf) return openCairoPdf(path, geometry, look);
  return openPngPages(path, geometry, look);
}

}  // namespace pages
