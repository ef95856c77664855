#include "pclpreview/preview.h"

#include <memory>

#include "os/files.h"
#include "pclpreview/pcl_parser.h"
#include "pclpreview/text_view.h"

namespace pclpreview {
namespace {

constexpr size_t kReadSize = 64 * 1024;

struct Run {
  PclParser parser;
  Layout layout;
  StreamStats stats;
};

void feed(Run& run, std::span<const uint8_t> bytes, const PageSink& sink) {
  run.stats.bytes += bytes.size();
  PclEvent event;
  while (nextPclEvent(run.parser, bytes, event)) applyEvent(run.layout, event, sink);
}

StreamStats finish(Run& run, const PageSink& sink) {
  finishLayout(run.layout, sink);
  run.stats.skipped = run.parser.skipped;
  run.stats.truncated = endsInsideSequence(run.parser);
  run.stats.pages = run.layout.pagesPut;
  return run.stats;
}

// A page is 100 kB of cells: too big for the stack.
std::unique_ptr<Run> startRun(const PageGeometry& geometry) {
  auto run = std::make_unique<Run>();
  startLayout(run->layout, geometry);
  return run;
}

}  // namespace

StreamStats layoutStream(int fd, std::string_view name, const PageGeometry& geometry,
                         const PageSink& sink) {
  auto run = startRun(geometry);
  auto buffer = std::make_unique<uint8_t[]>(kReadSize);
  while (size_t n = os::readSome(fd, buffer.get(), kReadSize, name))
    feed(*run, {buffer.get(), n}, sink);
  return finish(*run, sink);
}

StreamStats layoutBytes(std::span<const uint8_t> bytes, const PageGeometry& geometry,
                        const PageSink& sink) {
  auto run = startRun(geometry);
  feed(*run, bytes, sink);
  return finish(*run, sink);
}

std::string textView(std::span<const uint8_t> bytes, Paper paper) {
  std::string out;
  layoutBytes(bytes, geometryFor(paper), [&out](const Page& page) {
    if (page.number > 1) out += kPageSeparator;
    out += pageText(page);
  });
  return out;
}

std::string streamWarnings(const StreamStats& stats) {
  std::string out;
  if (stats.bytes == 0) out += "pclpreview: the stream is empty: one empty page\n";
  if (stats.truncated) out += "pclpreview: the stream ends inside an escape sequence\n";
  if (stats.skipped > 0)
    out += "pclpreview: skipped " + std::to_string(stats.skipped) +
           (stats.skipped == 1 ? " escape sequence" : " escape sequences") +
           " that a text page does not use\n";
  return out;
}

}  // namespace pclpreview
