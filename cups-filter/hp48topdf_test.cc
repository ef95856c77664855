// hp48topdf run as CUPS runs a filter: its PDF, read back by pdftotext, shows pclpreview's text
// view of hp48topcl's stream (qaxprint's job) for the same listing and options, on the job's or the
// queue's paper; what it refuses, it refuses with an ERROR: line and exit code 1, as it fails a
// listing that changes while it is read; a listing with nothing to print gives no page, and a FIFO
// is waited for.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/support/fifo_output.h"
#include "tests/support/ordinary_user.h"
#include "tests/support/test_files.h"

namespace {

namespace fs = std::filesystem;
using support::readFile;
using support::splitLines;
using support::writeFile;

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
  e2e::RunOptions options(const std::string& program, const std::vector<std::string>& args,
                          const std::vector<std::string>& env = {}) {
    e2e::RunOptions o;
    o.argv = {program.find('/') == std::string::npos ? e2e::programPath(program) : program};
    o.argv.insert(o.argv.end(), args.begin(), args.end());
    o.cwd = dir_.string();
    o.env = {"TMPDIR=" + tmp_.string()};  // unless `env` gives another
    o.env.insert(o.env.end(), env.begin(), env.end());
    return o;
  }

  e2e::DetachedResult run(const std::string& program, const std::vector<std::string>& args,
                          const std::vector<std::string>& env = {},
                          const std::string& stdinPath = "") {
    e2e::RunOptions o = options(program, args, env);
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

  void TearDown() override { EXPECT_TRUE(support::directoryEntries(tmp_).empty()); }

  support::TempDir tempDir_{"hp48topdf"};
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
  std::vector<fs::path> listings = support::listingsIn(DATA_DIR);
  for (const fs::path& p : support::listingsIn(fs::path(DATA_DIR) / "forms"))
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
// The job's notes, as qaxprint shows them on its screen, as CUPS's lines: a UTF-8 listing without
// a head marker, with a character the calculator lacks and a byte that is not UTF-8.
TEST_F(Hp48topdf, TellsTheJobsNotesAsCupsLines) {
  writeFile(dir_ / "NOTES.APP", "\xc2\xab \xe2\x82\xac \xc2\xbb caf\xe9 \xc2\xab\r\n");
  e2e::DetachedResult r = filter("", (dir_ / "NOTES.APP").string());
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  for (const char* line :
       {"WARNING: hp48topdf: no head marker /V found: the whole file was printed\n",
        "INFO: hp48topdf: 1 character not in the calculator's set printed as ?\n",
        "INFO: hp48topdf: 1 byte not UTF-8 printed as the calculator's characters\n"})
    EXPECT_NE(r.stderrText.find(line), std::string::npos) << line << r.stderrText;
}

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
  // Files that CUPS types as listings by their names alone.
  writeFile(dir_ / "DOC.APP", "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj\n<< >>\nendobj\n");
  writeFile(dir_ / "PICTURE.app", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
  // A sparse file just past the largest listing, which takes no room on the disk.
  writeFile(dir_ / "BIG.APP", "");
  fs::resize_file(dir_ / "BIG.APP", (uint64_t{256} << 20) + 1);
  writeFile(dir_ / "SELF.APP", "/V SELF\r\n");
  struct Case {
    std::vector<std::string> args;
    const char* said;  // on standard error
  };
  const Case cases[] = {
      {{"7", "someone", "BIN.APP", "1", "", "BIN.APP"},
       "ERROR: hp48topdf: the document is a binary calculator object, not a listing"},
      {{"7", "someone", "DOC.APP", "1", "", "DOC.APP"},
       "ERROR: hp48topdf: the document is a PDF document, not an HP48 listing\n"},
      {{"7", "someone", "PICTURE.app", "1", "", "PICTURE.app"},
       "ERROR: hp48topdf: the document is a PNG image, not an HP48 listing\n"},
      {{"7", "someone", "X.APP", "1", "", "/dev/zero"},
       "ERROR: hp48topdf: cannot read /dev/zero: it is a device, not a listing"},
      {{"7", "someone", "BIG.APP", "1", "", "BIG.APP"},
       "ERROR: hp48topdf: cannot read BIG.APP: it is larger than 256 MiB"},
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
  // Standard output appended to the listing itself would never end.
  const char* appending = "exec \"$1\" 7 u SELF.APP 1 '' SELF.APP >>SELF.APP";
  e2e::DetachedResult self =
      run("/bin/sh", {"-c", appending, "sh", e2e::programPath("hp48topdf")});
  EXPECT_EQ(self.exitCode, 1);
  EXPECT_TRUE(self.stderrText.starts_with(
      "ERROR: hp48topdf: cannot write to standard output: it is the listing"))
      << self.stderrText;
  EXPECT_EQ(readFile(dir_ / "SELF.APP"), "/V SELF\r\n");
  // A PDF past the file-size limit is a failed write, not a job ended by SIGXFSZ.
  const char* limited = "ulimit -f 4 && exec \"$1\" 7 u DEMO.APP 1 '' \"$2\" >out.pdf";
  e2e::DetachedResult big = run("/bin/sh", {"-c", limited, "sh", e2e::programPath("hp48topdf"),
                                            (fs::path(EXAMPLES_DIR) / "DEMO.APP").string()});
  EXPECT_EQ(big.exitCode, 1);
  EXPECT_TRUE(big.stderrText.starts_with("ERROR: hp48topdf: cannot write"))
      << big.stderrText;
}

// A listing with nothing to print uses no sheet, as in qaxprint: no PDF at all, one INFO line, the
// exit code of a job done (CUPS's next filter takes an empty document as a job without pages).
TEST_F(Hp48topdf, NoPageForAListingWithNothingToPrint) {
  writeFile(dir_ / "BLANK.APP", " \r\n\t\r\n");
  for (const bool piped : {false, true}) {
    SCOPED_TRACE(piped ? "on standard input" : "in a file");
    std::vector<std::string> args = {"7", "someone", "BLANK.APP", "1", "hp48-author"};
    if (!piped) args.push_back("BLANK.APP");
    e2e::DetachedResult r = run("hp48topdf", args, {}, piped ? (dir_ / "BLANK.APP").string() : "");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.stdoutText, "");
    EXPECT_EQ(r.stderrText,
              "INFO: hp48topdf: the document is empty: nothing to print, no sheet used\n");
  }
}

// A FIFO given as the listing is waited for until a program writes into it, with an INFO line;
// the pages are its writer's listing.
TEST_F(Hp48topdf, AFifoWaitsForItsWriter) {
  const std::string demo = fs::path(EXAMPLES_DIR) / "DEMO.APP";
  ASSERT_EQ(filter("", demo).exitCode, 0);
  const std::string fromFile = wordsOf(pdfText());
  const fs::path fifo = dir_ / "listing.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  e2e::Session waiting(options("hp48topdf", {"7", "someone", "DEMO.APP", "1", "", fifo.string()}));
  const std::string note = "INFO: hp48topdf: waiting for a program to write the listing into the "
                           "FIFO " + fifo.string() + "\n";
  ASSERT_TRUE(waiting.waitUntil([&] { return waiting.stderrText() == note; }, kLong))
      << waiting.stderrText();
  // The filter holds the FIFO's other side: the open does not wait.
  const std::string listing = readFile(demo);
  const int writer = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(write(writer, listing.data(), listing.size()), static_cast<ssize_t>(listing.size()));
  ASSERT_EQ(close(writer), 0);
  EXPECT_EQ(waiting.waitExit(kLong), 0) << waiting.stderrText();
  writeFile(dir_ / "pdf.pdf", waiting.stdoutText());
  EXPECT_EQ(wordsOf(pdfText()), fromFile);
}

// A listing that changes while the filter reads it, cut short, grown or written over in place,
// fails the job with an ERROR line and exit code 1, however many pages have gone: never a part of
// a listing printed as if it were all of it. The change comes once the PDF has begun, while the
// FIFO of standard output holds the filter back.
TEST_F(Hp48topdf, AListingThatChangesWhileItIsReadFailsTheJob) {
  const support::ChangingListing listing(dir_ / "BIG.APP", size_t{8} << 20);
  for (const auto& [what, change] : listing.changes()) {
    SCOPED_TRACE(what);
    listing.writeAnew();
    fs::remove(dir_ / "out.fifo");
    const support::FifoRun r = support::runReadingOutput(
        options("hp48topdf", {"7", "someone", "BIG.APP", "1", "", "BIG.APP"}), dir_ / "out.fifo",
        change);
    EXPECT_EQ(r.result.exitCode, 1);
    EXPECT_TRUE(r.result.stderrText.starts_with(
        "ERROR: hp48topdf: cannot read BIG.APP: it changed while it was read"))
        << r.result.stderrText;
    EXPECT_TRUE(r.output.starts_with("%PDF-"));
    EXPECT_EQ(r.output.find("%%EOF"), std::string::npos);
  }
}

// A listing in a file is read where it is, with no temporary file: a TMPDIR that is missing, closed
// to the user or read-only does not stop the job. One on a pipe is kept in TMPDIR, and when it
// cannot be, the job fails as every failed job of a CUPS filter does: exit code 1.
TEST_F(Hp48topdf, ATmpdirThatTakesNoFileFailsOnlyAPipedJobAndWithOne) {
  // The checkout may lie in a folder closed to the ordinary user: the listing is a copy in the
  // test's own folder, opened to all.
  const std::string listing = dir_ / "DEMO.APP";
  fs::copy_file(fs::path(EXAMPLES_DIR) / "DEMO.APP", listing);
  fs::permissions(dir_, fs::perms::group_exec | fs::perms::others_exec, fs::perm_options::add);
  fs::permissions(listing, fs::perms::group_read | fs::perms::others_read, fs::perm_options::add);
  const fs::path closed = dir_ / "closed";
  fs::create_directory(closed);
  fs::permissions(closed, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read |
                              fs::perms::others_exec);
  const fs::path disk = dir_ / "disk";  // a read-only tmpfs in a mount namespace of its own
  fs::create_directory(disk);
  std::string unshare;
  const std::string quiet = " 2>" + (dir_ / "unshare.err").string();
  if (std::system(("unshare -rm true" + quiet).c_str()) == 0)
    unshare = "-rm";
  else if (geteuid() == 0 && std::system(("unshare -m true" + quiet).c_str()) == 0)
    unshare = "-m";
  enum class Tmpdir { Missing, Closed, ReadOnly };
  struct Case {
    const char* what;
    Tmpdir tmpdir;
  };
  const Case cases[] = {
      {"a missing TMPDIR", Tmpdir::Missing},
      {"a TMPDIR the user may not write to", Tmpdir::Closed},
      {"a read-only TMPDIR", Tmpdir::ReadOnly},
  };
  support::OrdinaryUser user;
  for (const Case& c : cases) {
    for (const bool piped : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (piped ? ", the listing on a pipe" : ", in a file"));
      // $1 the listing, then the filter's command line; the pipe's writer is the test's user.
      std::vector<std::string> filter = {e2e::programPath("hp48topdf"), "7", "someone",
                                         "DEMO.APP", "1", ""};
      if (!piped) filter.push_back(listing);
      std::string tmpdir = (dir_ / "missing").string();
      std::string script = piped ? "l=$1; shift; cat \"$l\" | exec \"$@\"" : "shift; exec \"$@\"";
      if (c.tmpdir == Tmpdir::Closed) {
        tmpdir = closed.string();
        if (!user.take(filter, "/dev/null")) GTEST_SKIP() << "no ordinary user here";
      } else if (c.tmpdir == Tmpdir::ReadOnly) {
        if (unshare.empty()) GTEST_SKIP() << "no mount namespace here";
        tmpdir = disk.string();
        script = "mount -t tmpfs -o ro tmpfs \"$TMPDIR\" || exit 90\n" + script;
      }
      std::vector<std::string> args = {"-c", script, "sh", listing};
      args.insert(args.end(), filter.begin(), filter.end());
      if (c.tmpdir == Tmpdir::ReadOnly) args.insert(args.begin(), {unshare, "/bin/sh"});
      e2e::DetachedResult r = run(c.tmpdir == Tmpdir::ReadOnly ? "/usr/bin/unshare" : "/bin/sh",
                                  args, {"TMPDIR=" + tmpdir});
      if (!piped) {
        EXPECT_EQ(r.exitCode, 0) << r.stderrText;
        EXPECT_TRUE(r.stdoutText.starts_with("%PDF-"));
        continue;
      }
      EXPECT_EQ(r.exitCode, 1);
      EXPECT_EQ(r.stdoutText, "");
      EXPECT_TRUE(r.stderrText.starts_with("ERROR: hp48topdf: cannot make a temporary file in " +
                                           tmpdir + ": "))
          << r.stderrText;
    }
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
