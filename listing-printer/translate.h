// The listing translation: the application file, its head dropped unless it is kept, with every
// backslash escape and every calculator character turned into printer bytes; between two
// characters the printer is in PC-8.
#pragma once

#include <cstddef>
#include <string>

#include "listing-printer/byte_sink.h"
#include "listing-printer/listing_text.h"

namespace listing {

// How the head scan went: not looked for (keepHead), found and printed, or the file ended
// without a head marker (then the whole listing was printed, as with the head kept).
enum class HeadResult { Kept, Found, Missing };

struct TranslationReport {
  HeadResult head = HeadResult::Kept;
  size_t unprintable = 0;  // characters of a UTF-8 listing the calculator lacks, printed as "?"
  size_t strayBytes = 0;   // bytes of a UTF-8 listing that are not UTF-8, printed as the
                           // calculator's characters of their codes
};

// Sets the translation state to its start values.
void resetTranslationState();

// Into `out`: selects PC-8, opens the listing file, drops the head unless keepHead, prints the
// rest decoded as `form` reads its bytes (examineListing) and closes the file. `startColumn` is
// the printer's column when the listing begins; a line longer than the page goes on in the next
// printed line. On return the printer is in PC-8. A file failure ends the program with the fatal
// I/O error report.
TranslationReport translateListing(ByteSink& out, const std::string& path, bool keepHead,
                                   ListingForm form = {}, int startColumn = 0);

}  // namespace listing
