// The pages as files: PNG pages and page images drawn by cairo, PDFs by the PDF writer or cairo.
#include "pages/cairo_render.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <fontconfig/fontconfig.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "os/fatal.h"
#include "os/files.h"
#include "os/text.h"
#include "pages/output_files.h"
#include "pages/page_font.h"
#include "pages/text_view.h"

namespace pages {
namespace {

[[noreturn]] void cairoFailure(const char* what, cairo_status_t status) {
  os::fatalError(1, std::string(what) + ": " + cairo_status_to_string(status));
}

// A PDF file is written in pieces of about this size.
constexpr size_t kPdfWriteSize = 64 * 1024;

void writeHeldPdf(CairoOutput& out) {
  os::writeAll(out.fd, out.pdfHeld.data(), out.pdfHeld.size(), os::IoKind::Write, out.path);
  out.pdfHeld.clear();
}

cairo_status_t writeToPdf(void* closure, const unsigned char* data, unsigned int length) {
  auto* out = static_cast<CairoOutput*>(closure);
  out->pdfHeld.append(reinterpret_cast<const char*>(data), length);
  if (out->pdfHeld.size() >= kPdfWriteSize) writeHeldPdf(*out);
  return CAIRO_STATUS_SUCCESS;
}

cairo_font_face_t* findFont() {
  FcPattern* match = matchPageFont();
  cairo_font_face_t* face = cairo_ft_font_face_create_for_pattern(match);
  FcPatternDestroy(match);
  if (cairo_font_face_status(face) != CAIRO_STATUS_SUCCESS)
    cairoFailure("cannot load the font", cairo_font_face_status(face));
  return face;
}

unsigned long glyphFor(CairoOutput& out, cairo_scaled_font_t* font, char32_t c) {
  auto found = out.glyphIndex.find(c);
  if (found != out.glyphIndex.end()) return found->second;
  std::string utf8;
  os::appendUtf8(utf8, c);
  cairo_glyph_t* glyphs = nullptr;
  int count = 0;
  cairo_status_t status = cairo_scaled_font_text_to_glyphs(
      font, 0, 0, utf8.data(), static_cast<int>(utf8.size()), &glyphs, &count, nullptr, nullptr,
      nullptr);
  if (status != CAIRO_STATUS_SUCCESS) cairoFailure("cannot map a character to a glyph", status);
  // The font has a glyph for everything the three sets print; 0 is its "missing" box otherwise.
  unsigned long index = count > 0 ? glyphs[0].index : 0;
  cairo_glyph_free(glyphs);
  out.glyphIndex.emplace(c, index);
  return index;
}

// The font's horizontal size for the column pitch: DejaVu Sans Mono at 12 points advances 7.22
// points where the cells stand 7.2 apart, and in a PDF every glyph off its advance gets a position
// of its own. The size is made for the advance as the PDF records it (0.602 em, rounded from
// 0.60205) and `kAdvanceReach`; cairo, with its own unrounded advance, then corrects a run's
// position only every few glyphs.
double pitchWidth(cairo_font_face_t* face) {
  cairo_matrix_t size, identity;
  cairo_matrix_init_scale(&size, kFontSize, kFontSize);
  cairo_matrix_init_identity(&identity);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_scaled_font_t* font = cairo_scaled_font_create(face, &size, &identity, options);
  cairo_font_options_destroy(options);
  cairo_text_extents_t extents;
  cairo_scaled_font_text_extents(font, "0", &extents);
  cairo_status_t status = cairo_scaled_font_status(font);
  cairo_scaled_font_destroy(font);
  if (status != CAIRO_STATUS_SUCCESS) cairoFailure("cannot measure the font", status);
  double em = extents.x_advance / kFontSize;
  double recorded = std::round(em * 1000) / 1000;
  return (kColumnPitch + kAdvanceReach) / std::min(em, recorded);
}

// Draws the page's ink in points, with (0, 0) at the sheet's top left, in `fontWidth` by
// kFontSize points. The page goes out as one run of glyphs, which cairo draws many times faster
// than a run a line, with the text of its inked cells attached, so that the PDF's text reads as
// the text view does. Blank cells are left out and show as gaps between the glyphs' positions: a
// cell without a glyph would make a marked span of its own in the PDF.
void drawPage(CairoOutput& out, cairo_t* cr, const Page& page, double fontWidth) {
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_set_font_face(cr, out.face);
  cairo_matrix_t size;
  cairo_matrix_init_scale(&size, fontWidth, kFontSize);
  cairo_set_font_matrix(cr, &size);
  cairo_scaled_font_t* font = cairo_get_scaled_font(cr);
  std::string& text = out.runText;
  std::vector<cairo_glyph_t>& glyphs = out.runGlyphs;
  std::vector<cairo_text_cluster_t>& clusters = out.runClusters;
  text.clear();
  glyphs.clear();
  clusters.clear();
  for (int line = 0; line < page.lines; ++line) {
    double y = out.geometry.topMargin + line * kLinePitch + kBaseline;
    for (int column = 0; column < page.columns; ++column) {
      const Cell& cell = cellAt(page, line, column);
      if (cell.count == 0) continue;
      double x = out.geometry.leftEdge + column * kColumnPitch;
      for (int i = 0; i < cell.count; ++i)
        glyphs.push_back({glyphFor(out, font, cell.glyphs[i]), x, y - raiseOf(cell.glyphs[i])});
      size_t before = text.size();
      text += cellText(cell);
      clusters.push_back({static_cast<int>(text.size() - before), cell.count});
    }
  }
  cairo_show_text_glyphs(cr, text.data(), static_cast<int>(text.size()), glyphs.data(),
                         static_cast<int>(glyphs.size()), clusters.data(),
                         static_cast<int>(clusters.size()), cairo_text_cluster_flags_t{});
  if (cairo_status(cr) != CAIRO_STATUS_SUCCESS)
    cairoFailure("cannot draw a page", cairo_status(cr));
}

void startPdf(CairoOutput& out) {
  out.pdf = cairo_pdf_surface_create_for_stream(writeToPdf, &out, out.geometry.width,
                                                out.geometry.height);
  if (cairo_surface_status(out.pdf) != CAIRO_STATUS_SUCCESS)
    cairoFailure("cannot start the PDF", cairo_surface_status(out.pdf));
  cairo_pdf_surface_set_metadata(out.pdf, CAIRO_PDF_METADATA_CREATOR, os::programName().c_str());
}

// Draws the page's ink into `image`, a clear A8 image at `dotsPerInch` with the sheet's top left
// at its own.
void drawImage(CairoOutput& out, const Page& page, cairo_surface_t* image, double dotsPerInch) {
  if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS)
    cairoFailure("cannot make a page image", cairo_surface_status(image));
  cairo_t* cr = cairo_create(image);
  double scale = dotsPerInch / 72;
  cairo_scale(cr, scale, scale);
  // Dots place every glyph on its cell anyway: the font keeps its own proportions.
  drawPage(out, cr, page, kFontSize);
  cairo_destroy(cr);
  cairo_surface_flush(image);
}

void renderPng(CairoOutput& out, const Page& page) {
  double scale = kPngDotsPerInch / 72;
  int width = static_cast<int>(std::ceil(out.geometry.width * scale));
  int height = static_cast<int>(std::ceil(out.geometry.height * scale));
  cairo_surface_t* image = newPngImage(*out.png, width, height);
  drawImage(out, page, image, kPngDotsPerInch);
  putPngPage(*out.png, image, pngPagePath(out.path, page.number));
  out.pngPages = page.number;
}

// The pages of an earlier run that go on past this run's last: NAME-4.png and on after a run of 3
// pages, as long as each is a plain file. Standard error names those removed, and those that
// could not be.
void removeEarlierPages(const CairoOutput& out) {
  int removed = 0;
  int first = out.pngPages + 1;
  for (int number = first;; ++number) {
    const std::string page = pngPagePath(out.path, number);
    struct stat st;
    if (lstat(page.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) break;
    if (unlink(page.c_str()) != 0) {
      const int err = errno;
      std::fprintf(stderr, "%s: %s and the pages after it, of an earlier run, remain: %s\n",
                   os::programName().c_str(), page.c_str(), std::strerror(err));
      break;
    }
    ++removed;
  }
  if (removed == 0) return;
  // "/dir/NAME-2.png to NAME-5.png": the folder once.
  const std::string last = pngPagePath(out.path, first + removed - 1);
  const std::string range = pngPagePath(out.path, first) +
                            (removed == 1 ? "" : " to " + last.substr(last.find_last_of('/') + 1));
  std::fprintf(stderr, "%s: %s, of an earlier run past this one's last page, removed\n",
               os::programName().c_str(), range.c_str());
}

}  // namespace

std::string pngPagePath(const std::string& path, int number) {
  std::string stem = path.substr(0, path.size() - 4);  // without ".png"
  return stem + "-" + std::to_string(number) + ".png";
}

namespace {

// The output's fields as nothing is open yet.
void startOutput(CairoOutput& out, ImageKind kind, const std::string& path,
                 const PageGeometry& geometry) {
  out.kind = kind;
  out.path = path;
  out.geometry = geometry;
  out.fd = -1;
  out.pdf = nullptr;
  out.face = nullptr;
  out.pngPages = 0;
}

}  // namespace

void openCairoOutput(CairoOutput& out, ImageKind kind, const std::string& path,
                     const PageGeometry& geometry) {
  startOutput(out, kind, path, geometry);
  if (kind == ImageKind::Pdf) {
    openPdfFile(out.document, path, geometry);
    return;
  }
  out.face = findFont();
  out.fontWidth = pitchWidth(out.face);
  if (kind == ImageKind::Png) out.png = startPngPages();
  if (kind != ImageKind::CairoPdf) return;
  out.fd = createOutputFile(path);
  startPdf(out);
}

void openCairoStream(CairoOutput& out, const std::string& path, const PageGeometry& geometry,
                     PdfStream stream) {
  startOutput(out, ImageKind::Pdf, path, geometry);
  openPdfStream(out.document, path, geometry, std::move(stream));
}

cairo_surface_t* pageImage(CairoOutput& out, const Page& page, int width, int height,
                           double dotsPerInch) {
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
  drawImage(out, page, image, dotsPerInch);
  return image;
}

void renderPage(CairoOutput& out, const Page& page) {
  if (out.kind == ImageKind::Png) {
    renderPng(out, page);
    return;
  }
  if (out.kind == ImageKind::Pdf) {
    writePdfPage(out.document, page);
    return;
  }
  cairo_t* cr = cairo_create(out.pdf);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  drawPage(out, cr, page, out.fontWidth);
  cairo_show_page(cr);
  cairo_destroy(cr);
  if (cairo_surface_status(out.pdf) != CAIRO_STATUS_SUCCESS)
    cairoFailure("cannot write a PDF page", cairo_surface_status(out.pdf));
}

void closeCairoOutput(CairoOutput& out) {
  if (out.kind == ImageKind::Pdf) {
    closePdf(out.document);
    return;
  }
  if (out.png) {
    finishPngPages(*out.png);
    removeEarlierPages(out);
  }
  if (out.pdf) {
    cairo_surface_finish(out.pdf);
    if (cairo_surface_status(out.pdf) != CAIRO_STATUS_SUCCESS)
      cairoFailure("cannot finish the PDF", cairo_surface_status(out.pdf));
    cairo_surface_destroy(out.pdf);
    writeHeldPdf(out);
    closeOutputFile(out.fd, out.path);
  }
  cairo_font_face_destroy(out.face);
}

}  // namespace pages
