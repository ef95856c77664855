// qaxprint's print job, once the name has found its listing: the listing looked at whole, the
// printer's probe with its operator prompt, the "Printing the file" line, the job's bytes and its
// end, in the screen's window of rows 10 to 23, on the printer the caller hands it.
#pragma once

#include <string>

#include "destinations/destination.h"
#include "listing/listing_input.h"

namespace listing_printer {

// The listing a job prints, and how.
struct PrintJob {
  std::string listingName;  // the listing as the user named it, without ".APP", for the screen
  std::string listingPath;  // the file the name was found as; the job opens it again by this path
  listing::Listing found;   // that file, open since the name was found; the job closes it
  bool authorMode = false;  // "+a": the author line and the trailer are printed
  bool keepHead = false;    // "+k": the listing's head is printed too
};

// Prints the job on `printer` and ends the program: with exit code 0 once the printer has the job
// (or for a listing with nothing to print, which never reaches it), 1 when the operator leaves the
// prompt with ESC. A binary object, or a listing that is the printer's own file, ends it with the
// fatal I/O error report before the printer gets a byte.
[[noreturn]] void printJob(destinations::Destination& printer, PrintJob job);

}  // namespace listing_printer
