// The filter's job: the listing examined and refused or translated into qaxprint's PCL stream,
// which is laid out into pages and written as a PDF while it is made.
#include "cups-filter/listing_filter.h"

#include <sys/stat.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "listing/listing_file.h"
#include "listing/listing_input.h"
#include "listing/listing_job.h"
#include "listing/listing_text.h"
#include "listing/stream_sink.h"
#include "pages/input_format.h"
#include "pages/layout_sink.h"
#include "pages/pdf_writer.h"

namespace cups_filter {
namespace {

// The program the PDF names as its creator.
constexpr std::string_view kCreator = "hp48topdf";

// The listing's first bytes, enough to tell the formats that are no listing.
std::vector<uint8_t> firstBytes(listing::Listing& input) {
  std::vector<uint8_t> head;
  listing::ListingReader reader(input.file);
  while (head.size() < pages::kSignatureBytes && !reader.atFileEnd())
    head.push_back(reader.readChar());
  return head;
}

// The job's bytes are laid out in pieces of this size: a job makes a write per glyph.
constexpr size_t kLayoutPiece = 64 * 1024;

// Why the listing is no job to print, "" when it is one.
std::string refusal(listing::Listing& input) {
  input.form = listing::examineListing(input.file);
  if (input.form.form == listing::TextForm::BinaryObject)
    return "the document is " + std::string(listing::kBinaryObject) + ": " +
           std::string(listing::kBinaryObjectHint);
  // A file of another kind that CUPS took for a listing by its name (a PDF named .app).
  const std::string_view foreign = pages::foreignFormat(firstBytes(input));
  if (!foreign.empty()) return "the document is " + std::string(foreign) + ", not an HP48 listing";
  return "";
}

// The listing's PCL stream drawn as PDF pages onto the output.
void printListing(listing::Listing& input, int outputFd, const FilterData& data) {
  // The PDF goes to the next filter in large writes.
  listing::FileSink output(outputFd, data.outputName);
  const pages::PageGeometry geometry = pages::geometryFor(data.paper);
  pages::PdfWriter pdf(geometry, {.path = data.outputName,
                                  .stream =
                                      [&output](std::span<const unsigned char> bytes) {
                                        output.write({reinterpret_cast<const char*>(bytes.data()),
                                                      bytes.size()});
                                      },
                                  .creator = std::string(kCreator),
                                  .look = data.job.look});
  // Every page goes to the PDF as soon as it ends, so that neither the stream nor the pages are
  // ever held whole.
  pages::LayoutSink stream(
      geometry, [&pdf](const pages::Page& page) { pdf.page(page); }, kLayoutPiece);
  const listing::TranslationReport report =
      listing::writeListingJob(stream, input, data.job.settings);
  const pages::StreamStats stats = stream.finish();
  for (const listing::JobNote& note : listing::jobNotes(report, listing::JobOutput::Printed))
    data.log(note.level == listing::NoteLevel::Warning ? LogLevel::Warning : LogLevel::Info,
             note.words);
  pdf.finish();
  output.flush();
  data.log(LogLevel::Info, std::to_string(stats.pages) + (stats.pages == 1 ? " page" : " pages"));
}

}  // namespace

int filterListing(int inputFd, int outputFd, const FilterData& data) {
  if (!data.job.problem.empty()) {
    data.log(LogLevel::Error, data.job.problem);
    return kFilterFailed;
  }
  listing::Listing input = listing::takeListing(inputFd, data.inputName);
  struct stat output;
  if (fstat(outputFd, &output) == 0)
    listing::refuseListingAsOutput(input, output, data.outputName);
  const std::string refused = refusal(input);
  if (!refused.empty())
    data.log(LogLevel::Error, refused);
  else if (input.form.blank)
    // qaxprint uses no sheet for it, and the queue gets no page: the job ends with no document.
    data.log(LogLevel::Info, "the document " + std::string(listing::kNothingToPrint) +
                                 ", no sheet used");
  else
    printListing(input, outputFd, data);
  // A listing kept in a temporary file is the filter's to close; the caller's descriptor is not.
  if (input.file.fd() != inputFd) listing::closeListing(input);
  return refused.empty() ? kFilterDone : kFilterFailed;
}

}  // namespace cups_filter
