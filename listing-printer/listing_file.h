// The application file: finding it by its DOS name, and reading it byte by byte.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace listing {

// The file for the listing name: the name followed by ".APP". DOS names ignore letter case, so
// every component of the path is found in its directory as DOS found it: the exact name first,
// else one that differs only in letter case (the first in byte order when several do). When a
// component has no match at all, the exact name followed by ".APP" comes back.
std::string resolveListingPath(std::string_view listingName);

// listingReader: one application file open at a time, read through a buffer. Every operation is
// checked and ends the program with the fatal I/O error report when it fails.
namespace listingReader {

// Run by open on the file it has opened, before a byte is read, with the open file's status: it
// may end the program to refuse the file. The file read is the one checked, whatever the name
// came to stand for since an earlier look.
using OpenCheck = void (*)(const std::string& path, const struct stat& file);
void setOpenCheck(OpenCheck check);

// Opens the file read-only, at its first byte.
void open(const std::string& path);

// The next byte, moving past it. A byte 26 inside the file is returned like any other; when no
// byte is left it returns 26 and stays at the end, with no error.
uint8_t readChar();

// True when no byte is left or the next byte is 26; moves nothing.
bool atEnd();

// True when no byte is left at all (a byte 26 still in the file does not count).
bool atFileEnd();

// The byte `ahead` places after the next one (0 is the next byte), moving nothing; -1 when the
// file ends before it.
int peekChar(size_t ahead);

// Back to the file's first byte.
void rewind();

// Closes the file.
void close();

}  // namespace listingReader

}  // namespace listing
