// A page's marks drawn beside its glyphs, the same in the PDF writer and in cairo's drawings: its
// pictures, black dots on white at their place and size, and the underline of its underlined cells.
#pragma once

#include <cairo.h>

#include <string>

#include "pages/page_layout.h"

namespace pages {

// The underline: its top below the baseline and its thickness, in points (3 dots at 300 dpi).
constexpr double kUnderlineDepth = 1.2;
constexpr double kUnderlineThickness = 0.72;

// The page's marks as PDF content operators, outside any text object, on a sheet of `geometry`.
void appendPdfMarks(std::string& content, const Page& page, const PageGeometry& geometry);

// The page's marks drawn on `cr` in points, (0, 0) at the sheet's top left.
void drawMarks(cairo_t* cr, const Page& page, const PageGeometry& geometry);

}  // namespace pages
