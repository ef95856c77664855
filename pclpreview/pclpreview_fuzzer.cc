// Any byte stream lays out without a crash, and the same in one piece as byte by byte.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>

#include "pclpreview/preview.h"
#include "pclpreview/text_view.h"

namespace {

std::string piecewiseView(std::span<const uint8_t> bytes) {
  pclpreview::PclParser parser;
  auto page = std::make_unique<pclpreview::Layout>();  // too big for the stack
  pclpreview::Layout& layout = *page;
  pclpreview::startLayout(layout, pclpreview::geometryFor(pclpreview::Paper::Letter));
  std::string out;
  auto sink = [&out](const pclpreview::Page& page) {
    if (page.number > 1) out += pclpreview::kPageSeparator;
    out += pclpreview::pageText(page);
  };
  for (size_t i = 0; i < bytes.size(); ++i) {
    std::span<const uint8_t> one = bytes.subspan(i, 1);
    pclpreview::PclEvent event;
    while (pclpreview::nextPclEvent(parser, one, event))
      pclpreview::applyEvent(layout, event, sink);
  }
  pclpreview::finishLayout(layout, sink);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> bytes(data, size);
  if (pclpreview::textView(bytes, pclpreview::Paper::Letter) != piecewiseView(bytes)) std::abort();
  return 0;
}
