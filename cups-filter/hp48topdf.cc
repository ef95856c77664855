// hp48topdf: the CUPS filter for HP48 listings. It prints a listing as qaxprint prints it on the
// DeskJet 500C: the PCL stream of qaxprint's job, drawn as pclpreview draws it, as a PDF on
// standard output for the rest of the queue's filters. CUPS runs it as
//   hp48topdf JOB-ID USER TITLE COPIES OPTIONS [FILE]
// with the listing in FILE or on standard input; messages go to standard error as CUPS reads them
// ("INFO: ...", "WARNING: ...", "ERROR: ..."); the exit code is 0 for a job done, 1 for one that
// failed. Copies are left to the filters after it. The job itself is cups_filter::filterListing,
// which main calls once with what CUPS's arguments say.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "cups-filter/job_options.h"
#include "cups-filter/listing_filter.h"
#include "listing/listing_input.h"
#include "os/cmdline.h"
#include "os/fatal.h"
#include "os/program_options.h"
#include "os/system.h"
#include "pages/paper.h"

namespace {

constexpr std::string_view kName = "hp48topdf";
constexpr const char* kUsage =
    "Usage: hp48topdf job-id user title copies options [file]\n"
    "Try 'hp48topdf --help' for more information.\n";
// Lines of at most 79 columns, so that the help reads on an 80-column terminal.
constexpr const char* kHelp =
    "Usage: hp48topdf job-id user title copies options [file]\n"
    "The CUPS filter for HP48 listings: CUPS runs it for a job of an .APP file and\n"
    "gets the pages as qaxprint prints them on the DeskJet 500C, as a PDF on\n"
    "standard output. Print a listing with lp, such as\n"
    "  lp -o hp48-author -o hp48-keep-head CLOCK.APP\n"
    "(hp48-author: qaxprint's +a; hp48-keep-head: its +k; hp48-deskjet: the glyphs\n"
    "the DeskJet prints, its stand-ins and all). For the printer stream itself use\n"
    "hp48topcl; see man hp48topdf.\n"
    "\n"
    "  --help, -h, /?  show this help and exit\n"
    "  --version       show the version and exit\n";

// A line of CUPS's filter protocol on standard error.
void tell(cups_filter::LogLevel level, std::string_view message) {
  using cups_filter::LogLevel;
  const char* word = level == LogLevel::Error     ? "ERROR"
                     : level == LogLevel::Warning ? "WARNING"
                                                  : "INFO";
  const std::string line =
      std::string(word) + ": " + std::string(kName) + ": " + std::string(message) + "\n";
  std::fputs(line.c_str(), stderr);
}

}  // namespace

int main(int argc, char** argv) {
  // The fatal reports that end the job (a failed read or write) are error lines of CUPS's protocol
  // too.
  os::setProgramName("ERROR: " + std::string(kName));
  os::setDosReport(false);
  os::setFailureExitCode(cups_filter::kFilterFailed);
  // A next filter that has gone, or an output past the file-size limit, fails the job as any
  // failed write does.
  os::ignoreSigpipe();
  os::ignoreSigxfsz();
  // CUPS never runs a filter with one argument: that one is a person's --help or --version.
  if (argc == 2 && os::isHelpOption(argv[1])) os::showHelp(kHelp);
  if (argc == 2 && os::isVersionOption(argv[1])) os::showVersion(kName);
  if (argc != 6 && argc != 7) {
    std::fputs(kUsage, stderr);
    return cups_filter::kFilterFailed;
  }
  const char* ppd = std::getenv("PPD");
  cups_filter::FilterData data;
  data.job = cups_filter::readJobOptions(argv[5], ppd ? ppd : "");
  data.paper = data.job.paper.value_or(pages::defaultPaper());
  data.log = tell;
  // Options that cannot be followed are refused before the file is opened.
  int input = STDIN_FILENO;
  if (argc == 7 && !listing::namesStandardInput(argv[6]) && data.job.problem.empty()) {
    data.inputName = argv[6];
    input = listing::openListingPath(data.inputName, [&data] {
      tell(cups_filter::LogLevel::Info,
           "waiting for a program to write the listing into the FIFO " + data.inputName);
    });
  }
  os::exitProgram(cups_filter::filterListing(input, STDOUT_FILENO, data));
}
