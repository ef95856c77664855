// The files pclpreview writes (the PDF, each PNG page) are made under a temporary name in the
// folder of the file they stand for (".NAME.pdf.XXXXXX" for NAME.pdf) and renamed to it once they
// are whole: a run that fails, or that a signal ends, leaves no part-written or empty file behind,
// and an earlier file of the name stays as it was until the new one is complete. Only SIGKILL,
// which no program can catch, leaves the temporary file, whose name says what it was to become.
#pragma once

#include <string>

#include "os/fatal.h"

namespace pages {

// Opens the output file `path` for writing: a plain file under a temporary name beside the file
// it names (a symbolic link is followed), which keeps that file's permissions and, where the user
// may give it, its owner; a device or a FIFO as it is. In a folder that takes no new file, an
// earlier file that may be written is written in place, as a shell's ">" would. Until closeOutputFile, every way out of the program removes the temporary file. Ends
// the program with the fatal I/O error report when the file cannot be made.
int createOutputFile(const std::string& path, os::CodeLocation where = os::codeLocation());

// Closes the file, checked, and renames it to `path` (a file written in place is cut to its new
// length).
void closeOutputFile(int fd, const std::string& path, os::CodeLocation where = os::codeLocation());

}  // namespace pages
