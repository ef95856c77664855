// The listing translation: the application file, its head dropped unless it is kept, with every
// backslash escape turned into printer bytes; between two characters the printer is in PC-8.
#pragma once

#include <string_view>

#include "listing-printer/byte_sink.h"

namespace listing {

// How the head scan went: not looked for (keepHead), found and printed, or the file ended
// without a head marker (then nothing of the listing was printed).
enum class HeadResult { Kept, Found, Missing };

// Sets the translation state to its start values.
void resetTranslationState();

// Into `out`: selects PC-8, opens listingName + ".APP" (found as resolveListingPath finds it), drops the head
// unless keepHead, prints the rest decoded and closes the file. On return the printer is in PC-8.
// A file or printer failure ends the program with the fatal I/O error report.
HeadResult translateListing(ByteSink& out, std::string_view listingName, bool keepHead);

}  // namespace listing
