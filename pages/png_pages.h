// Page images made into grey PNG files: each page encoded on a spare core while the next one is
// drawn, a few pages in flight at most, and every file written by the caller's thread in page
// order, so that a failed write ends the program as any other write does.
#pragma once

#include <cairo.h>

#include <cstddef>
#include <memory>
#include <string>

namespace pages {

// Grey for `count` dots of an image of ink (one byte a dot, 255 full ink): 255 - ink, 255 white.
void inkToGrey(const unsigned char* ink, unsigned char* grey, size_t count);

// One grey 8-bit PNG, black on white, of an image of ink (one byte a dot, 255 full ink) of `width`
// x `height` dots, rows `stride` bytes apart; "" when zlib cannot have the memory it needs.
std::string inkToGreyPng(const unsigned char* ink, int width, int height, int stride);

struct PngPages;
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
