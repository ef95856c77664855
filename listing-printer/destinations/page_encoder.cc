// The layout run that the PDF and raster encoders feed the PCL stream into.
#include "listing-printer/destinations/page_encoder.h"

namespace destinations {

pclpreview::PageGeometry PageEncoder::startLayout() {
  pclpreview::PageGeometry geometry = pclpreview::geometryFor(options_.paper);
  layout_ = pclpreview::startLayoutRun(geometry);
  return geometry;
}

void PageEncoder::feedPcl(std::string_view bytes, os::CodeLocation) {
  pclpreview::feedLayoutRun(*layout_,
                            {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()},
                            [this](const pclpreview::Page& page) { sendPage(page); });
}

void PageEncoder::end() {
  pclpreview::finishLayoutRun(*layout_, [this](const pclpreview::Page& page) { sendPage(page); });
  finishDocument();
}

}  // namespace destinations
