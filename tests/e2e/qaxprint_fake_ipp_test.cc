// qaxprint on IPP printers that misbehave, as no real printer can be made to on purpose: a small
// printer of the test's own on 127.0.0.1 (tests/support/fake_ipp_printer.h). No job is reported
// printed that was lost, and no wait is without a key or an end.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/support/fake_ipp_printer.h"
#include "tests/support/fatal_report.h"
#include "tests/support/loopback.h"
#include "tests/support/qaxprint_screen.h"
#include "tests/support/test_files.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::seconds;
using support::FakeIppOptions;
using support::FakeIppPrinter;
using support::isFatalReport;
using support::readFile;
using support::showsOperatorPrompt;
using support::writeFile;

constexpr auto kLong = seconds(60);
// Short time-outs: the probe waits a twentieth (1 s), a job a whole one.
constexpr const char* kTimeout = "QAXPRINT_TIMEOUT_MS=20000";

class FakeIpp : public testing::Test {
 protected:
  void SetUp() override {
    writeFile(dir_ / "DEMO.APP", readFile(fs::path(EXAMPLES_DIR) / "DEMO.APP"));
  }

  e2e::RunOptions options(const std::string& lpt1, std::vector<std::string> env = {}) const {
    e2e::RunOptions o;
    o.argv = {e2e::programPath("qaxprint"), "DEMO"};
    o.env = std::move(env);
    o.env.push_back("LPT1=" + lpt1);
    o.env.push_back(kTimeout);
    o.cwd = dir_.string();
    return o;
  }

  // The job printed into a file: what the DeskJet gets on the wire.
  std::string printedToFile() {
    const fs::path file = dir_ / "DEMO.prn";
    fs::remove(file);
    e2e::Session s(options(file.string()));
    EXPECT_EQ(s.waitExit(kLong), 0) << s.screenText();
    return readFile(file);
  }

  // The hint row under the printer prompt.
  static std::string hint(const e2e::Session& s) { return s.rowText(19); }

  support::TempDir tempDir_{"qaxprint_fake_ipp"};
  fs::path dir_ = tempDir_.path();
};

// A printer whose every answer is a redirect or 204 No Content is not connected: the prompt, with
// why in the hint line, after a few connections and not thousands; Escape ends the program. A
// redirect from ipp:// to TLS is not followed: the operator chose the scheme.
TEST_F(FakeIpp, RedirectsAndEmptyAnswersAtTheProbe) {
  struct Row {
    FakeIppOptions::Http http;
    const char* why;
    const char* redirectScheme = "http";
  };
  const Row rows[] = {
      {FakeIppOptions::Http::Redirect, "too many redirects"},
      {FakeIppOptions::Http::Redirect, "too many redirects", "ipp"},
      {FakeIppOptions::Http::Redirect, "redirected to https", "https"},
      {FakeIppOptions::Http::NoContent, "no IPP answer (HTTP 204)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    FakeIppOptions o;
    o.http = row.http;
    o.redirectScheme = row.redirectScheme;
    FakeIppPrinter printer(o);
    e2e::Session s(options(printer.uri()));
    ASSERT_TRUE(s.waitUntil([&] { return showsOperatorPrompt(s); }, kLong)) << s.screenText();
    EXPECT_NE(hint(s).find(std::string(": ") + row.why), std::string::npos) << hint(s);
    std::this_thread::sleep_for(seconds(1));
    EXPECT_LT(printer.connectionCount(), 20);
    s.type("\x1b");
    ASSERT_EQ(s.waitExit(kLong), 1) << s.screenText();
    EXPECT_NE(s.stderrText().find(row.why), std::string::npos) << s.stderrText();
    EXPECT_TRUE(printer.documents().empty());
  }
}

// A printer that takes the document and then redirects every question about the job: the job ends
// with a device write fault after a few connections, not a loop.
TEST_F(FakeIpp, RedirectsWhileTheJobIsWatched) {
  FakeIppOptions o;
  o.jobQueries = FakeIppOptions::Http::Redirect;
  FakeIppPrinter printer(o);
  e2e::Session s(options(printer.uri()));
  ASSERT_EQ(s.waitExit(kLong), 160) << s.screenText() << s.stderrText();
  EXPECT_TRUE(isFatalReport(s.stdoutText(), 160));
  EXPECT_NE(s.stderrText().find("too many redirects"), std::string::npos) << s.stderrText();
  EXPECT_LT(printer.connectionCount(), 20);
  EXPECT_EQ(printer.documents().size(), 1u);
}

// A printer that takes the connection and never answers: the first screen comes within the probe's
// share of the time-out, not a whole one; the prompt says so, and a key typed while a request
// waits is read: Escape ends the program at once.
TEST_F(FakeIpp, PrinterThatNeverAnswers) {
  FakeIppOptions o;
  o.http = FakeIppOptions::Http::NeverAnswers;
  FakeIppPrinter printer(o);
  const auto start = std::chrono::steady_clock::now();
  e2e::Session s(options(printer.uri()));
  ASSERT_TRUE(s.waitForText("File:", seconds(10))) << s.screenText();
  ASSERT_TRUE(s.waitUntil([&] { return showsOperatorPrompt(s); }, seconds(15))) << s.screenText();
  EXPECT_LT(std::chrono::steady_clock::now() - start, seconds(10));
  EXPECT_NE(hint(s).find(": it does not answer"), std::string::npos) << hint(s);
  s.type("x");
  std::this_thread::sleep_for(milliseconds(200));
  s.type("\x1b");
  ASSERT_EQ(s.waitExit(seconds(5)), 1) << s.screenText();
}

// A printer that never answers holds the first look at it for the probe's share of the time-out
// (here 30 s): the main screen is up before that look, and no request but a job's document asks
// the printer for "100 Continue", for which libcups would wait a second more at every look.
TEST_F(FakeIpp, TheScreenComesBeforeTheFirstLookAtAPrinterThatNeverAnswers) {
  FakeIppOptions o;
  o.http = FakeIppOptions::Http::NeverAnswers;
  FakeIppPrinter printer(o);
  e2e::RunOptions run = options(printer.uri());
  run.env.push_back("QAXPRINT_TIMEOUT_MS=600000");
  e2e::Session s(run);
  ASSERT_TRUE(s.waitForText("QAX-Print  V2.1", seconds(10))) << s.screenText();
  EXPECT_TRUE(s.waitUntil([&] { return printer.connectionCount() == 1; }, seconds(10)));
  EXPECT_EQ(s.screenText().find("File:"), std::string::npos) << s.screenText();
  s.sendSignal(SIGTERM);
  s.waitExit(seconds(10));

  // At the usual short time-out: the looks ask for no "100 Continue".
  FakeIppPrinter silent(o);
  e2e::Session again(options(silent.uri()));
  ASSERT_TRUE(again.waitUntil([&] { return showsOperatorPrompt(again); }, seconds(15)))
      << again.screenText();
  again.type("\x1b");
  EXPECT_EQ(again.waitExit(seconds(5)), 1) << again.screenText();
  EXPECT_GE(silent.connectionCount(), 2);
  EXPECT_EQ(silent.smallRequestsExpectingContinue(), 0);
}

// A printer busy with another job is busy, not broken: the prompt says so, a key asks again, and
// the job is printed once it is taken.
TEST_F(FakeIpp, BusyPrinterGivesThePrompt) {
  FakeIppOptions o;
  o.busyJobs = 1;
  FakeIppPrinter printer(o);
  e2e::Session s(options(printer.uri()));
  ASSERT_TRUE(s.waitUntil([&] { return showsOperatorPrompt(s); }, kLong)) << s.screenText();
  EXPECT_NE(hint(s).find(": busy"), std::string::npos) << hint(s);
  s.type("x");
  ASSERT_EQ(s.waitExit(kLong), 0) << s.screenText() << s.stderrText();
  ASSERT_EQ(printer.documents().size(), 1u);
  EXPECT_TRUE(printer.documents().front() == printedToFile());
}

// A printer that took the whole document and then no longer knows the job (printers purge finished
// jobs) has printed it: exit 0, and a line that says the printer no longer reports it.
TEST_F(FakeIpp, JobForgottenAfterTheWholeDocumentIsPrinted) {
  FakeIppOptions o;
  o.forgetsJobs = true;
  FakeIppPrinter printer(o);
  e2e::Session s(options(printer.uri()));
  ASSERT_EQ(s.waitExit(kLong), 0) << s.screenText() << s.stderrText();
  EXPECT_NE(s.stderrText().find("no longer reports the job"), std::string::npos)
      << s.stderrText();
  EXPECT_EQ(printer.documents().size(), 1u);
}

// Document formats are MIME types, whose letter case does not count.
TEST_F(FakeIpp, FormatsInAnyLetterCase) {
  const std::string stream = printedToFile();
  struct Row {
    const char* format;
    const char* begins;  // the document's first bytes
  };
  const Row rows[] = {
      {"application/vnd.hp-pcl", " \x1b(10U"},
      {"APPLICATION/VND.HP-PCL", " \x1b(10U"},
      {"Application/PDF", "%PDF"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.format);
    FakeIppOptions o;
    o.formats = {row.format};
    FakeIppPrinter printer(o);
    e2e::Session s(options(printer.uri()));
    ASSERT_EQ(s.waitExit(kLong), 0) << s.screenText() << s.stderrText();
    ASSERT_EQ(printer.documents().size(), 1u);
    EXPECT_EQ(printer.documents().front().rfind(row.begins, 0), 0u);
    if (std::string(row.begins) != "%PDF") {
      EXPECT_TRUE(printer.documents().front() == stream);
    }
  }
}

// A raster printer's resolutions: the one nearest 300 dpi that a text page is sensibly drawn at;
// where it offers none, the fatal report with the DOS number, before a sheet is used.
TEST_F(FakeIpp, RasterResolutionsNoPageIsDrawnAt) {
  {
    FakeIppOptions o;
    o.formats = {"image/pwg-raster"};
    o.rasterDotsPerInch = {3000};
    FakeIppPrinter printer(o);
    e2e::Session s(options(printer.uri()));
    ASSERT_EQ(s.waitExit(kLong), 162) << s.screenText() << s.stderrText();
    EXPECT_TRUE(isFatalReport(s.stdoutText(), 162));
    EXPECT_NE(s.stderrText().find("3000 dpi"), std::string::npos) << s.stderrText();
    EXPECT_TRUE(printer.documents().empty());
  }
  {
    FakeIppOptions o;
    o.formats = {"image/pwg-raster"};
    o.rasterDotsPerInch = {5000, 3000, 600};
    FakeIppPrinter printer(o);
    e2e::Session s(options(printer.uri()));
    ASSERT_EQ(s.waitExit(kLong), 0) << s.screenText() << s.stderrText();
    ASSERT_EQ(printer.documents().size(), 1u);
    // The PWG raster page header: HWResolution at byte 276 of the stream (after "RaS2").
    const std::string doc = printer.documents().front();
    ASSERT_GT(doc.size(), 284u);
    EXPECT_EQ(doc.substr(0, 4), "RaS2");
    const auto be32 = [&](size_t at) {
      return (uint32_t(uint8_t(doc[at])) << 24) | (uint32_t(uint8_t(doc[at + 1])) << 16) |
             (uint32_t(uint8_t(doc[at + 2])) << 8) | uint32_t(uint8_t(doc[at + 3]));
    };
    EXPECT_EQ(be32(4 + 276), 600u);
  }
}

// The job is named after the file as it was found, not in the letter case the name was given in;
// while the printer prints it, an empty row says that the job is with the printer and what the
// printer reports, brought up to date as the program waits, and gone once the job is done.
TEST_F(FakeIpp, JobNameAndItsStateWhileThePrinterPrintsIt) {
  FakeIppOptions o;
  o.processingQueries = 15;  // "processing" for three seconds and more at the program's pace
  FakeIppPrinter printer(o);
  e2e::RunOptions run = options(printer.uri());
  run.argv = {e2e::programPath("qaxprint"), "demo"};
  e2e::Session s(run);
  const auto rowSays = [&](const std::string& text) {
    return s.rowText(13).find(text) != std::string::npos;
  };
  ASSERT_TRUE(s.waitUntil([&] { return rowSays("With the printer  : processing, 0 s"); }, kLong))
      << s.screenText();
  ASSERT_TRUE(s.waitUntil([&] { return rowSays("With the printer  : processing, 2 s"); }, kLong))
      << s.screenText();
  ASSERT_EQ(s.waitExit(kLong), 0) << s.screenText() << s.stderrText();
  EXPECT_EQ(s.rowText(13).find_first_not_of(' '), std::string::npos) << s.screenText();
  EXPECT_EQ(printer.jobNames(), std::vector<std::string>{"DEMO.APP"});
}

// A CUPS scheduler that does not answer (CUPS_SERVER at a port where none listens) is a printer
// that is not connected, not a queue that does not exist.
TEST_F(FakeIpp, CupsThatDoesNotAnswer) {
  const std::string server = "CUPS_SERVER=127.0.0.1:" + std::to_string(support::unusedPort());
  e2e::Session s(options("cups:Q1", {server}));
  ASSERT_TRUE(s.waitUntil([&] { return showsOperatorPrompt(s); }, kLong)) << s.screenText();
  EXPECT_NE(hint(s).find("CUPS does not answer"), std::string::npos) << hint(s);
  s.type("\x1b");
  ASSERT_EQ(s.waitExit(kLong), 1) << s.screenText();
}

}  // namespace
