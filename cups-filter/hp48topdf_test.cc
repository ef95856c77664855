// hp48topdf run as CUPS runs a filter: its PDF, read back by pdftotext, shows pclpreview's text
// view of hp48topcl's stream (qaxprint's job) for the same listing and options, on the job's or the
// queue's paper; what it refuses, it refuses with an ERROR: line and exit code 1.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/support/test_files.h"

namespace {

namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::splitLines;
using testsupport::writeFile;

constexpr std::chrono::seconds kLong(30);

// The trailer's weekday, date and time, which two runs print at different instants.
std::string withoutClock(const std::string& text) {
  static const std::regex clock("am [A-Za-z]+, den [0-9.]+ um [0-9:.]+ Uhr");
  return std::regex_replace(text, clock, "am WEEKDAY, den DATE um TIME Uhr");
}

// The text's lines word by word: pdftotext places words by their glyphs' positions and takes the
// blanks between and before them by its own measure, as one blank or more; every run of blanks is
// one blank here, and none stands at a line's ends.
std::string wordsOf(const std::string& text) {
  std::string out;
  for (const std::string& line : splitLines(text, "\n")) {
    std::string words;
    for (char c : line) {
      if (c == ' ' && (words.empty() || words.back() == ' ')) continue;
      words += c;
    }
    if (!words.empty() && words.back() == ' ') words.pop_back();
    out += words + "\n";
  }
  return out;
}

class Hp48topdf : public ::testing::Test {
 protected:
  e2e::DetachedResult run(const std::string& program, const std::vector<std::string>& args,
                          const std::vector<std::string>& env = {},
                          const std::string& stdinPath = "") {
    e2e::RunOptions o;
    o.argv = {program.find('/') == std::string::npos ? e2e::programPath(program) : program};
    o.argv.insert(o.argv.end(), args.begin(), args.end());
    o.cwd = dir_.string();
    o.env = env;
    o.env.push_back("TMPDIR=" + tmp_.string());
    if (!stdinPath.empty()) o.stdinPath = stdinPath;
    return e2e::runWithoutTerminal(o, kLong);
  }

  // The filter's run for a job with `options` on `listing`; the PDF in pdf.pdf.
  e2e::DetachedResult filter(const std::string& options, const std::string& listing,
                             const std::vector<std::string>& env = {}) {
    e2e::DetachedResult r = run("hp48topdf", {"7", "someone", "CLOCK.APP", "1", options, listing},
                                env);
    writeFile(dir_ / "pdf.pdf", r.stdoutText);
    return r;
  }

  std::string pdfText() {
    return run("/usr/bin/pdftotext", {"-layout", "-enc", "UTF-8", "pdf.pdf", "-"}).stdoutText;
  }
  std::string pdfPageSize() {
    for (const std::string& line : splitLines(run("/usr/bin/pdfinfo", {"pdf.pdf"}).stdoutText,
                                              "\n"))
      if (line.starts_with("Page size:")) return line;
    return "";
  }

  // pclpreview's text view of hp48topcl's stream, pages ended by form feeds as pdftotext ends
  // them.
  std::string textView(const std::vector<std::string>& flags, const std::string& listing,
                       const std::string& paper) {
    std::vector<std::string> args = flags;
    args.insert(args.end(), {"-o", "stream.pcl", listing});
    EXPECT_EQ(run("hp48topcl", args).exitCode, 0);
    return run("pclpreview", {"--text", "--paper=" + paper, "stream.pcl"}).stdoutText + "\f";
  }

  void TearDown() override { EXPECT_TRUE(testsupport::directoryEntries(tmp_).empty()); }

  testsupport::TempDir tempDir_{"hp48topdf"};
  fs::path dir_ = tempDir_.path();
  fs::path tmp_ = [this] {
    fs::create_directory(dir_ / "tmp");
    return dir_ / "tmp";
  }();
};

TEST_F(Hp48topdf, PagesAsPclpreviewShowsQaxprintsJob) {
  struct Case {
    const char* options;          // the job's
    std::vector<std::string> flags;  // hp48topcl's for the same job
    const char* paper;
    const char* pageSize;         // as pdfinfo gives it
  };
  const Case cases[] = {
      {"media=iso_a4_210x297mm", {}, "A4", "Page size:       595.276 x 841.89 pts (A4)"},
      {"hp48-keep-head media=na_letter_8.5x11in", {"-k"}, "letter",
       "Page size:       612 x 792 pts (letter)"},
      {"hp48-author=true PageSize=Letter", {"-a"}, "letter",
       "Page size:       612 x 792 pts (letter)"},
      {"hp48-author hp48-keep-head=yes media=a4", {"-a", "-k"}, "A4",
       "Page size:       595.276 x 841.89 pts (A4)"},
  };
  std::vector<fs::path> listings = testsupport::listingsIn(DATA_DIR);
  for (const fs::path& p : testsupport::listingsIn(fs::path(DATA_DIR) / "forms"))
    if (p.filename() != "BINARY.APP") listings.push_back(p);
  listings.push_back(fs::path(EXAMPLES_DIR) / "DEMO.APP");
  for (const fs::path& listing : listings) {
    for (const Case& c : cases) {
      SCOPED_TRACE(listing.filename().string() + " " + c.options);
      e2e::DetachedResult r = filter(c.options, listing.string());
      ASSERT_EQ(r.exitCode, 0) << r.stderrText;
      EXPECT_NE(r.stderrText.find("INFO: hp48topdf: "), std::string::npos) << r.stderrText;
      EXPECT_EQ(wordsOf(withoutClock(pdfText())),
                wordsOf(withoutClock(textView(c.flags, listing, c.paper))));
      EXPECT_EQ(pdfPageSize(), c.pageSize);
    }
  }
}

// The options change the pages as qaxprint's +a and +k change its printout.
TEST_F(Hp48topdf, AuthorAndKeepHeadChangeThePages) {
  const std::string listing = fs::path(EXAMPLES_DIR) / "DEMO.APP";
  ASSERT_EQ(filter("", listing).exitCode, 0);
  std::string plain = wordsOf(pdfText());
  ASSERT_EQ(filter("hp48-author", listing).exitCode, 0);
  std::string author = wordsOf(pdfText());
  ASSERT_EQ(filter("hp48-keep-head", listing).exitCode, 0);
  std::string head = wordsOf(pdfText());
  EXPECT_TRUE(plain.starts_with("/V DEMO")) << plain;
  EXPECT_TRUE(author.starts_with("Ausdruck wurde erstellt mit QAX-Druck V2.1 written by"))
      << author;
  EXPECT_NE(author.find("Das Zeichen ←┘ steht für Carriage Return !"), std::string::npos);
  EXPECT_EQ(plain.find("Carriage Return"), std::string::npos);
  EXPECT_TRUE(head.starts_with("%%HP:")) << head;
}

// Without a file argument the listing is standard input; without the job's paper, the PPD's.
TEST_F(Hp48topdf, StandardInputAndThePpdsPaper) {
  const std::string listing = fs::path(EXAMPLES_DIR) / "DEMO.APP";
  writeFile(dir_ / "letter.ppd", "*PPD-Adobe: \"4.3\"\n*DefaultPageSize: Letter\n");
  writeFile(dir_ / "a4.ppd", "*PPD-Adobe: \"4.3\"\n*DefaultPageSize: A4\n");
  for (const char* paper : {"letter", "a4"}) {
    SCOPED_TRACE(paper);
    e2e::DetachedResult r =
        run("hp48topdf", {"7", "someone", "DEMO.APP", "1", ""},
            {"PPD=" + (dir_ / (std::string(paper) + ".ppd")).string()}, listing);
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    writeFile(dir_ / "pdf.pdf", r.stdoutText);
    EXPECT_NE(pdfPageSize().find(std::string("(") + (paper[0] == 'a' ? "A4" : "letter") + ")"),
              std::string::npos);
    EXPECT_EQ(wordsOf(pdfText()),
              wordsOf(textView({}, listing, paper)));
  }
}

TEST_F(Hp48topdf, RefusesWithAnErrorLine) {
  fs::copy_file(fs::path(DATA_DIR) / "forms/BINARY.APP", dir_ / "BIN.APP");
  struct Case {
    std::vector<std::string> args;
    const char* said;  // on standard error
  };
  const Case cases[] = {
      {{"7", "someone", "BIN.APP", "1", "", "BIN.APP"},
       "ERROR: hp48topdf: the document is a binary calculator object, not a listing"},
      {{"7", "someone", "X.APP", "1", "", "MISSING.APP"},
       "ERROR: hp48topdf: cannot open MISSING.APP: No such file or directory"},
      {{"7", "someone", "X.APP", "1", "hp48-author=perhaps", "BIN.APP"},
       "ERROR: hp48topdf: the job option hp48-author takes true or false, not \"perhaps\""},
      {{"7", "someone", "X.APP", "1"}, "Usage: hp48topdf job-id user title copies options [file]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    e2e::DetachedResult r = run("hp48topdf", c.args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.stdoutText, "");
    EXPECT_TRUE(r.stderrText.starts_with(c.said)) << r.stderrText;
  }
}

// Run by a person with one argument (CUPS always gives five or six), the filter shows its help or
// its version on standard output, exit code 0; a job title such as "--help" stays a title.
TEST_F(Hp48topdf, HelpAndVersionForAPerson) {
  for (const char* ask : {"--help", "-h", "/?"}) {
    e2e::DetachedResult help = run("hp48topdf", {ask});
    EXPECT_EQ(help.exitCode, 0) << ask;
    EXPECT_TRUE(help.stdoutText.starts_with("Usage: hp48topdf job-id user title copies options"))
        << help.stdoutText;
    EXPECT_NE(help.stdoutText.find("lp "), std::string::npos) << help.stdoutText;
  }
  e2e::DetachedResult version = run("hp48topdf", {"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_TRUE(version.stdoutText.starts_with("hp48topdf ")) << version.stdoutText;
  e2e::DetachedResult job = run("hp48topdf", {"7", "someone", "--help", "1", "", "MISSING.APP"});
  EXPECT_EQ(job.exitCode, 1);
  EXPECT_TRUE(job.stderrText.starts_with("ERROR: hp48topdf: cannot open MISSING.APP"))
      << job.stderrText;
}

}  // namespace
