// The operator prompt's hint line: what it names, and how it is cut to its width.
#include "listing-printer/printer_hint.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using listing_printer::notConnectedLine;
using listing_printer::shortenInTheMiddle;

TEST(PrinterHint, ShortenInTheMiddle) {
  // Columns: the text, the width, what is left of it.
  struct Case {
    const char* text;
    size_t width;
    const char* shortened;
  };
  constexpr Case kCases[] = {
      {"/dev/lp0", 8, "/dev/lp0"},
      {"/dev/lp0", 78, "/dev/lp0"},
      {"/dev/usb/lp0", 11, "/dev.../lp0"},
      {"abcdefghij", 9, "abc...hij"},
      {"abcdefghij", 8, "abc...ij"},
      {"abcdefghij", 4, "a..."},
      {"abcdefghij", 3, "..."},
      {"abcdefghij", 1, "."},
  };
  static_assert(std::size(kCases) == 8);
  for (const Case& c : kCases)
    EXPECT_EQ(shortenInTheMiddle(c.text, c.width), c.shortened) << c.text << " in " << c.width;
}

TEST(PrinterHint, TheLineNamesTheDestinationAndTheReason) {
  EXPECT_EQ(notConnectedLine("/dev/lp0", "no such device", 78),
            "LPT1 = /dev/lp0: no such device; set LPT1, see man qaxprint");
  EXPECT_EQ(notConnectedLine("socket://deskjet:9100", "", 78),
            "LPT1 = socket://deskjet:9100: not connected; set LPT1, see man qaxprint");
}

// However long the destination and the reason, the line keeps to its width: the destination is
// shortened in its middle first, then the reason at its end; without a width nothing is cut.
TEST(PrinterHint, LongLinesKeepToTheirWidth) {
  const std::string path = "/home/someone/hp48/printers/" + std::string(60, 'x') + "/out.pcl";
  const std::string reason = "nothing reads from it";
  const std::string line = notConnectedLine(path, reason, 78);
  EXPECT_EQ(line.size(), 78u) << line;
  EXPECT_EQ(line.rfind("LPT1 = /home/som", 0), 0u) << line;
  EXPECT_NE(line.find(".../out.pcl: nothing reads from it; set LPT1, see man qaxprint"),
            std::string::npos)
      << line;

  const std::string longReason(100, 'r');
  const std::string both = notConnectedLine(path, longReason, 78);
  EXPECT_EQ(both.size(), 78u) << both;
  EXPECT_NE(both.find("...; set LPT1, see man qaxprint"), std::string::npos) << both;
  EXPECT_NE(both.find("/out.pcl: rrr"), std::string::npos) << both;

  EXPECT_EQ(notConnectedLine(path, reason), "LPT1 = " + path + ": " + reason +
                                                "; set LPT1, see man qaxprint");
}

// A host, a port and a CUPS destination's name are what the operator must check: they stand
// whole; a path is shortened in its middle, the advice gets shorter, and only then the reason gives
// up its last words.
TEST(PrinterHint, HostsAndPortsAreNeverCut) {
  const std::string longHost = "socket://" + std::string(60, 'h') + ".example:9100";
  // Columns: the destination, the reason, the line in 78 columns.
  struct Case {
    std::string destination;
    std::string reason;
    std::string line;
  };
  const Case cases[] = {
      {"socket://127.0.0.1:41495", "connection refused",
       "LPT1 = socket://127.0.0.1:41495: connection refused; see man qaxprint"},
      {"ipp://127.0.0.1:38169/ipp/print", "it accepts no jobs",
       "LPT1 = ipp://127.0.0.1:38169/ipp/print: it accepts no jobs; see man qaxprint"},
      {"ipp://127.0.0.1:38169/printers/qaxq", "it accepts no jobs",
       "LPT1 = ipp://127.0.0.1:38169/printers/qaxq: it accepts no jobs; man qaxprint"},
      {"ipp://127.0.0.1:38169/printers/queue-of-the-second-floor", "it accepts no jobs",
       "LPT1 = ipp://127.0.0.1:38169/printers/queu...-second-floor: it accepts no jobs"},
      {"ipp://127.0.0.1:38169/printers/" + std::string(40, 'q'), "stopped",
       "LPT1 = ipp://127.0.0.1:38169/printers/..." + std::string(10, 'q') +
           ": stopped; see man qaxprint"},
      {"socket://[fe80::1234:5678:9abc:def0]:9100", "busy: another job is printing",
       "LPT1 = socket://[fe80::1234:5678:9abc:def0]:9100: busy: another job is..."},
      {"cups:" + std::string(30, 'c'), "the printer does not answer",
       "LPT1 = cups:" + std::string(30, 'c') + ": the...; set LPT1, see man qaxprint"},
      // A host that leaves no room for the reason and the advice: the advice goes, and a host
      // longer than the line makes the line longer.
      {"socket://" + std::string(40, 'h') + ":9100", "no answer",
       "LPT1 = socket://" + std::string(40, 'h') + ":9100: no answer"},
      {longHost, "no answer", "LPT1 = " + longHost + ": ..."},
  };
  for (const Case& c : cases) {
    const std::string line = notConnectedLine(c.destination, c.reason, 78);
    EXPECT_EQ(line, c.line) << c.destination;
    if (c.destination != longHost) {
      EXPECT_LE(line.size(), 78u) << line;
    }
  }
}

// A reason with a fix of its own (a stopped CUPS queue) gives that fix instead of the advice to
// set LPT1, and keeps it where the line must be cut: the path, whose queue the fix names, gives way
// first.
TEST(PrinterHint, AFixOfItsOwnTakesTheAdvicesPlace) {
  EXPECT_EQ(notConnectedLine("cups:deskjet", "stopped", 78, "cupsenable deskjet"),
            "LPT1 = cups:deskjet: stopped; cupsenable deskjet");
  const std::string queue = "deskjet";
  const std::string line = notConnectedLine("ipp://127.0.0.1:38169/printers/" + queue,
                                            "it accepts no jobs", 78, "cupsaccept " + queue);
  EXPECT_LE(line.size(), 78u) << line;
  EXPECT_TRUE(line.ends_with(": it accepts no jobs; cupsaccept " + queue)) << line;
  EXPECT_EQ(line.rfind("LPT1 = ipp://127.0.0.1:38169/", 0), 0u) << line;
}

}  // namespace
