// From a PCL stream to finished pages: the parser feeding the page layout.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "pages/page_layout.h"

namespace pages {

struct StreamStats {
  uint64_t bytes = 0;     // bytes read
  uint64_t skipped = 0;   // escape sequences skipped
  uint64_t commands = 0;  // printer commands obeyed: symbol-set selections and resets
  uint64_t controlBytes = 0;  // control codes between sequences that the printer does not obey
  bool truncated = false; // the stream ended inside an escape sequence
  int pages = 0;          // pages handed to the sink
};

// A stream laid out as it comes, in pieces of any size: the parser and the layout between them.
struct LayoutRun;
struct LayoutRunDeleter {
  void operator()(LayoutRun* run) const;
};
using LayoutRunPtr = std::unique_ptr<LayoutRun, LayoutRunDeleter>;

LayoutRunPtr startLayoutRun(const PageGeometry& geometry);
// Lays out the next piece of the stream; every page that ends goes to `sink` at once.
void feedLayoutRun(LayoutRun& run, std::span<const uint8_t> bytes, const PageSink& sink);
// The end of the stream: the last page goes to `sink`.
StreamStats finishLayoutRun(LayoutRun& run, const PageSink& sink);

// Lays out a whole stream in memory, handing every page to `sink` as soon as it ends.
StreamStats layoutBytes(std::span<const uint8_t> bytes, const PageGeometry& geometry,
                        const PageSink& sink);

// The text view of a whole stream: the pages' texts separated by form feeds.
std::string textView(std::span<const uint8_t> bytes, Paper paper);

// A stream that holds no printer command and is more than a quarter control codes the printer
// does not obey (NUL and the like, which text never holds) looks like no printer stream at all.
bool looksLikeNoPrinterStream(const StreamStats& stats);

// What standard error is told about the stream, one line each, "" when all was well.
std::string streamWarnings(const StreamStats& stats);

}  // namespace pages
