// Draws pages with cairo, in DejaVu Sans Mono found through fontconfig: into page images (PNG
// pages, a raster's pages) and as cairo's own PDF, the one the PDF writer's pages are checked
// against.
#pragma once

#include <cairo.h>

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "pages/page_layout.h"
#include "pages/page_output.h"

namespace pages {

// Draws the pages of one output, with what it looks up kept from page to page.
class PageDrawer {
 public:
  // Finds the font; ends the program on failure.
  explicit PageDrawer(const PageGeometry& geometry);
  ~PageDrawer();
  PageDrawer(const PageDrawer&) = delete;
  PageDrawer& operator=(const PageDrawer&) = delete;

  // The page's ink drawn into `image`, a clear A8 image (one byte a dot: 0 where the paper stays
  // white, 255 where it is black) at `dotsPerInch`, the sheet's top left at the image's.
  void drawImage(const Page& page, cairo_surface_t* image, double dotsPerInch);

  // The page's ink on `cr` in points, (0, 0) at the sheet's top left, each glyph advancing the
  // column pitch as a PDF records it.
  void drawPoints(cairo_t* cr, const Page& page);

 private:
  void draw(cairo_t* cr, const Page& page, double fontWidth);
  void drawWide(cairo_t* cr, const Page& page, double fontWidth);
  unsigned long glyphFor(cairo_scaled_font_t* font, char32_t c);

  PageGeometry geometry_;    // the sheet the pages are drawn on
  cairo_font_face_t* face_;  // DejaVu Sans Mono
  double fontWidth_;         // the font's horizontal size in points: its advance is the pitch
  std::unordered_map<char32_t, unsigned long> glyphIndex_;  // code point -> glyph in `face_`
  // A page's run of glyphs with its text and clusters, kept from page to page: made anew, they
  // were large allocations that went back to the system after every page.
  std::string runText_;
  std::vector<cairo_glyph_t> runGlyphs_;
  std::vector<cairo_text_cluster_t> runClusters_;
};

// Cairo's PDF of the pages in the file `path`. Finds the font and creates the file; ends the
// program on failure.
std::unique_ptr<PageOutput> openCairoPdf(const std::string& path, const PageGeometry& geometry);

// A page's ink as an image: one byte a dot, 0 where the paper stays white, 255 where it is black.
struct PageInk {
  const unsigned char* dots;  // row by row from the sheet's top left
  int width;                  // dots in a row
  int height;                 // rows
  int stride;                 // bytes from one row to the next
};

// Where a page's ink goes; it is gone once the call returns.
using PageInkSink = std::function<void(const PageInk& ink)>;

// Each page's ink drawn into an image of `width` x `height` dots at `dotsPerInch` and handed to
// `sink` as the page ends: a raster's pages. Finds the font; ends the program on failure.
std::unique_ptr<PageOutput> openPageImages(const PageGeometry& geometry, int width, int height,
                                           double dotsPerInch, PageInkSink sink);

}  // namespace pages
