// hp48topcl's output file: one that the run creates goes again when the run fails, so that a failed
// run leaves no empty or part-written stream behind that would pass for a job.
#pragma once

#include <string>

#include "os/fatal.h"

namespace listing {

// Opens `path` for the stream. A file that exists (a device included) is emptied and written
// over, as a shell's ">" does; one that does not is created and, until keepStreamFile, removed by
// every way out of the program that runs the cleanup hook (a full disk, a listing that changed
// while it was read). A failure ends the program with the fatal I/O error report.
int createStreamFile(const std::string& path, os::CodeLocation where = os::codeLocation());

// Closes the file, checked; a file that createStreamFile made stays from now on.
void keepStreamFile(int fd, const std::string& path, os::CodeLocation where = os::codeLocation());

}  // namespace listing
