// The pages as one PDF, each page written as soon as it ends.
#include <span>

#include "destinations/page_encoder.h"
#include "pages/pdf_writer.h"

namespace destinations {
namespace {

class PdfEncoder : public PageEncoder {
 public:
  PdfEncoder(const PageOptions& options, DocumentChannel& channel)
      : PageEncoder(options, channel) {}
  const char* documentFormat() const override { return kPdfFormat; }

  void start() override {
    startPages(std::make_unique<pages::PdfWriter>(
        geometry(), pages::PdfOptions{.path = options_.title,
                                      .stream = [this](std::span<const unsigned char> piece) {
                                        channel_.writePiece(piece.data(), piece.size(),
                                                            os::codeLocation());
                                      }}));
  }
};

}  // namespace

std::unique_ptr<DocumentEncoder> makePdfEncoder(const PageOptions& options,
                                                DocumentChannel& channel) {
  return std::make_unique<PdfEncoder>(options, channel);
}

}  // namespace destinations
