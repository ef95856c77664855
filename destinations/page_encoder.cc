// The layout run that the PDF and raster encoders feed the PCL stream into.
#include "destinations/page_encoder.h"

namespace destinations {

pages::PageGeometry PageEncoder::startLayout() {
  pages::PageGeometry geometry = pages::geometryFor(options_.paper);
  layout_ = pages::startLayoutRun(geometry);
  return geometry;
}

void PageEncoder::feedPcl(std::string_view bytes, os::CodeLocation) {
  pages::feedLayoutRun(*layout_,
                            {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()},
                            [this](const pages::Page& page) { sendPage(page); });
}

void PageEncoder::end() {
  pages::finishLayoutRun(*layout_, [this](const pages::Page& page) { sendPage(page); });
  finishDocument();
}

}  // namespace destinations
