// Any byte stream lays out without a crash, and the same in one piece as byte by byte.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>

#include "pages/preview.h"
#include "pages/text_view.h"

namespace {

std::string piecewiseView(std::span<const uint8_t> bytes) {
  pages::PclParser parser;
  auto page = std::make_unique<pages::Layout>();  // too big for the stack
  pages::Layout& layout = *page;
  pages::startLayout(layout, pages::geometryFor(pages::Paper::Letter));
  std::string out;
  auto sink = [&out](const pages::Page& page) {
    if (page.number > 1) out += pages::kPageSeparator;
    out += pages::pageText(page);
  };
  for (size_t i = 0; i < bytes.size(); ++i) {
    std::span<const uint8_t> one = bytes.subspan(i, 1);
    pages::PclEvent event;
    while (pages::nextPclEvent(parser, one, event))
      pages::applyEvent(layout, event, sink);
  }
  pages::finishLayout(layout, sink);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> bytes(data, size);
  if (pages::textView(bytes, pages::Paper::Letter) != piecewiseView(bytes)) std::abort();
  return 0;
}
