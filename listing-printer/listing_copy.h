// A listing handed to a program as a file of any name or on standard input, copied into a
// temporary folder of its own as LISTING.APP, where the translation finds it by its DOS name. The
// job runs in a child process, so that the folder goes away however the job ends, and that every
// failure of the job is the child's exit code.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace listing {

struct ListingCopy {
  std::string folder;       // the temporary folder, in $TMPDIR (else /tmp)
  std::string listingName;  // folder + "/LISTING": the name that translateListing takes
  std::string start;        // the listing's first bytes, at most kStartSize of them
};
constexpr size_t kStartSize = 16;

// True for the start of an HP48 ("HPHP48-") or HP49 ("HPHP49-") binary object, which is no
// listing: the calculator's memory image of an object, sent in Kermit's binary mode.
bool isBinaryObject(std::string_view start);

// Makes the temporary folder; then, in a child process, copies the file `input` ("" or "-":
// standard input) into it and runs `job` on the copy, which must end the program (a failed copy
// ends it with the fatal I/O error report). Removes the folder once the child has ended, however
// it ended; SIGINT, SIGTERM and SIGHUP that reach this process are passed on to the child. The
// child's exit code, or 128 plus the number of the signal that ended it.
int runOnListingCopy(const std::string& input, const std::function<void(const ListingCopy&)>& job);

}  // namespace listing
