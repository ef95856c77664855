// A listing opened as an object: its descriptor, its status and its form, made here from a path or
// from standard input. Examining and translating read the same descriptor, so that a job reads the
// file it looked at even after its name has gone (CUPS removes a cancelled job's spool file).
// Standard input that is no file (a pipe, a terminal) can be read once only: it is kept in a
// temporary file that has no name, which no way out of the program, SIGKILL included, leaves
// behind.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <string>

#include "listing/byte_source.h"
#include "listing/file_source.h"
#include "listing/listing_text.h"

namespace listing {

// The largest listing read, far beyond any the calculator makes: a larger file, or a pipe that
// goes on past it (/dev/zero through cat), is refused before a page is made.
constexpr uint64_t kListingLimit = uint64_t{256} << 20;

struct Listing {
  FileSource file;         // the open file and its name in read error reports; every pass reads
                           // it from its first byte
  struct stat status {};   // the file read, as the descriptor found it when it was opened
  std::string name;        // the listing in messages: the file's name, or "standard input"
  ListingForm form;        // how its bytes are read, once examineListing has looked at it
};

// Opens the listing file `path` for reading if it is a regular file; false, with nothing left
// open, when it cannot be opened (errno says why) or is something else (errno is 0). A FIFO
// without a writer, /dev/zero or a directory would block, never end or fail in the middle of a
// job: they are no listing. O_NONBLOCK keeps a FIFO's open from waiting.
bool openRegularListing(const std::string& path, Listing& listing);

// Opens the listing file `path` as openRegularListing does; a failure, or a file that is not a
// regular one, ends the program with the fatal I/O error report.
Listing openListingFile(const std::string& path);

// Opens `input` ("" or "-": standard input) for the rest of the run, as openListingPath opens a
// file. A directory, a device other than a terminal, or an input past kListingLimit is refused;
// that and every failed operation end the program with the fatal I/O error report.
Listing openListingInput(const std::string& input, const std::function<void()>& waiting = {});

// The input "" or "-", which is standard input.
bool namesStandardInput(const std::string& input);

// Opens the file `path` for takeListing; a failure ends the program with the fatal I/O error
// report. A FIFO that no program writes to yet is waited for until one opens it, as a shell's "<"
// waits; `waiting` is called (to say so) once the program has to wait.
int openListingPath(const std::string& path, const std::function<void()>& waiting = {});

// The listing on the open descriptor `fd`, `name` in messages ("standard input"), checked and kept
// as openListingInput does; the temporary file it may be kept in is the Listing's descriptor.
Listing takeListing(int fd, const std::string& name);

// The form of the listing whose bytes `source` gives: reads them all. A failed read ends the
// program with the fatal I/O error report.
ListingForm examineListing(ByteSource& source);

// Closes the listing's file; a failure ends the program with the fatal I/O error report.
void closeListing(Listing& listing);

// Ends the program with the fatal I/O error report when the listing's file is no longer as it was
// opened (its size, its time of change): after a pass that stopped before the file's end (at a
// Ctrl-Z), a change since would go unseen.
void checkListingUnchanged(const Listing& listing);

// Ends the program with the fatal I/O error report when the output `file` (its status) is the
// listing itself: written over, it would be lost before it is read; appended to, it would never end.
void refuseListingAsOutput(const Listing& listing, const struct stat& file,
                           const std::string& outputName);

}  // namespace listing
