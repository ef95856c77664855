// The CUPS filter's work as a function that a program or a test calls in-process: a listing on one
// descriptor becomes the PDF of qaxprint's pages on another, and the job's lines go to a log
// function, as a filter function of libcupsfilters works; the program around it reads CUPS's
// arguments and writes the lines as CUPS reads them.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "cups-filter/job_options.h"
#include "pages/paper.h"

namespace cups_filter {

// A line's weight, as CUPS's "INFO:", "WARNING:" and "ERROR:" tell it.
enum class LogLevel { Info, Warning, Error };

// Where the job's lines go: the words alone, with neither level nor program name in them.
using FilterLog = std::function<void(LogLevel level, std::string_view message)>;

// What the filter is given beside its descriptors.
struct FilterData {
  FilterJob job;                             // the job's options, as readJobOptions read them
  pages::Paper paper = pages::Paper::A4;     // the sheet the pages are laid out on
  std::string inputName = "standard input";  // the listing in messages: its file's name
  std::string outputName = "standard output";  // the output in messages
  FilterLog log;                             // where the job's lines go
};

// The statuses filterListing returns, as a CUPS filter's exit codes.
constexpr int kFilterDone = 0;
constexpr int kFilterFailed = 1;

// Reads the listing on `inputFd` (a file is read where it is, anything else is kept in a temporary
// file first) and writes its pages as a PDF to `outputFd`, with INFO and WARNING lines of the job's
// notes and its page count: kFilterDone. A listing with nothing to print (blanks and line ends
// only) writes nothing at all, with one INFO line: kFilterDone. Options that cannot be followed, a
// binary calculator object or a file of another format are refused with an ERROR line before
// anything is written: kFilterFailed. What the listing core and the PDF writer cannot do with the
// descriptors, a failed read or write, an input that is a folder, a device or past the largest
// listing, a listing that changes while it is read, an output that is the listing itself, ends
// the process with the fatal I/O error report, as os::fatalIoError says. The descriptors stay
// open; the temporary file is closed.
int filterListing(int inputFd, int outputFd, const FilterData& data);

}  // namespace cups_filter
