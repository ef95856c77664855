// Any UTF-8 listing behind a header of T(3): its transfer form is ASCII, goes as it is when sent
// again, and prints as the listing itself. The listing's own ESC bytes would pass through as plain
// characters and look like symbol-set selections, so they are turned into another byte.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "listing/listing_input.h"
#include "listing/listing_text.h"
#include "listing/transfer_form.h"
#include "listing/translate.h"
#include "tests/support/memory_sink.h"
#include "tests/support/memory_source.h"

namespace {

// The printer bytes of the listing, its head kept, as qaxprint's job has them.
std::string printed(const std::string& bytes) {
  support::MemorySource file(bytes);
  const listing::ListingForm form = listing::examineListing(file);
  listing::Translator translator;
  support::MemorySink sink;
  translator.translate(sink, {file, form}, true);
  return sink.take();
}

// What the page shows of printer bytes: each byte beyond ASCII with the symbol set it prints in.
// Where a selection stands between ASCII bytes, which every set prints alike, shows nothing.
std::string onPage(const std::string& wire) {
  std::string shown;
  std::string set;  // the last selection, ESC ( and its set
  for (size_t i = 0; i < wire.size(); ++i) {
    if (wire.compare(i, 2, "\x1b(") == 0) {
      const size_t end = wire.find('U', i);
      if (end == std::string::npos) std::abort();
      set = wire.substr(i, end - i);
      i = end;
      continue;
    }
    if (static_cast<unsigned char>(wire[i]) >= 0x80) shown += set;
    shown += wire[i];
  }
  return shown;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string listingBytes =
      "%%HP: T(3);\n" + std::string(reinterpret_cast<const char*>(data), size);
  for (char& c : listingBytes)
    if (c == '\x1b') c = '\x1c';
  // A backslash right before a character beyond ASCII (x̄ among them, an x and a mark) is left to
  // the unit tests: the translation prints the characters such a backslash takes along in the
  // symbol set that the first of them selected, where the transfer form, an escape for each,
  // returns to PC-8 after each.
  // Lines that reach the margin are left out too: the translation carries a character, or what a
  // backslash takes along, to a continuation line as a whole.
  size_t column = 0;
  for (char c : listingBytes) {
    column = c == '\r' || c == '\n' ? 0 : column + (c == '\t' ? 8 : 1);
    if (column > 60) return 0;
  }
  auto beyondAscii = [&](size_t i) {
    return i < listingBytes.size() && static_cast<unsigned char>(listingBytes[i]) >= 0x80;
  };
  for (size_t i = 0; i < listingBytes.size(); ++i)
    if (listingBytes[i] == '\\' &&
        (beyondAscii(i + 1) || (i + 1 < listingBytes.size() && listingBytes[i + 1] == 'x' &&
                                beyondAscii(i + 2))))
      return 0;
  support::MemorySource file(listingBytes);
  const listing::ListingForm form = listing::examineListing(file);
  if (!listing::needsTransferForm(form)) return 0;
  support::MemorySink sink;
  listing::writeTransferForm(file, form, sink);
  const std::string transfer = sink.take();
  for (char c : transfer)
    if (static_cast<unsigned char>(c) >= 0x80) std::abort();
  support::MemorySource again(transfer);
  if (listing::needsTransferForm(listing::examineListing(again))) std::abort();
  if (onPage(printed(transfer)) != onPage(printed(listingBytes))) std::abort();
  return 0;
}
