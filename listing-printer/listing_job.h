// The bytes of one print job after the printer's presence probe: the author line, the listing, the
// trailer and the end of the job. qaxprint sends them to the printer; hp48topcl and the CUPS filter
// hp48topdf write them to a file or keep them in memory.
#pragma once

#include <functional>
#include <string>

#include "listing-printer/byte_sink.h"
#include "listing-printer/listing_input.h"
#include "listing-printer/translate.h"

namespace listing {

struct JobSettings {
  bool authorMode = false;  // "+a": the author line and the trailer
  bool keepHead = false;    // "+k": the listing's head is printed too
  int startColumn = 0;      // the printer's column when the job's bytes begin (1 after qaxprint's
                            // probe blank); the author line ends its line
};

// Told how the translation went, once the listing is out and before the trailer.
using ListingDone = std::function<void(const TranslationReport&)>;

// The author line (authorMode), the translation of the listing that `open` gives (read as its
// form says, examineListing), the trailer (authorMode) and the end of the job, into `out`, in that
// order. A file or sink failure ends the program with the fatal I/O error report.
TranslationReport writeListingJob(ByteSink& out, const OpenListing& open,
                                  const JobSettings& settings, const ListingDone& listingDone = {});

// The same for a listing already open.
TranslationReport writeListingJob(ByteSink& out, const Listing& listing,
                                  const JobSettings& settings, const ListingDone& listingDone = {});

// ESC ( 1 0 U and a form feed, as two writes: the printer rests in PC-8 and the page is ejected.
void writeEndOfJob(ByteSink& out);

}  // namespace listing
