// Checked file operations: each ends the program with the fatal I/O error report when it fails.
#pragma once

#include <cstddef>
#include <string_view>

#include "os/doserror.h"
#include "os/fatal.h"

namespace os {

// Opens an existing file for reading; ends the program when that fails.
int openForReading(const char* path, CodeLocation where = codeLocation());

// Creates the file, or empties an existing one, for writing; ends the program when that fails.
int createFile(const char* path, CodeLocation where = codeLocation());

// Reads up to `size` bytes (0 at the end of the file); ends the program on a read error.
size_t readSome(int fd, void* data, size_t size, std::string_view name,
                CodeLocation where = codeLocation());

// Writes all of the bytes (retrying short writes and EINTR); ends the program on failure.
void writeAll(int fd, const void* data, size_t size, IoKind kind, std::string_view name,
              CodeLocation where = codeLocation());

// Closes the file; ends the program when the close reports an error (a disk full at close).
void closeFile(int fd, IoKind kind, std::string_view name, CodeLocation where = codeLocation());

}  // namespace os
