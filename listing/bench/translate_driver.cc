// Benchmark driver: prints one listing with the translation alone, LPT1 as the environment says.
// Usage: translate_driver NAME [+k]   (NAME without ".APP")
#include <cstdio>
#include <string>
#include <string_view>

#include "destinations/destination.h"
#include "listing/listing_file.h"
#include "listing/listing_input.h"
#include "listing/translate.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: translate_driver NAME [+k]\n", stderr);
    return 2;
  }
  const bool keepHead = argc > 2 && std::string_view(argv[2]) == "+k";
  destinations::Destination& lpt1 = destinations::openPrinter();
  // As qaxprint does: the listing is looked at whole, then translated.
  listing::Listing listing = listing::openListingFile(listing::resolveListingPath(argv[1]));
  listing.form = listing::examineListing(listing.file);
  listing::Translator().translate(lpt1, {listing.file, listing.form}, keepHead);
  listing::closeListing(listing);
  return 0;
}
