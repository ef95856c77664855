// Any print data decodes and prints without a crash, the same in one piece as byte by byte, and
// its DeskJet stream lays out.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "calculator-print/printout.h"
#include "calculator-print/printout_pcl.h"
#include "calculator-print/printout_text.h"
#include "pages/preview.h"
#include "tests/support/memory_sink.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace calculator_print;
  const std::span<const uint8_t> bytes(data, size);
  PrintDecoder whole, piecewise;
  whole.feed(bytes);
  for (size_t i = 0; i < size; ++i) piecewise.feed(bytes.subspan(i, 1));
  const Printout printout = whole.finish();
  if (printoutText(printout) != printoutText(piecewise.finish())) std::abort();
  support::MemorySink sink;
  sink.write(kJobReset, os::codeLocation());
  writeDeskJetPrintout(sink, printout, 60);
  const std::string& stream = sink.bytes();
  int pages = 0;
  pages::layoutBytes({reinterpret_cast<const uint8_t*>(stream.data()), stream.size()},
                     pages::geometryFor(pages::Paper::Letter), [&pages](const pages::Page&) {
                       ++pages;
                     });
  if (pages == 0) std::abort();
  return 0;
}
