// A listing handed to a program as a file of any name or on standard input, read where it is. A
// file is opened once and read through that descriptor, so that the job reads the file it looked
// at even after its name has gone (CUPS removes a cancelled job's spool file). Standard input that
// is no file (a pipe, a terminal) can be read once only: it is kept in a temporary file that has
// no name, which no way out of the program, SIGKILL included, leaves behind.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>

namespace listing {

// The largest listing read, far beyond any the calculator makes: a larger file, or a pipe that
// goes on past it (/dev/zero through cat), is refused before a page is made.
constexpr uint64_t kListingLimit = uint64_t{256} << 20;

struct ListingInput {
  std::string path;  // what the job opens: the held descriptor's /proc/self/fd/N
  std::string name;  // the input in messages: the file's name, or "standard input"
  dev_t device = 0;  // the file read: its device and inode
  ino_t inode = 0;
};

// Opens `input` ("" or "-": standard input) for the rest of the run. A directory, a device other
// than a terminal, or an input past kListingLimit is refused; that and every failed operation end
// the program with the fatal I/O error report.
ListingInput openListingInput(const std::string& input);

// Ends the program with the fatal I/O error report when the output `file` (its status) is the
// listing itself: written over, it would be lost before it is read; appended to, it would never end.
void refuseListingAsOutput(const ListingInput& listing, const struct stat& file,
                           const std::string& outputName);

}  // namespace listing
