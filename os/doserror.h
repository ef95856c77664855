// The DOS error numbers that the fatal I/O error report and the exit codes carry, from errno.
#pragma once

namespace os {

// What kind of operation failed: the same errno means different things on a disk and a printer.
enum class IoKind {
  Open,     // opening or creating a file by name
  Read,     // reading a file
  Write,    // writing or closing a disk file
  Printer,  // writing to a printer or other character device
};

// DOS's error numbers, as the programs carry them.
constexpr int kFileNotFound = 2;
constexpr int kPathNotFound = 3;
constexpr int kTooManyOpenFiles = 4;
constexpr int kAccessDenied = 5;
constexpr int kInvalidData = 13;  // a file that is not what the program reads
constexpr int kDiskFull = 101;
constexpr int kWriteProtected = 150;
constexpr int kNotReady = 152;
constexpr int kOutOfPaper = 159;
constexpr int kWriteFault = 160;
constexpr int kReadFault = 161;
constexpr int kGeneralFailure = 162;  // an error that no other number fits

// 2 file not found, 3 path not found, 4 too many open files, 5 access denied, 101 disk full,
// 150 write-protected, 152 not ready, 159 out of paper, 160 write fault, 161 read fault,
// 162 general failure.
int dosError(int systemError, IoKind kind);

// As dosError for an open or create of `path`; a missing file whose directory is missing too is
// DOS's "path not found" (3) rather than "file not found" (2).
int dosErrorForPath(int systemError, const char* path);

}  // namespace os
