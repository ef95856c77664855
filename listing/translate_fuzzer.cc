// Any listing, with and without its head kept and read in every form: the translation ends, and
// the last symbol-set selection on the wire is PC-8. Escape bytes of the listing itself would pass
// through as plain characters and look like selections, so the input's ESC bytes are turned into
// another byte.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "listing/listing_input.h"
#include "listing/listing_text.h"
#include "listing/translate.h"
#include "tests/support/memory_sink.h"

namespace {

void translateAndCheck(listing::Listing& listing, bool keepHead, listing::ListingForm form) {
  listing.form = form;
  listing::Translator translator;
  translator.translate(listing::capture::sink(), listing, keepHead);
  const std::string wire = listing::capture::takeWrittenBytes();
  const size_t last = wire.rfind("\x1b(");
  if (last == std::string::npos || wire.compare(last, 5, "\x1b(10U") != 0) std::abort();
  if (!translator.symbolSets().pc8Active()) std::abort();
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
  listing::Listing listing = listing::openListingFile(path);
  const listing::ListingForm forms[] = {
      listing::examineListing(listing), {TextForm::Calculator},       {TextForm::Utf8},
      {TextForm::Calculator, true},     {TextForm::Utf8, true},
  };
  for (const listing::ListingForm& form : forms) {
    translateAndCheck(listing, false, form);
    translateAndCheck(listing, true, form);
  }
  listing::closeListing(listing);
  return 0;
}
