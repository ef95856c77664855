// Draws pages with cairo, in DejaVu Sans Mono found through fontconfig, into one PNG file per page
// or into page images for the caller; a PDF (a file, or a stream handed out in pieces) is written
// directly by the PDF writer. Each page is written out when it ends; a PNG page once an encoder
// has made it, in page order. Cairo's own PDF of the pages is the one the writer's pages are
// checked against.
#pragma once

#include <cairo.h>

#include <functional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "pages/page_layout.h"
#include "pages/pdf_writer.h"
#include "pages/png_pages.h"

namespace pages {

enum class ImageKind : uint8_t {
  Pdf,       // one PDF of all pages, written by the PDF writer
  CairoPdf,  // one PDF of all pages drawn by cairo
  Png,       // one PNG file per page
  Image,     // nothing written: the caller asks for each page's image
};

constexpr double kPngDotsPerInch = 150;

struct CairoOutput {
  ImageKind kind;
  std::string path;        // the PDF; for PNG the name "NAME.png" whose pages are NAME-1.png ...
  PageGeometry geometry;
  PdfDocument document;    // Pdf: the PDF being written
  int fd;                  // CairoPdf: the open PDF file
  cairo_surface_t* pdf;    // CairoPdf: the PDF surface, written through `fd`
  PngPagesPtr png;         // PNG pages on their way to their files
  int pngPages;            // PNG: the number of the last page put so far
  cairo_font_face_t* face; // DejaVu Sans Mono; null for Pdf
  double fontWidth;        // the font's horizontal size in points: its advance is the pitch
  std::unordered_map<char32_t, unsigned long> glyphIndex;  // code point -> glyph in `face`
  // A page's run of glyphs with its text and clusters, kept from page to page: made anew, they
  // were large allocations that went back to the system after every page.
  std::string runText;
  std::vector<cairo_glyph_t> runGlyphs;
  std::vector<cairo_text_cluster_t> runClusters;
  std::string pdfHeld;     // CairoPdf: bytes not yet written: cairo hands out a few at a time
};

// Creates the PDF file (for PNG starts the encoders; for images nothing yet) and finds the font;
// ends the program on failure.
// `out` must stay where it is until it is closed: the PDF surface writes through it.
void openCairoOutput(CairoOutput& out, ImageKind kind, const std::string& path,
                     const PageGeometry& geometry);

// A PDF handed to `stream` as it is made instead of a file (`path` names it in messages).
void openCairoStream(CairoOutput& out, const std::string& path, const PageGeometry& geometry,
                     PdfStream stream);

void renderPage(CairoOutput& out, const Page& page);

// The page's ink drawn into a new A8 image (one byte a dot: 0 where the paper stays white, 255
// where it is black) of `width` x `height` dots at `dotsPerInch`, the sheet's top left at the
// image's; the caller destroys it.
cairo_surface_t* pageImage(CairoOutput& out, const Page& page, int width, int height,
                           double dotsPerInch);

// Finishes and closes the PDF, or writes the last PNG pages and removes the pages of an earlier
// run past this one's last (NAME-6.png after a run of 5 pages), saying so on standard error.
void closeCairoOutput(CairoOutput& out);

// The file that page `number` of a PNG output goes to: "NAME.png" gives "NAME-3.png" for page 3.
std::string pngPagePath(const std::string& path, int number);

}  // namespace pages
