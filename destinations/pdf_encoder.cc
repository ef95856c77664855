// The pages as one PDF, each page written as soon as it ends.
#include "destinations/page_encoder.h"

namespace destinations {
namespace {

class PdfEncoder : public PageEncoder {
 public:
  PdfEncoder(const PageOptions& options, DocumentChannel& channel)
      : PageEncoder(options, channel) {}
  const char* documentFormat() const override { return kPdfFormat; }

  void start() override {
    pages::PageGeometry geometry = startLayout();
    pages::openCairoStream(cairo_, options_.title, geometry,
                                [this](std::span<const unsigned char> piece) {
                                  channel_.writePiece(piece.data(), piece.size(),
                                                      os::codeLocation());
                                });
  }

 private:
  void sendPage(const pages::Page& page) override {
    pages::renderPage(cairo_, page);
    channel_.flush(os::codeLocation());
  }

  void finishDocument() override { pages::closeCairoOutput(cairo_); }
};

}  // namespace

std::unique_ptr<DocumentEncoder> makePdfEncoder(const PageOptions& options,
                                                DocumentChannel& channel) {
  return std::make_unique<PdfEncoder>(options, channel);
}

}  // namespace destinations
