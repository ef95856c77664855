// qaxprint's whole print job, from the listing found to the way out, against a printer of the
// test's own and keys typed into a console without a terminal.
#include "listing-printer/print_job.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "console/console.h"
#include "listing/listing_input.h"
#include "os/fatal.h"
#include "tests/support/fake_destination.h"
#include "tests/support/test_files.h"

namespace {

namespace fs = std::filesystem;

// The listing most jobs print, and the printer's bytes of it after the probe's blank: PC-8, the
// text after the head with its escapes as glyphs, and the end of the job.
const std::string kListing = "%%HP: T(3);\r\n/V\\<< 1 \\>>\r\n";
const std::string kJob = "\x1b(10U/V\xae 1 \xaf\r\n\x1b(10U\f";

// The child's printer and the file that gets what it took, for the clean-up that every way out
// of the program runs, the fatal I/O error report's included.
struct ChildReport {
  const support::FakeDestination* printer = nullptr;
  fs::path printed;
};
ChildReport childReport;

// The bytes the printer took go to the file, how many times it took the job to standard error.
void reportPrinter() {
  std::ofstream(childReport.printed, std::ios::binary) << childReport.printer->written();
  std::fprintf(stderr, "sent %d\n", childReport.printer->sends());
}

// The answers of the child's printer, and the keys typed at the operator prompt.
struct Printer {
  std::vector<bool> probes;
  std::vector<bool> finishes;
  std::string keys;
};

class PrintJobDeathTest : public ::testing::Test {
 protected:
  // In the child: the job of JOB.APP, as qaxprint runs it once the name has found the file.
  [[noreturn]] void runJob(const Printer& answers) {
    console::setUpDetached(answers.keys);
    support::FakeDestination printer(answers.probes, answers.finishes);
    childReport = {&printer, printed_};
    os::setCleanupHook(reportPrinter);
    listing_printer::PrintJob job{"JOB", listing_.string(), {}, false, false};
    if (!listing::openRegularListing(job.listingPath, job.found)) std::abort();
    listing_printer::printJob(printer, std::move(job));
  }

  // What the child's printer took, once the child has gone.
  std::string takePrinted() {
    std::string bytes = support::readFile(printed_);
    fs::remove(printed_);
    return bytes;
  }

  support::TempDir dir_{"print_job_test"};
  fs::path listing_ = dir_.path() / "JOB.APP";
  fs::path printed_ = dir_.path() / "printed";
};

// Columns: what the probes and the finishes answer and the keys typed at the operator prompt; the
// exit code, how many times the job went to the printer and what the printer took (a probe after
// the job was turned away takes its blank; the printer itself sends the job again).
struct LoopRow {
  const char* what;
  Printer printer;
  int exitCode;
  int sends;
  std::string printed;
};

const LoopRow loopRows[] = {
    {"printer there at once", {{true}, {true}, ""}, 0, 1, " " + kJob},
    {"switched on after a key", {{false, true}, {true}, "x"}, 0, 1, " " + kJob},
    {"ESC at the first prompt", {{false}, {}, "\x1b"}, 1, 0, ""},
    {"job turned away, sent again after a key", {{true, true}, {false, true}, "x"}, 0, 2,
     " " + kJob + " "},
    {"turned away, then not there, then sent again", {{true, false, true}, {false, true}, "xy"}, 0,
     2, " " + kJob + " "},
    {"ESC after the job was turned away", {{true}, {false}, "\x1b"}, 1, 1, " " + kJob},
};
static_assert(std::size(loopRows) == 6);

TEST_F(PrintJobDeathTest, ProbePromptRetryAndFinish) {
  support::writeFile(listing_, kListing);
  for (const LoopRow& row : loopRows) {
    SCOPED_TRACE(row.what);
    EXPECT_EXIT(runJob(row.printer), testing::ExitedWithCode(row.exitCode),
                "^sent " + std::to_string(row.sends) + "\n");
    EXPECT_EQ(takePrinted(), row.printed);
  }
}

// Columns: the listing's bytes; the exit code, what standard error says after the count and what
// the printer took. A listing that is refused or has nothing to print never reaches the printer.
struct ListingRow {
  const char* what;
  std::string file;
  int exitCode;
  std::string said;
  std::string printed;
};

const ListingRow listingRows[] = {
    {"a listing", kListing, 0, "^sent 1\n$", " " + kJob},
    {"no head marker: the whole file", "\\<<\n", 0, "^sent 1\n$",
     " \x1b(10U\xae\r\n\x1b(10U\f"},
    {"a line that reaches the margin after the probe's blank", "/V" + std::string(78, 'a'), 0,
     "^sent 1\n$", " \x1b(10U/V" + std::string(77, 'a') + "\r\n\xc0 a\x1b(10U\f"},
    {"blanks and line ends only", " \r\n\t\r\n", 0,
     "^sent 0\n.*JOB.APP is empty: nothing was sent to the printer, no sheet used\n$", ""},
    {"a binary object", "HPHP48-R\x01\x02", 13,
     "^sent 0\n.*cannot print .*JOB.APP: it is a binary calculator object", ""},
};
static_assert(std::size(listingRows) == 5);

TEST_F(PrintJobDeathTest, WhatThePrinterGetsOfAListing) {
  for (const ListingRow& row : listingRows) {
    SCOPED_TRACE(row.what);
    support::writeFile(listing_, row.file);
    EXPECT_EXIT(runJob({}), testing::ExitedWithCode(row.exitCode), row.said);
    EXPECT_EQ(takePrinted(), row.printed);
  }
}

}  // namespace
