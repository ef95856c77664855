// A listing handed to a program as a file of any name or on standard input, copied into a
// temporary folder of its own as LISTING.APP, where the translation finds it by its DOS name. The
// job runs in a child process, so that the folder goes away however the job ends.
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

// Copies the file `input` ("" or "-": standard input) into a new temporary folder. A failure ends
// the program with the fatal I/O error report, the folder removed.
ListingCopy copyListing(const std::string& input);

// True for the start of an HP48 ("HPHP48-") or HP49 ("HPHP49-") binary object, which is no
// listing: the calculator's memory image of an object, sent in Kermit's binary mode.
bool isBinaryObject(std::string_view start);

// Runs `job` in a child process, which must end the program; removes the folder once the child
// has ended. SIGINT, SIGTERM and SIGHUP that reach this process are passed on to the child. The
// child's exit code, or 128 plus the number of the signal that ended it.
int runOnCopy(const ListingCopy& copy, const std::function<void()>& job);

}  // namespace listing
