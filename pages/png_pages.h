// Page images made into grey PNG files: each page encoded on a spare core while the next one is
// drawn, a few pages in flight at most, and every file written by the caller's thread in page
// order, so that a failed write ends the program as any other write does.
#pragma once

#include <cairo.h>
#include <sys/stat.h>

#include <cstddef>
#include <memory>
#include <string>

#include "pages/cell_reading.h"
#include "pages/page_layout.h"
#include "pages/page_output.h"

namespace pages {

// The PNG pages' resolution, in dots per inch.
constexpr double kPngDotsPerInch = 150;

// The pages drawn by cairo in `look`, as one PNG file each: "NAME.png" gives NAME-1.png,
// NAME-2.png, ...
// Finds the font and starts the encoders; ends the program on failure. Its finish writes the last
// pages and removes the pages of an earlier run past this one's last (NAME-6.png after a run of
// 5 pages), saying so on standard error.
std::unique_ptr<PageOutput> openPngPages(const std::string& path, const PageGeometry& geometry,
                                         Look look);

// The page file of "NAME.png" (NAME-1.png, NAME-2.png, ... of this run or an earlier one) that is
// `file`, reached by any link; "" when none is.
std::string pngPageThatIs(const std::string& path, const struct stat& file);

// Grey for `count` dots of an image of ink (one byte a dot, 255 full ink): 255 - ink, 255 white.
void inkToGrey(const unsigned char* ink, unsigned char* grey, size_t count);

// One grey 8-bit PNG, black on white, of an image of ink (one byte a dot, 255 full ink) of `width`
// x `height` dots, rows `stride` bytes apart; "" when zlib cannot have the memory it needs.
std::string inkToGreyPng(const unsigned char* ink, int width, int height, int stride);

struct PngPages;
// Ends the encoders; the pages not yet written are dropped.
struct PngPagesDeleter {
  void operator()(PngPages* pages) const;
};
using PngPagesPtr = std::unique_ptr<PngPages, PngPagesDeleter>;

// Starts the encoders: as many as there are cores beside the caller's, at most four, none on a
// single core (the caller then encodes each page itself).
PngPagesPtr startPngPages();

// A clear A8 image of `width` x `height` dots for a page's ink, over memory that earlier pages gave
// back: fresh memory is faulted in page by page, each time with every core of the program told.
cairo_surface_t* newPngImage(PngPages& pages, int width, int height);

// Takes `image` (from newPngImage, its ink drawn; destroyed when encoded) for the file `path`,
// writes the pages that are done by now, and waits for the oldest when too many are in flight.
void putPngPage(PngPages& pages, cairo_surface_t* image, const std::string& path);

// Writes the rest of the pages as they are done and ends the encoders.
void finishPngPages(PngPages& pages);

}  // namespace pages
