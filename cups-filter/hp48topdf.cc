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
std::vector<uint8_t> firstBytes(listing::Listing& input) {
  std::vector<uint8_t> head;
  listing::ListingReader reader(input.file);
  while (head.size() < pages::kSignatureBytes && !reader.atFileEnd())
    head.push_back(reader.readChar());
  return head;
}

// The job's bytes laid out as they are made: every page goes to the PDF as soon as it ends, so
// that neither the stream nor the pages are ever held whole.
class LayoutSink final : public listing::ByteSink {
 public:
  LayoutSink(pages::LayoutRun& run, const pages::PageSink& pages)
      : run_(run), pages_(pages) {}
  void write(std::string_view bytes, os::CodeLocation) override {
    held_ += bytes;
    if (held_.size() >= kPieceSize) flush();
  }
  void flush() {
    pages::feedLayoutRun(
        run_, {reinterpret_cast<const uint8_t*>(held_.data()), held_.size()}, pages_);
    held_.clear();
  }

 private:
  static constexpr size_t kPieceSize = 64 * 1024;  // a job makes a write per glyph
  pages::LayoutRun& run_;       // the parser and the page layout
  const pages::PageSink& pages_;  // where the pages that end go
  std::string held_;                 // bytes not yet laid out
};

// The listing's PCL stream drawn as PDF pages onto standard output.
[[noreturn]] void printListing(listing::Listing& input, const cups_filter::FilterJob& job,
                               pages::Paper paper) {
  input.form = listing::examineListing(input.file);
  if (input.form.form == listing::TextForm::BinaryObject)
    fail("the document is " + std::string(listing::kBinaryObject) + ": " +
         std::string(listing::kBinaryObjectHint));
  // A file of another kind that CUPS took for a listing by its name (a PDF named .app).
  const std::string_view foreign = pages::foreignFormat(firstBytes(input));
  if (!foreign.empty()) fail("the document is " + std::string(foreign) + ", not an HP48 listing");

  // The PDF goes to the next filter in large writes.
  listing::FileSink output(STDOUT_FILENO, "standard output");
  pages::PdfDocument pdf;
  pages::openPdfStream(pdf, "standard output", pages::geometryFor(paper),
                            [&output](std::span<const unsigned char> bytes) {
                              output.write({reinterpret_cast<const char*>(bytes.data()),
                                            bytes.size()});
                            });
  // The error lines' prefix is the program's name in messages; the PDF names the program alone.
  pdf.creator = kName;
  const pages::PageSink pages = [&pdf](const pages::Page& page) {
    pages::writePdfPage(pdf, page);
  };
  const pages::LayoutRunPtr run = pages::startLayoutRun(pdf.geometry);
  LayoutSink stream(*run, pages);
  const listing::TranslationReport report =
      listing::writeListingJob(stream, input, job.settings);
  stream.flush();
  const pages::StreamStats stats = pages::finishLayoutRun(*run, pages);
  for (const listing::JobNote& note : listing::jobNotes(report, listing::JobOutput::Printed))
    tell(note.level == listing::NoteLevel::Warning ? "WARNING" : "INFO", note.words);
  pages::closePdf(pdf);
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
