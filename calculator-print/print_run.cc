// The listener: bytes decoded as they come, a printout ending at the port's pause, each delivered.
#include "calculator-print/print_run.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "calculator-print/print_job.h"
#include "calculator-print/printout.h"
#include "destinations/destination.h"
#include "os/fatal.h"

namespace calculator_print {
namespace {

constexpr size_t kReadSize = 4096;
// A printout that goes on without a pause is delivered in parts of this size, so that a port that
// never falls quiet neither holds it back nor takes the memory: a screen is about a kilobyte.
constexpr size_t kMostPrintoutBytes = size_t{16} << 20;

void say(const std::string& line) {
  std::fprintf(stderr, "%s: %s\n", os::programName().c_str(), line.c_str());
}

std::string count(int n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The printout delivered and told: a line for it and one for each of its problems.
bool deliver(const Printout& printout, const PrintSettings& settings, int number) {
  const std::string name = "printout " + std::to_string(number);
  int textLines = 0;
  for (const PrintLine& line : printout.lines) textLines += !line.isBand();
  if (printout.lines.empty() && printout.problems.empty()) {
    say(name + ": nothing to print in its " +
        count(static_cast<int>(printout.bytes), "byte", "bytes"));
    return true;
  }
  const Delivery delivery = deliverPrintout(printout, settings, number);
  const std::string what = count(textLines, "line", "lines") + ", " +
                           count(pictureCount(printout), "picture", "pictures");
  if (delivery.delivered)
    say(name + ": " + what +
        (settings.output == OutputKind::Printer ? ", printed on " : ", into ") + delivery.where);
  else
    say(name + ": " + what + ", not printed: " + delivery.why);
  for (const std::string& problem : printout.problems) say(name + ": " + problem);
  return delivery.delivered;
}

}  // namespace

PrintResult listen(PortReader& port, const PrintSettings& settings) {
  PrintResult result;
  std::vector<uint8_t> buffer(kReadSize);
  PrintDecoder decoder;
  for (;;) {
    const PortRead got = port.read(buffer, decoder.started() ? settings.pauseMs : -1);
    decoder.feed({buffer.data(), got.bytes});
    const bool ending = got.signal != 0 || got.hungUp;
    const bool full = decoder.bytesRead() >= kMostPrintoutBytes;
    if (decoder.started() && (got.bytes == 0 || full)) {
      const bool delivered = deliver(decoder.finish(), settings, ++result.printouts);
      result.delivered += delivered;
      decoder = PrintDecoder();
      if (settings.once && !ending) {
        if (!delivered) {
          result.end = PrintEnd::NotPrinted;
          result.words = "the printer did not take the printout";
        }
        return result;
      }
    }
    if (got.signal != 0) {
      result.end = PrintEnd::Stopped;
      result.signal = got.signal;
      return result;
    }
    if (got.hungUp) {
      result.end = PrintEnd::PortGone;
      result.words = "the port " + settings.port + " went away";
      return result;
    }
  }
}

PrintResult runPrint(const PrintSettings& settings) {
  PrintResult result;
  if (settings.output == OutputKind::Printer) {
    if (!settings.printer.empty() && setenv("LPT1", settings.printer.c_str(), 1) != 0)
      os::fatalError(1, "cannot set LPT1 for --to");
    // A printer of no use for any printout (a malformed LPT1, an IPP printer that takes none of
    // the formats) ends the program before the calculator prints.
    destinations::openPrinter().lookAtStart();
  }
  std::unique_ptr<PortReader> port = openSerialPort(settings.port, settings.speed, result.port);
  if (!port) {
    result.end = PrintEnd::PortFailed;
    return result;
  }
  say(std::string(settings.once ? "waiting for the calculator's printout"
                                : "waiting for the calculator's printouts") +
      " on " + settings.port + " at " + std::to_string(settings.speed) +
      " bps (flag -34 set, print with PRINT, PR1, PRST, PRVAR or PRLCD); " +
      (settings.once ? "it ends after the first" : "Ctrl-C ends"));
  return listen(*port, settings);
}

}  // namespace calculator_print
