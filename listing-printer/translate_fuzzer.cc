// Any listing, with and without its head kept and read in every form: the translation ends, and
// the last symbol-set selection on the wire is PC-8. Escape bytes of the listing itself would pass
// through as plain characters and look like selections, so the input's ESC bytes are turned into
// another byte.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "listing-printer/glyph_tables.h"
#include "listing-printer/listing_text.h"
#include "listing-printer/translate.h"
#include "tests/support/memory_sink.h"

namespace {

void translateAndCheck(const std::string& path, bool keepHead, listing::ListingForm form) {
  listing::resetTranslationState();
  listing::resetGlyphState();
  listing::translateListing(listing::capture::sink(), path, keepHead, form);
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
  const std::string path = listing::capture::tempPath("FUZZ.APP");
  listing::capture::writeWholeFile(path, listingBytes);
  // Every form, whatever the bytes: a file may change between its examination and its job, so
  // UTF-8 decoding must hold on bytes that are not UTF-8.
  using listing::TextForm;
  const listing::ListingForm forms[] = {
      listing::examineListing(path), {TextForm::Calculator},       {TextForm::Utf8},
      {TextForm::Calculator, true},  {TextForm::Utf8, true},
  };
  for (const listing::ListingForm& form : forms) {
    translateAndCheck(path, false, form);
    translateAndCheck(path, true, form);
  }
  return 0;
}
