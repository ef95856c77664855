// The probe, the operator prompt and the job sent again, against a printer of the test's own and
// keys typed into a console without a terminal.
#include "listing-printer/printer_job.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/console.h"
#include "tests/support/fake_destination.h"

namespace {

// Columns: what the probes and the finishes answer, the keys typed at the operator prompt; the
// exit code and how many times the job went to the printer.
struct LoopRow {
  const char* what;
  std::vector<bool> probes;
  std::vector<bool> finishes;
  std::string keys;
  int exitCode;
  int sends;
};

const LoopRow loopRows[] = {
    {"printer there at once", {true}, {true}, "", 0, 1},
    {"switched on after a key", {false, true}, {true}, "x", 0, 1},
    {"two keys before it is there", {false, false, true}, {true}, "ab", 0, 1},
    {"ESC at the first prompt", {false}, {}, "\x1b", 1, 0},
    {"job turned away, sent again after a key", {true, true}, {false, true}, "x", 0, 2},
    {"turned away, then not there, then sent again", {true, false, true}, {false, true}, "xy", 0,
     2},
    {"turned away twice", {true, true, true}, {false, false, true}, "xy", 0, 3},
    {"ESC after the job was turned away", {true}, {false}, "\x1b", 1, 1},
};
static_assert(std::size(loopRows) == 8);

// The child's printer, whose count is told on the way out, whichever way the child leaves.
const support::FakeDestination* childPrinter = nullptr;

// In the child: the job's ends as qaxprint runs them; the count goes to standard error last.
[[noreturn]] void runJob(const LoopRow& row) {
  console::setUpDetached(row.keys);
  support::FakeDestination printer(row.probes, row.finishes);
  childPrinter = &printer;
  std::atexit([] { std::fprintf(stderr, "sent %d\n", childPrinter->sends()); });
  listing_printer::probePrinter(printer);
  listing_printer::finishJob(printer);
  std::exit(0);
}

TEST(PrinterJobDeathTest, ProbePromptAndResend) {
  for (const LoopRow& row : loopRows) {
    SCOPED_TRACE(row.what);
    EXPECT_EXIT(runJob(row), testing::ExitedWithCode(row.exitCode),
                "sent " + std::to_string(row.sends) + "\n$");
  }
}

}  // namespace
