// The layout that the PDF and raster encoders feed the PCL stream into.
#include "destinations/page_encoder.h"

namespace destinations {

void PageEncoder::startPages(std::unique_ptr<pages::PageOutput> output) {
  output_ = std::move(output);
  layout_ = std::make_unique<pages::LayoutSink>(geometry(), [this](const pages::Page& page) {
    output_->page(page);
    channel_.flush(os::codeLocation());
  });
}

void PageEncoder::feedPcl(std::string_view bytes, os::CodeLocation where) {
  layout_->write(bytes, where);
}

void PageEncoder::end() {
  layout_->finish();
  output_->finish();
  finishDocument();
}

}  // namespace destinations
