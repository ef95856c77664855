// Benchmark driver: prints one listing with the translation alone, LPT1 as the environment says.
// Usage: translate_driver NAME [+k]   (NAME without ".APP")
#include <cstdio>
#include <string>
#include <string_view>

#include "listing-printer/destinations/destination.h"
#include "listing-printer/glyph_tables.h"
#include "listing-printer/listing_file.h"
#include "listing-printer/listing_text.h"
#include "listing-printer/translate.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: translate_driver NAME [+k]\n", stderr);
    return 2;
  }
  const bool keepHead = argc > 2 && std::string_view(argv[2]) == "+k";
  printer::Destination& lpt1 = printer::openPrinter();
  listing::resetGlyphState();
  listing::resetTranslationState();
  // As qaxprint does: the listing is looked at whole, then translated.
  const std::string path = listing::resolveListingPath(argv[1]);
  const listing::ListingForm form = listing::examineListing(path);
  listing::translateListing(lpt1, path, keepHead, form);
  return 0;
}
