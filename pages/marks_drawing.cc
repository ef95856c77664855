// Pictures and underlines as PDF operators (an inline image mask a picture) and as cairo drawing.
#include "pages/marks_drawing.h"

#include <charconv>
#include <cstdint>
#include <functional>
#include <vector>

#include "os/fatal.h"
#include "pages/page_font.h"

namespace pages {
namespace {

// Each run of underlined cells of the page: its left edge and top and its width, in points from
// the sheet's top left.
using UnderlineRun = std::function<void(double left, double top, double width)>;

void forEachUnderline(const Page& page, const PageGeometry& g, const UnderlineRun& run) {
  for (int line = 0; line < page.lines; ++line) {
    const double top = g.topMargin + line * kLinePitch + kBaseline + kUnderlineDepth;
    for (int column = 0; column < page.columns;) {
      if (!(cellAt(page, line, column).style & kUnderlined)) {
        ++column;
        continue;
      }
      int end = column;
      while (end < page.columns && (cellAt(page, line, end).style & kUnderlined)) ++end;
      run(g.leftEdge + column * kColumnPitch, top, (end - column) * kColumnPitch);
      column = end;
    }
  }
}

void appendNumber(std::string& out, double value) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 3);
  out.append(text, result.ptr);
  out += ' ';
}

// The picture as an image mask of one bit a dot, in hexadecimal, scaled to its size.
void appendPdfPicture(std::string& out, const Picture& picture, double sheetHeight) {
  const int width = pictureWidth(picture);
  const auto height = static_cast<int>(picture.rows.size());
  const double scale = 72.0 / picture.dotsPerInch;
  out += "q\n";
  appendNumber(out, width * scale);
  out += "0 0 ";
  appendNumber(out, height * scale);
  appendNumber(out, picture.left);
  appendNumber(out, sheetHeight - picture.top - height * scale);
  out += "cm\nBI /W " + std::to_string(width) + " /H " + std::to_string(height) +
         " /IM true /D [1 0] /F /AHx ID\n";
  constexpr char kDigits[] = "0123456789ABCDEF";
  const auto stride = static_cast<size_t>(width / 8);
  for (const std::vector<uint8_t>& row : picture.rows) {
    for (size_t i = 0; i < stride; ++i) {
      const uint8_t byte = i < row.size() ? row[i] : 0;
      out += kDigits[byte >> 4];
      out += kDigits[byte & 15];
    }
    out += '\n';
  }
  out += ">\nEI\nQ\n";
}

// The picture as an image of one byte a dot, 255 for ink, as cairo masks with it.
cairo_surface_t* pictureImage(const Picture& picture) {
  const int width = pictureWidth(picture);
  const auto height = static_cast<int>(picture.rows.size());
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
  if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS)
    os::fatalError(1, std::string("cannot make a picture's image: ") +
                          cairo_status_to_string(cairo_surface_status(image)));
  cairo_surface_flush(image);
  unsigned char* dots = cairo_image_surface_get_data(image);
  const int stride = cairo_image_surface_get_stride(image);
  for (int y = 0; y < height; ++y) {
    const std::vector<uint8_t>& row = picture.rows[static_cast<size_t>(y)];
    for (int x = 0; x < width; ++x) {
      const auto byte = static_cast<size_t>(x / 8);
      const bool ink = byte < row.size() && (row[byte] >> (7 - x % 8)) & 1;
      dots[y * stride + x] = ink ? 255 : 0;
    }
  }
  cairo_surface_mark_dirty(image);
  return image;
}

}  // namespace

void appendPdfMarks(std::string& content, const Page& page, const PageGeometry& geometry) {
  for (const Picture& picture : page.pictures) appendPdfPicture(content, picture, geometry.height);
  forEachUnderline(page, geometry, [&](double left, double top, double width) {
    appendNumber(content, left);
    appendNumber(content, geometry.height - top - kUnderlineThickness);
    appendNumber(content, width);
    appendNumber(content, kUnderlineThickness);
    content += "re f\n";
  });
}

void drawMarks(cairo_t* cr, const Page& page, const PageGeometry& geometry) {
  cairo_save(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  const bool image = cairo_surface_get_type(cairo_get_target(cr)) == CAIRO_SURFACE_TYPE_IMAGE;
  for (const Picture& picture : page.pictures) {
    cairo_surface_t* dots = pictureImage(picture);
    cairo_save(cr);
    cairo_translate(cr, picture.left, picture.top);
    const double scale = 72.0 / picture.dotsPerInch;
    cairo_scale(cr, scale, scale);
    // Each dot stays sharp where it is a pixel or more, and in a PDF at any size; a page image
    // with coarser pixels gives each its share of ink.
    double across = 1, down = 1;
    cairo_user_to_device_distance(cr, &across, &down);
    cairo_pattern_t* mask = cairo_pattern_create_for_surface(dots);
    cairo_pattern_set_filter(mask,
                             !image || across >= 1 ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
    cairo_mask(cr, mask);
    cairo_pattern_destroy(mask);
    cairo_surface_destroy(dots);
    cairo_restore(cr);
  }
  forEachUnderline(page, geometry, [cr](double left, double top, double width) {
    cairo_rectangle(cr, left, top, width, kUnderlineThickness);
  });
  cairo_fill(cr);
  cairo_restore(cr);
  if (cairo_status(cr) != CAIRO_STATUS_SUCCESS)
    os::fatalError(1, std::string("cannot draw a page's pictures: ") +
                          cairo_status_to_string(cairo_status(cr)));
}

}  // namespace pages
