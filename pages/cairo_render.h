// Draws pages with cairo, in DejaVu Sans Mono found through fontconfig: into page images (PNG
// pages, a raster's pages) and as cairo's own PDF, the one the PDF writer's pages are checked
// against.
#pragma once

#include <cairo.h>
#include <hb.h>

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "pages/cell_reading.h"
#include "pages/page_font.h"
#include "pages/page_layout.h"
#include "pages/page_output.h"

namespace pages {

// Draws the pages of one output, with what it looks up kept from page to page.
class PageDrawer {
 public:
  // Finds the font; ends the program on failure.
  PageDrawer(const PageGeometry& geometry, Look look);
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
  // A cell drawn smaller than the font's size, to stay inside its line, or twice as wide.
  struct FittedCell {
    int line;
    int column;
    DrawnCell drawn;
    CellFit fit;
    bool wide;  // printed at 5 characters an inch, over this cell and the next
  };

  PageDrawer(const PageGeometry& geometry, Look look, FcPattern* match);
  void draw(cairo_t* cr, const Page& page, double fontWidth);
  void addGlyphs(cairo_scaled_font_t* font, const DrawnCell& drawn, int column, double baseline);
  void drawFitted(cairo_t* cr, const Page& page, const FittedCell& cell, double fontWidth);
  unsigned long glyphFor(cairo_scaled_font_t* font, char32_t c);
  CellFit fitOf(cairo_scaled_font_t* font, const DrawnCell& drawn);

  PageGeometry geometry_;    // the sheet the pages are drawn on
  Look look_;                // what the cells are drawn as
  cairo_font_face_t* face_;  // DejaVu Sans Mono
  hb_blob_t* fontFile_;      // its file, whose glyphs are cairo's
  hb_face_t* inkFace_;       // its face, likewise
  hb_font_t* inkFont_;       // its metrics, likewise
  GlyphInk ink_;             // its glyphs' ink, for the cells' fit in the calculator's look
  double fontWidth_;         // the font's horizontal size in points: its advance is the pitch
  std::unordered_map<char32_t, unsigned long> glyphIndex_;  // code point -> glyph in `face_`
  // A page's run of glyphs with its text and clusters, kept from page to page: made anew, they
  // were large allocations that went back to the system after every page.
  std::string runText_;
  std::vector<cairo_glyph_t> runGlyphs_;
  std::vector<cairo_text_cluster_t> runClusters_;
  std::vector<FittedCell> fitted_;  // the page's cells drawn smaller, after its run
};

// Cairo's PDF of the pages in the file `path`, drawn in `look`. Finds the font and creates the
// file; ends the program on failure.
std::unique_ptr<PageOutput> openCairoPdf(const std::string& path, const PageGeometry& geometry,
                                         Look look);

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
// `sink` as the page ends: a raster's pages, in the calculator's look. Finds the font; ends the
// program on failure.
std::unique_ptr<PageOutput> openPageImages(const PageGeometry& geometry, int width, int height,
                                           double dotsPerInch, PageInkSink sink);

}  // namespace pages
