// Tests of the grey PNG pages, read back with libpng.
#include "pages/png_pages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/png_reader.h"
#include "tests/support/test_files.h"

namespace pages {
namespace {

// An ink image with every value from 0 to 255 in it, rows padded with bytes that must not show.
TEST(InkToGreyPng, ReadsBackAsEightBitGreyOfTheInkTurnedOver) {
  constexpr int kWidth = 13;  // not a whole number of eight-dot words
  constexpr int kHeight = 20;
  constexpr int kStride = 16;
  std::vector<unsigned char> ink(kStride * kHeight, 0x5A);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      ink[y * kStride + x] = static_cast<unsigned char>(y * kWidth + x);
  support::TempDir dir("png_pages_test");
  std::string path = dir.path() / "ink.png";
  support::writeFile(path, inkToGreyPng(ink.data(), kWidth, kHeight, kStride));
  support::PngFile png = support::readPng(path);
  ASSERT_EQ(png.error, "");
  EXPECT_EQ(png.colourType, 0);  // grey
  EXPECT_EQ(png.bitDepth, 8);
  ASSERT_EQ(png.width, kWidth);
  ASSERT_EQ(png.height, kHeight);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      ASSERT_EQ(png.at(x, y), 255 - (y * kWidth + x) % 256) << x << ", " << y;
}

// More pages than the encoders hold at once, each of its own grey: every file holds its page.
TEST(PngPages, EveryPageGoesToItsOwnFile) {
  constexpr int kPages = 25;
  support::TempDir dir("png_pages_test");
  PngPagesPtr pages = startPngPages();
  for (int n = 1; n <= kPages; ++n) {
    // Two sizes by turns: memory given back is taken again only for an image of its size.
    cairo_surface_t* image = newPngImage(*pages, 30 + 20 * (n % 2), 20);
    ASSERT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS);
    cairo_t* cr = cairo_create(image);
    cairo_set_source_rgba(cr, 0, 0, 0, n * 10 / 255.0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(image);
    putPngPage(*pages, image, dir.path() / ("page-" + std::to_string(n) + ".png"));
  }
  finishPngPages(*pages);
  EXPECT_EQ(support::directoryEntries(dir.path()).size(), static_cast<size_t>(kPages));
  for (int n = 1; n <= kPages; ++n) {
    support::PngFile png =
        support::readPng(dir.path() / ("page-" + std::to_string(n) + ".png"));
    ASSERT_EQ(png.error, "") << n;
    EXPECT_EQ(png.width, 30 + 20 * (n % 2));
    EXPECT_EQ(png.at(0, 0), 255 - n * 10) << n;
    EXPECT_EQ(png.at(png.width - 1, png.height - 1), 255 - n * 10) << n;
  }
}

}  // namespace
}  // namespace pages
