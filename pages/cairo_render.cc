// Pages drawn by cairo: into page images, and as cairo's own PDF.
#include "pages/cairo_render.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "os/fatal.h"
#include "os/files.h"
#include "os/text.h"
#include "pages/marks_drawing.h"
#include "pages/output_files.h"
#include "pages/page_font.h"
#include "pages/text_view.h"

namespace pages {
namespace {

[[noreturn]] void cairoFailure(const char* what, cairo_status_t status) {
  os::fatalError(1, std::string(what) + ": " + cairo_status_to_string(status));
}

cairo_font_face_t* findFont(FcPattern* match) {
  cairo_font_face_t* face = cairo_ft_font_face_create_for_pattern(match);
  if (cairo_font_face_status(face) != CAIRO_STATUS_SUCCESS)
    cairoFailure("cannot load the font", cairo_font_face_status(face));
  return face;
}

// The file of the font fontconfig found, mapped, for its glyphs' ink.
hb_blob_t* fontFileOf(FcPattern* match) {
  FcChar8* file = nullptr;
  return loadPageFont(FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch
                          ? reinterpret_cast<char*>(file)
                          : nullptr);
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

}  // namespace

// The pattern lives as long as the constructor: cairo keeps what it needs of it.
PageDrawer::PageDrawer(const PageGeometry& geometry, Look look)
    : PageDrawer(geometry, look, std::unique_ptr<FcPattern, void (*)(FcPattern*)>(
                                     matchPageFont(), FcPatternDestroy).get()) {}

PageDrawer::PageDrawer(const PageGeometry& geometry, Look look, FcPattern* match)
    : geometry_(geometry),
      look_(look),
      face_(findFont(match)),
      fontFile_(fontFileOf(match)),
      inkFace_(hb_face_create(fontFile_, 0)),
      inkFont_(hb_font_create(inkFace_)),
      ink_(inkFont_),
      fontWidth_(pitchWidth(face_)) {}

PageDrawer::~PageDrawer() {
  cairo_font_face_destroy(face_);
  hb_font_destroy(inkFont_);
  hb_face_destroy(inkFace_);
  hb_blob_destroy(fontFile_);
}

unsigned long PageDrawer::glyphFor(cairo_scaled_font_t* font, char32_t c) {
  auto found = glyphIndex_.find(c);
  if (found != glyphIndex_.end()) return found->second;
  std::string utf8;
  os::appendUtf8(utf8, c);
  cairo_glyph_t* glyphs = nullptr;
  int count = 0;
  cairo_status_t status = cairo_scaled_font_text_to_glyphs(
      font, 0, 0, utf8.data(), static_cast<int>(utf8.size()), &glyphs, &count, nullptr, nullptr,
      nullptr);
  if (status != CAIRO_STATUS_SUCCESS) cairoFailure("cannot map a character to a glyph", status);
  // The font has a glyph for everything the three sets print; 0 is its "missing" box otherwise,
  // where a character it lacks has a fallback.
  unsigned long index = count > 0 ? glyphs[0].index : 0;
  cairo_glyph_free(glyphs);
  if (index == 0 && fallbackOf(c) != 0) index = glyphFor(font, fallbackOf(c));
  glyphIndex_.emplace(c, index);
  return index;
}

// The calculator's look draws a cell that reaches out of its line smaller; the DeskJet's does not.
CellFit PageDrawer::fitOf(cairo_scaled_font_t* font, const DrawnCell& drawn) {
  if (look_ == Look::DeskJet) return {1, 0};
  const auto inkOf = [&](char32_t c) {
    return ink_.of(static_cast<hb_codepoint_t>(glyphFor(font, c)), c);
  };
  InkBox ink = inkOf(drawn.glyphs[0]);
  for (int i = 1; i < drawn.count; ++i) ink = unite(ink, inkOf(drawn.glyphs[i]));
  return fitInCell(ink);
}

// Draws the page's ink in points, with (0, 0) at the sheet's top left, in `fontWidth` by
// kFontSize points. The page goes out as one run of glyphs, which cairo draws many times faster
// than a run a line, with the text of its inked cells attached, so that the PDF's text reads as
// the text view does; a cell drawn smaller or twice as wide goes out after it on its own, and the
// pictures and underlines last. Blank cells are left out and show as gaps between the glyphs'
// positions: a cell without a glyph would make a marked span of its own in the PDF.
void PageDrawer::draw(cairo_t* cr, const Page& page, double fontWidth) {
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_set_font_face(cr, face_);
  cairo_matrix_t size;
  cairo_matrix_init_scale(&size, fontWidth, kFontSize);
  cairo_set_font_matrix(cr, &size);
  cairo_scaled_font_t* font = cairo_get_scaled_font(cr);
  std::string& text = runText_;
  std::vector<cairo_glyph_t>& glyphs = runGlyphs_;
  std::vector<cairo_text_cluster_t>& clusters = runClusters_;
  text.clear();
  glyphs.clear();
  clusters.clear();
  fitted_.clear();
  for (int line = 0; line < page.lines; ++line) {
    double y = geometry_.topMargin + line * kLinePitch + kBaseline;
    for (int column = 0; column < page.columns; ++column) {
      if (cellAt(page, line, column).count == 0) continue;
      const DrawnCell drawn = drawnCell(page, line, column, look_);
      if (drawn.count == 0) continue;
      const CellFit fit = fitOf(font, drawn);
      const bool wide = cellAt(page, line, column).style & kWideLeft;
      // Only the calculator's look fits a cell, where the next cell of a stand-in draws nothing.
      if (fit.scale != 1 || wide) {
        fitted_.push_back({line, column, drawn, fit, wide});
        column += drawn.withNext ? 1 : 0;
        continue;
      }
      const size_t first = glyphs.size();
      const size_t before = text.size();
      text += cellText(page, line, column);
      addGlyphs(font, drawn, column, y);
      if (drawn.withNext) {
        ++column;
        addGlyphs(font, drawnCell(page, line, column, look_), column, y);
      }
      clusters.push_back(
          {static_cast<int>(text.size() - before), static_cast<int>(glyphs.size() - first)});
    }
  }
  cairo_show_text_glyphs(cr, text.data(), static_cast<int>(text.size()), glyphs.data(),
                         static_cast<int>(glyphs.size()), clusters.data(),
                         static_cast<int>(clusters.size()), cairo_text_cluster_flags_t{});
  for (const FittedCell& cell : fitted_) drawFitted(cr, page, cell, fontWidth);
  if (cairo_status(cr) != CAIRO_STATUS_SUCCESS)
    cairoFailure("cannot draw a page", cairo_status(cr));
  drawMarks(cr, page, geometry_);
}

// A cell's glyphs at full size onto the page's run of glyphs.
void PageDrawer::addGlyphs(cairo_scaled_font_t* font, const DrawnCell& drawn, int column,
                           double baseline) {
  const double x = geometry_.leftEdge + column * kColumnPitch;
  for (int i = 0; i < drawn.count; ++i)
    runGlyphs_.push_back({glyphFor(font, drawn.glyphs[i]), x, baseline - raiseOf(drawn.glyphs[i])});
}

// A cell at its fit's size, on its line's baseline, with its text; twice as wide at 5 characters
// an inch.
void PageDrawer::drawFitted(cairo_t* cr, const Page& page, const FittedCell& cell,
                            double fontWidth) {
  const double across = cell.wide ? 2 : 1;
  cairo_matrix_t size;
  cairo_matrix_init_scale(&size, across * fontWidth * cell.fit.scale, kFontSize * cell.fit.scale);
  cairo_set_font_matrix(cr, &size);
  // Hinting would move the ink's edges onto the dots, out of the line it was fitted to.
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
  cairo_scaled_font_t* font = cairo_get_scaled_font(cr);
  const double x = geometry_.leftEdge + cell.column * kColumnPitch + across * cell.fit.offset;
  const double y = geometry_.topMargin + cell.line * kLinePitch + kBaseline;
  cairo_glyph_t glyphs[kGlyphsPerCell];
  for (int i = 0; i < cell.drawn.count; ++i)
    glyphs[i] = {glyphFor(font, cell.drawn.glyphs[i]), x,
                 y - cell.fit.scale * raiseOf(cell.drawn.glyphs[i])};
  const std::string text = cellText(page, cell.line, cell.column);
  const cairo_text_cluster_t cluster{static_cast<int>(text.size()), cell.drawn.count};
  cairo_show_text_glyphs(cr, text.data(), static_cast<int>(text.size()), glyphs,
                         cell.drawn.count, &cluster, 1, cairo_text_cluster_flags_t{});
}

void PageDrawer::drawImage(const Page& page, cairo_surface_t* image, double dotsPerInch) {
  if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS)
    cairoFailure("cannot make a page image", cairo_surface_status(image));
  cairo_t* cr = cairo_create(image);
  double scale = dotsPerInch / 72;
  cairo_scale(cr, scale, scale);
  // Dots place every glyph on its cell anyway: the font keeps its own proportions.
  draw(cr, page, kFontSize);
  cairo_destroy(cr);
  cairo_surface_flush(image);
}

void PageDrawer::drawPoints(cairo_t* cr, const Page& page) { draw(cr, page, fontWidth_); }

namespace {

// A PDF file is written in pieces of about this size.
constexpr size_t kPdfWriteSize = 64 * 1024;

// Cairo's PDF of the pages, written to its file as cairo hands it out.
class CairoPdf final : public PageOutput {
 public:
  CairoPdf(const std::string& path, const PageGeometry& geometry, Look look)
      : path_(path), drawer_(geometry, look), fd_(createOutputFile(path)) {
    pdf_ = cairo_pdf_surface_create_for_stream(writeToPdf, this, geometry.width, geometry.height);
    if (cairo_surface_status(pdf_) != CAIRO_STATUS_SUCCESS)
      cairoFailure("cannot start the PDF", cairo_surface_status(pdf_));
    cairo_pdf_surface_set_metadata(pdf_, CAIRO_PDF_METADATA_CREATOR, os::programName().c_str());
  }

  // A PDF left unfinished is dropped: cairo would finish it as the surface goes.
  ~CairoPdf() override {
    dropping_ = true;
    if (pdf_) cairo_surface_destroy(pdf_);
  }

  void page(const Page& page) override {
    cairo_t* cr = cairo_create(pdf_);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    drawer_.drawPoints(cr, page);
    cairo_show_page(cr);
    cairo_destroy(cr);
    if (cairo_surface_status(pdf_) != CAIRO_STATUS_SUCCESS)
      cairoFailure("cannot write a PDF page", cairo_surface_status(pdf_));
  }

  void finish() override {
    cairo_surface_finish(pdf_);
    if (cairo_surface_status(pdf_) != CAIRO_STATUS_SUCCESS)
      cairoFailure("cannot finish the PDF", cairo_surface_status(pdf_));
    cairo_surface_destroy(pdf_);
    pdf_ = nullptr;
    writeHeld();
    closeOutputFile(fd_, path_);
  }

 private:
  static cairo_status_t writeToPdf(void* closure, const unsigned char* data, unsigned int length) {
    auto* out = static_cast<CairoPdf*>(closure);
    if (out->dropping_) return CAIRO_STATUS_SUCCESS;
    out->held_.append(reinterpret_cast<const char*>(data), length);
    if (out->held_.size() >= kPdfWriteSize) out->writeHeld();
    return CAIRO_STATUS_SUCCESS;
  }

  void writeHeld() {
    os::writeAll(fd_, held_.data(), held_.size(), os::IoKind::Write, path_);
    held_.clear();
  }

  std::string path_;       // the PDF file
  PageDrawer drawer_;      // the font and what was looked up in it
  int fd_;                 // the open PDF file
  cairo_surface_t* pdf_;   // the PDF surface, written through `fd_`; null once finished
  std::string held_;       // bytes not yet written: cairo hands out a few at a time
  bool dropping_ = false;  // the surface goes unfinished: what it writes is dropped
};

// Each page's ink drawn into a new image and handed to the sink.
class PageImages final : public PageOutput {
 public:
  PageImages(const PageGeometry& geometry, int width, int height, double dotsPerInch,
             PageInkSink sink)
      : drawer_(geometry, Look::Calculator), width_(width), height_(height),
        dotsPerInch_(dotsPerInch),
        sink_(std::move(sink)) {}

  void page(const Page& page) override {
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_A8, width_, height_);
    drawer_.drawImage(page, image, dotsPerInch_);
    sink_({cairo_image_surface_get_data(image), width_, height_,
           cairo_image_surface_get_stride(image)});
    cairo_surface_destroy(image);
  }

  void finish() override {}

 private:
  PageDrawer drawer_;   // the font and what was looked up in it
  int width_;           // of each image, in dots
  int height_;          // likewise
  double dotsPerInch_;  // of each image
  PageInkSink sink_;    // where each page's ink goes
};

}  // namespace

std::unique_ptr<PageOutput> openCairoPdf(const std::string& path, const PageGeometry& geometry,
                                         Look look) {
  return std::make_unique<CairoPdf>(path, geometry, look);
}

std::unique_ptr<PageOutput> openPageImages(const PageGeometry& geometry, int width, int height,
                                           double dotsPerInch, PageInkSink sink) {
  return std::make_unique<PageImages>(geometry, width, height, dotsPerInch, std::move(sink));
}

}  // namespace pages
