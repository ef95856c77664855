// A listing handed to a program as a file of any name or on standard input, copied into a
// temporary folder of its own, so that the job reads a file that stays as it is (standard input
// can be read once only, and CUPS's spool file of a cancelled job goes away). The job runs in a
// child process, so that the folder goes away however the job ends, and that every failure of the
// job is the child's exit code.
#pragma once

#include <functional>
#include <string>

namespace listing {

struct ListingCopy {
  std::string folder;  // the temporary folder, in $TMPDIR (else /tmp)
  std::string path;    // the copy: folder + "/LISTING.APP"
};

// Makes the temporary folder; then, in a child process, copies the file `input` ("" or "-":
// standard input) into it and runs `job` on the copy, which must end the program (a failed copy
// ends it with the fatal I/O error report). Removes the folder once the child has ended, however
// it ended; SIGINT, SIGTERM and SIGHUP that reach this process are passed on to the child. The
// child's exit code, or 128 plus the number of the signal that ended it.
int runOnListingCopy(const std::string& input, const std::function<void(const ListingCopy&)>& job);

}  // namespace listing
