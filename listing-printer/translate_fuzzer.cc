// Any listing, with and without its head kept: the translation ends, and the last symbol-set
// selection on the wire is PC-8. Escape bytes of the listing itself would pass through as plain
// characters and look like selections, so the input's ESC bytes are turned into another byte.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "listing-printer/glyph_tables.h"
#include "listing-printer/translate.h"
#include "tests/support/memory_sink.h"

namespace {

void translateAndCheck(const std::string& name, bool keepHead) {
  listing::resetTranslationState();
  listing::resetGlyphState();
  listing::translateListing(listing::capture::sink(), name, keepHead);
  const std::string wire = listing::capture::takeWrittenBytes();
  const size_t last = wire.rfind("\x1b(");
  if (last == std::string::npos || wire.compare(last, 5, "\x1b(10U") != 0) std::abort();
  if (!listing::pc8Active()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  listing::capture::openCapture();
  std::string listingBytes(reinterpret_cast<const char*>(data), size);
  for (char& c : listingBytes)
    if (c == '\x1b') c = '\x1c';
  const std::string name = listing::capture::tempPath("FUZZ");
  listing::capture::writeWholeFile(name + ".APP", listingBytes);
  translateAndCheck(name, false);
  translateAndCheck(name, true);
  return 0;
}
