// The bytes of one print job after the printer's presence probe: the author line, the listing, the
// trailer and the end of the job. qaxprint sends them to the printer; hp48topcl and the CUPS filter
// hp48topdf write them to a file or keep them in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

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

// The same for a listing already open; one whose file has changed since it was opened ends the
// program with the fatal I/O error report before the trailer (checkListingUnchanged).
TranslationReport writeListingJob(ByteSink& out, Listing& listing,
                                  const JobSettings& settings, const ListingDone& listingDone = {});

// What a job says of its listing, worded once for the three programs. Each shows the words in its
// own way (a screen row, a line on standard error, CUPS's "ERROR:", "INFO:" and "WARNING:").
inline constexpr std::string_view kBinaryObject = "a binary calculator object, not a listing";
inline constexpr std::string_view kBinaryObjectHint =
    "send it from the calculator in ASCII mode, translation mode 3";
// A listing of nothing but blanks and line ends (examineListing's blank), which would only use a
// blank sheet: none of the programs makes a job of it.
inline constexpr std::string_view kNothingToPrint = "is empty: nothing to print";

// How much a note matters: a warning is what the user would not expect on the paper (the head
// printed too), the rest says how the text came out.
enum class NoteLevel : uint8_t { Info, Warning };

struct JobNote {
  NoteLevel level;
  std::string words;  // a sentence without its capital and its full stop
};

// What the job did with the text: qaxprint and the filter print it, hp48topcl writes it.
enum class JobOutput : uint8_t { Printed, Written };

// The notes of a job, in the order the programs show them: the missing head marker ("no head
// marker /V found: the whole file was printed"), the characters the calculator lacks ("2
// characters not in the calculator's set printed as ?") and the bytes of a UTF-8 listing that are
// not UTF-8 ("1 byte not UTF-8 printed as the calculator's characters"); none for a job with
// nothing to say.
std::vector<JobNote> jobNotes(const TranslationReport& report, JobOutput output);

// ESC ( 1 0 U and a form feed, as two writes: the printer rests in PC-8 and the page is ejected.
void writeEndOfJob(ByteSink& out);

}  // namespace listing
