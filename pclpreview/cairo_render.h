// Draws pages with cairo, in DejaVu Sans Mono found through fontconfig: into one PDF, or into one
// PNG file per page. Each page is written out when it ends.
#pragma once

#include <cairo.h>

#include <string>
#include <unordered_map>

#include "pclpreview/page_layout.h"

namespace pclpreview {

enum class ImageKind : uint8_t { Pdf, Png };

constexpr double kPngDotsPerInch = 150;
constexpr double kFontSize = 12;  // points: a 12-point monospace font is 10 characters per inch

struct CairoOutput {
  ImageKind kind;
  std::string path;        // the PDF; for PNG the name "NAME.png" whose pages are NAME-1.png ...
  PageGeometry geometry;
  int fd;                  // the open PDF file
  cairo_surface_t* pdf;    // the PDF surface, written through `fd`
  cairo_font_face_t* face; // DejaVu Sans Mono
  std::unordered_map<char32_t, unsigned long> glyphIndex;  // code point -> glyph in `face`
};

// Creates the PDF file (or nothing yet for PNG) and finds the font; ends the program on failure.
// `out` must stay where it is until it is closed: the PDF surface writes through it.
void openCairoOutput(CairoOutput& out, ImageKind kind, const std::string& path,
                     const PageGeometry& geometry);

void renderPage(CairoOutput& out, const Page& page);

// Finishes and closes the PDF.
void closeCairoOutput(CairoOutput& out);

// The file that page `number` of a PNG output goes to: "NAME.png" gives "NAME-3.png" for page 3.
std::string pngPagePath(const std::string& path, int number);

}  // namespace pclpreview
