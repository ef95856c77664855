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
#include "tests/support/memory_source.h"

namespace {

void translateAndCheck(listing::ByteSource& file, bool keepHead, listing::ListingForm form) {
  listing::Translator translator;
  support::MemorySink sink;
  translator.translate(sink, {file, form}, keepHead);
  const std::string& wire = sink.bytes();
  const size_t last = wire.rfind("\x1b(");
  if (last == std::string::npos || wire.compare(last, 5, "\x1b(10U") != 0) std::abort();
  if (!translator.symbolSets().pc8Active()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string listingBytes(reinterpret_cast<const char*>(data), size);
  for (char& c : listingBytes)
    if (c == '\x1b') c = '\x1c';
  support::MemorySource file(listingBytes);
  // Every form, whatever the bytes: a file may change between its examination and its job, so
  // UTF-8 decoding must hold on bytes that are not UTF-8.
  using listing::TextForm;
  const listing::ListingForm forms[] = {
      listing::examineListing(file), {TextForm::Calculator},       {TextForm::Utf8},
      {TextForm::Calculator, true},  {TextForm::Utf8, true},
  };
  for (const listing::ListingForm& form : forms) {
    translateAndCheck(file, false, form);
    translateAndCheck(file, true, form);
  }
  return 0;
}
