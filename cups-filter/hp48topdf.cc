// hp48topdf: the CUPS filter for HP48 listings. It prints a listing as qaxprint prints it on the
// DeskJet 500C: the PCL stream of qaxprint's job, drawn as pclpreview draws it, as a PDF on
// standard output for the rest of the queue's filters. CUPS runs it as
//   hp48topdf JOB-ID USER TITLE COPIES OPTIONS [FILE]
// with the listing in FILE or on standard input; messages go to standard error as CUPS reads them
// ("INFO: ...", "WARNING: ...", "ERROR: ..."); the exit code is 0 for a job done, 1 for one that
// failed. Copies are left to the filters after it.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "cups-filter/job_options.h"
#include "listing/listing_file.h"
#include "listing/listing_input.h"
#include "listing/listing_job.h"
#include "listing/listing_text.h"
#include "listing/stream_sink.h"
#include "os/cmdline.h"
#include "os/fatal.h"
#include "os/system.h"
#include "pages/input_format.h"
#include "pages/layout_sink.h"
#include "pages/paper.h"
#include "pages/pdf_writer.h"
#include "pages/preview.h"

namespace {

constexpr std::string_view kName = "hp48topdf";
constexpr int kFailed = 1;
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
    "(hp48-author: qaxprint's +a; hp48-keep-head: its +k). For the printer stream\n"
    "itself use hp48topcl; see man hp48topdf.\n"
    "\n"
    "  --help, -h, /?  show this help and exit\n"
    "  --version       show the version and exit\n";

// A line of CUPS's filter protocol on standard error.
void tell(std::string_view level, const std::string& message) {
  const std::string line = std::string(level) + ": " + std::string(kName) + ": " + message + "\n";
  std::fputs(line.c_str(), stderr);
}

[[noreturn]] void fail(const std::string& message) {
  tell("ERROR", message);
  os::exitProgram(kFailed);
}

// The listing's first bytes, enough to tell the formats that are no listing.
std::vector<uint8_t> firstBytes(const listing::Listing& input) {
  std::vector<uint8_t> head;
  listing::ListingReader reader(input.fd, input.path);
  while (head.size() < pages::kSignatureBytes && !reader.atFileEnd())
    head.push_back(reader.readChar());
  return head;
}

// The job's bytes are laid out in pieces of this size: a job makes a write per glyph.
constexpr size_t kLayoutPiece = 64 * 1024;

// The listing's PCL stream drawn as PDF pages onto standard output.
[[noreturn]] void printListing(listing::Listing& input, const cups_filter::FilterJob& job,
                               pages::Paper paper) {
  input.form = listing::examineListing(input);
  if (input.form.form == listing::TextForm::BinaryObject)
    fail("the document is " + std::string(listing::kBinaryObject) + ": " +
         std::string(listing::kBinaryObjectHint));
  // A file of another kind that CUPS took for a listing by its name (a PDF named .app).
  const std::string_view foreign = pages::foreignFormat(firstBytes(input));
  if (!foreign.empty()) fail("the document is " + std::string(foreign) + ", not an HP48 listing");

  // The PDF goes to the next filter in large writes.
  listing::FileSink output(STDOUT_FILENO, "standard output");
  const pages::PageGeometry geometry = pages::geometryFor(paper);
  // The error lines' prefix is the program's name in messages; the PDF names the program alone.
  pages::PdfWriter pdf(geometry, {.path = "standard output",
                                  .stream =
                                      [&output](std::span<const unsigned char> bytes) {
                                        output.write({reinterpret_cast<const char*>(bytes.data()),
                                                      bytes.size()});
                                      },
                                  .creator = std::string(kName)});
  // Every page goes to the PDF as soon as it ends.
  pages::LayoutSink stream(
      geometry, [&pdf](const pages::Page& page) { pdf.page(page); }, kLayoutPiece);
  const listing::TranslationReport report =
      listing::writeListingJob(stream, input, job.settings);
  const pages::StreamStats stats = stream.finish();
  if (report.head == listing::HeadResult::Missing)
    tell("INFO", listing::missingHeadNote("is printed"));
  if (report.unprintable > 0)
    tell("WARNING", listing::unprintableNote(report.unprintable, "printed"));
  pdf.finish();
  output.flush();
  tell("INFO", std::to_string(stats.pages) + (stats.pages == 1 ? " page" : " pages"));
  os::exitProgram(0);
}

}  // namespace

int main(int argc, char** argv) {
  // Every message that ends the job on an error is an error line of CUPS's protocol.
  os::setProgramName("ERROR: " + std::string(kName));
  os::setDosReport(false);
  os::setFailureExitCode(kFailed);
  // A next filter that has gone, or an output past the file-size limit, fails the job as any
  // failed write does.
  os::ignoreSigpipe();
  os::ignoreSigxfsz();
  // CUPS never runs a filter with one argument: that one is a person's --help or --version.
  if (argc == 2 && os::isHelpOption(argv[1])) {
    std::fputs(kHelp, stdout);
    return 0;
  }
  if (argc == 2 && os::isVersionOption(argv[1])) {
    std::printf("%s %s\n", std::string(kName).c_str(), std::string(os::version()).c_str());
    return 0;
  }
  if (argc != 6 && argc != 7) {
    std::fputs(kUsage, stderr);
    return kFailed;
  }
  const char* ppd = std::getenv("PPD");
  const cups_filter::FilterJob job = cups_filter::readJobOptions(argv[5], ppd ? ppd : "");
  if (!job.problem.empty()) fail(job.problem);
  const pages::Paper paper =
      job.paper.value_or(pages::defaultPaper());
  listing::Listing input = listing::openListingInput(argc == 7 ? argv[6] : "");
  struct stat output;
  if (fstat(STDOUT_FILENO, &output) == 0)
    listing::refuseListingAsOutput(input, output, "standard output");
  printListing(input, job, paper);
}
