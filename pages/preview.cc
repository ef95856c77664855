// A PCL stream to pages: the parser feeding the page layout, and what its figures warn of.
#include "pages/preview.h"

#include <memory>

#include "pages/pcl_parser.h"
#include "pages/text_view.h"

namespace pages {

struct LayoutRun {
  PclParser parser;   // where the stream's escape syntax stands
  Layout layout;      // the page being printed
  StreamStats stats;  // what was read so far
};

void LayoutRunDeleter::operator()(LayoutRun* run) const { delete run; }

// A page is 100 kB of cells: too big for the stack.
LayoutRunPtr startLayoutRun(const PageGeometry& geometry) {
  LayoutRunPtr run(new LayoutRun());
  startLayout(run->layout, geometry);
  return run;
}

void feedLayoutRun(LayoutRun& run, std::span<const uint8_t> bytes, const PageSink& sink) {
  run.stats.bytes += bytes.size();
  PclEvent event;
  while (nextPclEvent(run.parser, bytes, event)) {
    if (event.kind == PclEventKind::SelectSet || event.kind == PclEventKind::Reset ||
        (isMarkEvent(event.kind) && event.kind != PclEventKind::RasterData))
      ++run.stats.commands;
    applyEvent(run.layout, event, sink);
  }
}

StreamStats finishLayoutRun(LayoutRun& run, const PageSink& sink) {
  finishLayout(run.layout, sink);
  run.stats.skipped = run.parser.skipped;
  run.stats.controlBytes = run.parser.controlBytes;
  run.stats.truncated = endsInsideSequence(run.parser);
  run.stats.pages = run.layout.pagesPut;
  return run.stats;
}

StreamStats layoutBytes(std::span<const uint8_t> bytes, const PageGeometry& geometry,
                        const PageSink& sink) {
  auto run = startLayoutRun(geometry);
  feedLayoutRun(*run, bytes, sink);
  return finishLayoutRun(*run, sink);
}

std::string textView(std::span<const uint8_t> bytes, Paper paper) {
  std::string out;
  layoutBytes(bytes, geometryFor(paper), [&out](const Page& page) {
    if (page.number > 1) out += kPageSeparator;
    out += pageText(page);
  });
  return out;
}

bool looksLikeNoPrinterStream(const StreamStats& stats) {
  return stats.commands == 0 && stats.controlBytes > stats.bytes / 4;
}

std::string streamWarnings(const StreamStats& stats) {
  std::string out;
  if (looksLikeNoPrinterStream(stats))
    out += "pclpreview: the stream holds no printer command, and " +
           std::to_string(stats.controlBytes) + " of its " + std::to_string(stats.bytes) +
           " bytes are control codes the printer does not obey: it does not look like a printer "
           "stream (PCL)\n";
  if (stats.bytes == 0) out += "pclpreview: the stream is empty: one empty page\n";
  if (stats.truncated) out += "pclpreview: the stream ends inside an escape sequence\n";
  if (stats.skipped > 0)
    out += "pclpreview: skipped " + std::to_string(stats.skipped) +
           (stats.skipped == 1 ? " escape sequence" : " escape sequences") +
           " that a text page does not use\n";
  return out;
}

}  // namespace pages
