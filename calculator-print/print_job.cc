// A printout into its file or onto the printer: the same DeskJet stream for the pages and the
// printer, its text for a text file.
#include "calculator-print/print_job.h"

#include <algorithm>
#include <memory>

#include "calculator-print/printout_pcl.h"
#include "calculator-print/printout_text.h"
#include "destinations/destination.h"
#include "os/files.h"
#include "pages/layout_sink.h"
#include "pages/output_files.h"
#include "pages/page_output.h"

namespace calculator_print {
namespace {

// The pages of the DeskJet's stream as a PDF or PNG files; the files, as the line names them.
std::string writePages(const Printout& printout, const PrintSettings& settings,
                       const std::string& path) {
  const pages::PageGeometry geometry =
      pages::geometryFor(settings.paper.value_or(pages::defaultPaper()));
  const bool pdf = settings.output == OutputKind::Pdf;
  std::unique_ptr<pages::PageOutput> out =
      pages::openPageFile(pdf ? pages::PageFile::Pdf : pages::PageFile::Png, path, geometry,
                          pages::Look::Calculator);
  pages::LayoutSink sink(geometry, [&out](const pages::Page& page) { out->page(page); });
  sink.write(kJobReset);
  writeDeskJetPrintout(sink, printout, geometry.lines);
  const pages::StreamStats stats = sink.finish();
  out->finish();
  if (pdf) return path;
  const std::string stem = path.substr(0, path.size() - 4);
  const std::string first = stem + "-1.png";
  return stats.pages == 1 ? first
                          : first + " to " + stem + "-" + std::to_string(stats.pages) + ".png";
}

void writeText(const Printout& printout, const std::string& path) {
  const std::string text = printoutText(printout);
  const int fd = pages::createOutputFile(path);
  os::writeAll(fd, text.data(), text.size(), os::IoKind::Write, path);
  pages::closeOutputFile(fd, path);
}

Delivery printOn(const Printout& printout, const PrintSettings& settings, int number) {
  destinations::Destination& printer = destinations::openPrinter();
  const std::string name(printer.name());
  printer.setJobName("HP48 printout " + std::to_string(number));
  if (!printer.probe(kJobReset)) {
    const std::string fix = printer.notConnectedFix();
    return {false, name,
            "LPT1 = " + name + ": " + std::string(printer.notConnectedReason()) +
                (fix.empty() ? "" : "; " + fix)};
  }
  writeDeskJetPrintout(printer, printout, pageLinesFor(settings));
  if (!printer.finish()) return {false, name, "LPT1 = " + name + ": busy with another job"};
  const std::string note = printer.jobNote();
  return {true, name + (note.empty() ? "" : " (" + note + ")"), ""};
}

}  // namespace

int pageLinesFor(const PrintSettings& settings) {
  if (settings.paper) return pages::geometryFor(*settings.paper).lines;
  return std::min(pages::geometryFor(pages::Paper::A4).lines,
                  pages::geometryFor(pages::Paper::Letter).lines);
}

Delivery deliverPrintout(const Printout& printout, const PrintSettings& settings, int number) {
  const std::string path = numberedPath(settings.outputPath, number);
  switch (settings.output) {
    case OutputKind::Pdf:
    case OutputKind::Png:
      return {true, writePages(printout, settings, path), ""};
    case OutputKind::Text:
      writeText(printout, path);
      return {true, path, ""};
    case OutputKind::Printer:
      break;
  }
  return printOn(printout, settings, number);
}

}  // namespace calculator_print
