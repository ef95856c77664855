// The pages as PWG raster, for a printer that takes neither PCL nor PDF, each page written as soon
// as it ends.
#include <cups/raster.h>

#include <string>
#include <vector>

#include "destinations/page_encoder.h"
#include "os/doserror.h"
#include "pages/cairo_render.h"
#include "pages/png_pages.h"

namespace destinations {
namespace {

class RasterEncoder : public PageEncoder {
 public:
  RasterEncoder(const PageOptions& options, DocumentChannel& channel)
      : PageEncoder(options, channel) {}
  const char* documentFormat() const override { return kRasterFormat; }

  void start() override {
    const std::string mediaName(pages::pwgMediaName(options_.paper));
    if (!cupsRasterInitPWGHeader(&header_, pwgMediaForPWG(mediaName.c_str()), options_.rasterType,
                                 options_.dotsPerInch, options_.dotsPerInch, "one-sided",
                                 nullptr))
      os::fatalIoError(os::kGeneralFailure,
                       "cannot make a raster page header: " + std::string(cupsLastErrorString()),
                       0, os::codeLocation());
    startPages(pages::openPageImages(geometry(), static_cast<int>(header_.cupsWidth),
                                     static_cast<int>(header_.cupsHeight), options_.dotsPerInch,
                                     [this](const pages::PageInk& ink) { writePage(ink); }));
    row_.resize(header_.cupsBytesPerLine);
    raster_ = cupsRasterOpenIO(writeRaster, &channel_, CUPS_RASTER_WRITE_PWG);
    if (!raster_)
      os::fatalIoError(os::kGeneralFailure, "cannot start the raster document", 0,
                       os::codeLocation());
  }

 private:
  static ssize_t writeRaster(void* channel, unsigned char* data, size_t length) {
    static_cast<DocumentChannel*>(channel)->writePiece(data, length, os::codeLocation());
    return static_cast<ssize_t>(length);
  }

  // One page's ink as a raster page.
  void writePage(const pages::PageInk& ink) {
    if (!cupsRasterWriteHeader2(raster_, &header_))
      channel_.fail("cannot write a raster page", os::codeLocation());
    bool oneChannel = header_.cupsColorSpace == CUPS_CSPACE_SW;
    size_t width = header_.cupsWidth;
    unsigned char* out = row_.data();
    for (unsigned y = 0; y < header_.cupsHeight; ++y) {
      // The page image is one byte of ink a dot; a raster page holds grey, 255 for white, and an
      // RGB page the same grey three times a dot, spread from the line's end so that none is lost.
      pages::inkToGrey(ink.dots + y * static_cast<size_t>(ink.stride), out, width);
      if (!oneChannel)
        for (size_t x = width; x-- > 0;) out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = out[x];
      if (cupsRasterWritePixels(raster_, out, header_.cupsBytesPerLine) == 0)
        channel_.fail("cannot write a raster page", os::codeLocation());
    }
  }

  void finishDocument() override {
    if (raster_) cupsRasterClose(raster_);
    raster_ = nullptr;
  }

  cups_raster_t* raster_ = nullptr;  // the PWG raster stream
  cups_page_header2_t header_{};     // every raster page's header
  std::vector<unsigned char> row_;   // one raster line
};

}  // namespace

std::unique_ptr<DocumentEncoder> makeRasterEncoder(const PageOptions& options,
                                                   DocumentChannel& channel) {
  return std::make_unique<RasterEncoder>(options, channel);
}

}  // namespace destinations
