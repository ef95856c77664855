// The bytes of one print job after the printer's presence probe: the author line, the listing, the
// trailer and the end of the job. qaxprint sends them to the printer; hp48topcl and the CUPS filter
// hp48topdf write them to a file or keep them in memory.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "listing/byte_sink.h"
#include "listing/listing_input.h"
#include "listing/translate.h"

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

// What a job says of its listing, worded once for the three programs. Each shows the words in its
// own way (a screen row, a line on standard error, CUPS's "ERROR:", "INFO:" and "WARNING:"), with
// its own words for what was done with the text ("printed", "written").
inline constexpr std::string_view kBinaryObject = "a binary calculator object, not a listing";
inline constexpr std::string_view kBinaryObjectHint =
    "send it from the calculator in ASCII mode, translation mode 3";

// "no head marker /V found: the whole file " and `done` ("was printed").
std::string missingHeadNote(std::string_view done);
// How many characters of a UTF-8 listing the calculator lacks, and that they went out `done` as
// "?": "2 characters not in the calculator's set printed as ?".
std::string unprintableNote(size_t count, std::string_view done);
// How many bytes of a UTF-8 listing are not UTF-8, and that they went out `done` as the
// calculator's characters: "1 byte not UTF-8 written as the calculator's characters".
std::string strayBytesNote(size_t count, std::string_view done);

// ESC ( 1 0 U and a form feed, as two writes: the printer rests in PC-8 and the page is ejected.
void writeEndOfJob(ByteSink& out);

}  // namespace listing
