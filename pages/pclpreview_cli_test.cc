// The pclpreview program as a user runs it: real files, standard input, pdfinfo on its PDFs.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/support/ordinary_user.h"
#include "tests/support/png_reader.h"
#include "tests/support/test_files.h"

namespace {

using support::writeFile;

// A generous bound for one run, only so that a program that hangs fails instead.
constexpr std::chrono::seconds kLong(30);

struct Result {
  int exitCode;
  std::string out;
  std::string err;
};

class PclpreviewProgram : public testing::Test {
 protected:
  // Runs pclpreview with `args`, standard input from `stdinPath`, standard output to `stdoutPath`
  // (captured when empty), and the environment changed by "NAME=value" or a bare "NAME" (removed).
  Result run(const std::vector<std::string>& args, const std::string& stdinPath = "/dev/null",
             const std::vector<std::string>& env = {}, const std::string& stdoutPath = "") {
    e2e::RunOptions options;
    options.argv = {e2e::programPath("pclpreview")};
    options.argv.insert(options.argv.end(), args.begin(), args.end());
    options.env = env;
    options.stdinPath = stdinPath;
    options.stdoutPath = stdoutPath;
    e2e::DetachedResult r = e2e::runWithoutTerminal(options, kLong);
    EXPECT_TRUE(r.exitCode >= 0 && r.exitCode < 128) << "ended by a signal or hung: " << r.exitCode;
    return {r.exitCode, r.stdoutText, r.stderrText};
  }

  std::string fixture(const std::string& name, const std::string& bytes) {
    std::string path = dir_ + "/" + name;
    writeFile(path, bytes);
    return path;
  }

  support::TempDir tempDir_{"pclpreview_cli"};
  std::string dir_ = tempDir_.path();
};

// What pdfinfo says of a PDF, on standard output or standard error.
std::string pdfInfo(const std::string& pdf) {
  e2e::RunOptions options;
  options.argv = {"pdfinfo", pdf};
  e2e::DetachedResult r = e2e::runWithoutTerminal(options, kLong);
  return r.stdoutText + r.stderrText;
}

// The "Pages:" figure of pdfinfo's report, -1 without one.
int pageCount(const std::string& info) {
  size_t at = info.find("Pages:");
  if (at == std::string::npos) return -1;
  return std::stoi(info.substr(at + 6));
}

TEST_F(PclpreviewProgram, SkipsUnknownEscapeSequencesAndSaysSoOnce) {
  std::string in = fixture("job.pcl",
                           "\x1b" "E\x1b&l0o26a0E\x1b*t300R\x1b*r1A\x1b*b4W\x1b\x0c\r\n"
                           "\x1b*rB\x1b(10U \xae\x1a\xaf\x0c");
  Result r = run({in});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, " «→»\n");
  EXPECT_EQ(r.err, "pclpreview: skipped 1 escape sequence that a text page does not use\n");
}

TEST_F(PclpreviewProgram, BadInputGivesAMessageOrAnEmptyPage) {
  std::string noise;
  uint32_t x = 12345;
  for (int i = 0; i < 200000; ++i) {
    x = x * 1103515245 + 12345;
    noise += static_cast<char>(x >> 24);
  }
  struct Row {
    std::string name;
    std::string bytes;
    std::string out;     // the text view; "*" for any
    std::string err;     // a part of standard error
    int pages;           // of the PDF; 0 for at least one
  };
  const Row rows[] = {
      {"truncated", "AB\x1b(s1", "AB\n", "ends inside an escape sequence", 1},
      {"truncated-data", "AB\x1b*b400Wxyz", "AB\n", "ends inside an escape sequence", 1},
      {"empty", "", "", "the stream is empty: one empty page", 1},
      {"noise", noise, "*", "", 0},
  };
  for (const Row& row : rows) {
    std::string in = fixture(row.name, row.bytes);
    Result text = run({"--text"}, in);
    EXPECT_EQ(text.exitCode, 0) << row.name;
    if (row.out != "*") {
      EXPECT_EQ(text.out, row.out) << row.name;
    }
    EXPECT_NE(text.err.find(row.err), std::string::npos) << row.name << ": " << text.err;
    std::string pdf = dir_ + "/" + row.name + ".pdf";
    Result image = run({"-o", pdf, in});
    EXPECT_EQ(image.exitCode, 0) << row.name;
    int pages = pageCount(pdfInfo(pdf));
    if (row.pages > 0) {
      EXPECT_EQ(pages, row.pages) << row.name;
    } else {
      EXPECT_GE(pages, 1) << row.name;
    }
  }
}

TEST_F(PclpreviewProgram, ReadsAFileOrStandardInput) {
  std::string in = fixture("job.pcl", "\xae\x0c");
  EXPECT_EQ(run({in}).out, "«\n");
  EXPECT_EQ(run({}, in).out, "«\n");
  EXPECT_EQ(run({"-"}, in).out, "«\n");
  EXPECT_EQ(run({"--text", "-o", dir_ + "/x.pdf"}, in).out, "«\n");
  EXPECT_EQ(run({"-o", dir_ + "/x.pdf"}, in).out, "");
}

TEST_F(PclpreviewProgram, PaperComesFromTheOptionThenTheSystemThenA4) {
  std::string in = fixture("job.pcl", "A\x0c");
  std::string pdf = dir_ + "/p.pdf";
  struct Row {
    std::vector<std::string> options;
    std::string papersize;  // PAPERSIZE for libpaper; "" removes it
    std::string size;       // as pdfinfo gives it
  };
  const Row rows[] = {
      {{"--paper", "letter"}, "a4", "612 x 792 pts (letter)"},
      {{"--paper=A4"}, "letter", "595.276 x 841.89 pts (A4)"},
      {{}, "letter", "612 x 792 pts (letter)"},
      {{}, "a4", "595.276 x 841.89 pts (A4)"},
      {{}, "legal", "595.276 x 841.89 pts (A4)"},
  };
  for (const Row& row : rows) {
    std::vector<std::string> args = row.options;
    args.insert(args.end(), {"-o", pdf, in});
    Result r = run(args, "/dev/null", {"PAPERSIZE=" + row.papersize});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(pdfInfo(pdf).find(row.size), std::string::npos) << row.papersize;
  }
}

TEST_F(PclpreviewProgram, CommandLineErrorsAndHelp) {
  std::string in = fixture("job.pcl", "A");
  struct Row {
    std::vector<std::string> args;
    int exitCode;
    std::string err;  // a part of standard error
  };
  const Row rows[] = {
      {{"--paper", "legal", in}, 2, "unknown paper 'legal' (A4 or letter)"},
      {{"-o", dir_ + "/out.txt", in}, 2, "must end in .pdf or .png"},
      {{"-o"}, 2, "needs an argument"},
      {{"--colour"}, 2, "unknown option '--colour'"},
      {{in, in}, 2, "only one input file"},
      {{dir_ + "/missing.pcl"}, 2, "cannot open " + dir_ + "/missing.pcl: No such file"},
      {{"-o", dir_ + "/no/such/dir/x.pdf", in}, 3, "cannot create"},
      {{"-o", dir_ + "/no/such/dir/x.png", in}, 3,
       "cannot create " + dir_ + "/no/such/dir/x-1.png"},
  };
  for (const Row& row : rows) {
    Result r = run(row.args);
    EXPECT_EQ(r.exitCode, row.exitCode) << row.err;
    EXPECT_NE(r.err.find(row.err), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "") << "standard output holds only the text view";
  }
  Result help = run({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.out.rfind("Usage: pclpreview [OPTION]... [FILE]\n", 0), 0u);
  EXPECT_NE(help.out.find("NAME-1.png"), std::string::npos);
  // It reads on an 80-column terminal without wrapping.
  std::istringstream helpLines(help.out);
  for (std::string line; std::getline(helpLines, line);) EXPECT_LT(line.size(), 80u) << line;
  EXPECT_EQ(run({"-h"}).out, help.out);
  EXPECT_EQ(run({"/?"}).out, help.out);
  Result version = run({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out.rfind("pclpreview ", 0), 0u);
}

// Standard input that is a terminal is read, after a line that says so: no silent wait.
// The characters a PDF's font draws, as its ToUnicode map lists them ("0393 " for Γ).
std::string drawnCharacters(const std::string& pdf) {
  return support::commandOutput(
      "qpdf --qdf --object-streams=disable " + pdf +
      " - | sed -n '/beginbfchar/,/endbfchar/s/^<[0-9A-F]*><\\([0-9A-F]*\\)>$/\\1/p'"
      " | tr '\\n' ' '");
}

// qaxprint's γ and ∫, which the DeskJet prints as Γ and as ⌡ under ⌠, are drawn as themselves;
// --deskjet draws the DeskJet's glyphs, in the PDF and on the PNG page, and leaves the text view
// as it is.
TEST_F(PclpreviewProgram, DeskjetDrawsTheDeskJetsGlyphs) {
  const std::string in = fixture("greek.pcl", "\x1b(10U\xe2 \xf5\x08\xf4\r\n");
  ASSERT_EQ(run({"-o", dir_ + "/calc.pdf", in}).exitCode, 0);
  ASSERT_EQ(run({"--deskjet", "-o", dir_ + "/desk.pdf", in}).exitCode, 0);
  // The calculator's look draws ∫ smaller, framed by blanks.
  EXPECT_EQ(drawnCharacters(dir_ + "/calc.pdf"), "0020 03B3 222B ");
  EXPECT_EQ(drawnCharacters(dir_ + "/desk.pdf"), "0393 2320 2321 ");
  ASSERT_EQ(run({"-o", dir_ + "/calc.png", in}).exitCode, 0);
  ASSERT_EQ(run({"--deskjet", "-o", dir_ + "/desk.png", in}).exitCode, 0);
  EXPECT_NE(support::readFile(dir_ + "/calc-1.png"), support::readFile(dir_ + "/desk-1.png"));
  EXPECT_EQ(run({"--deskjet", in}).out, "γ ∫\n");
  EXPECT_EQ(run({in}).out, "γ ∫\n");
}

TEST_F(PclpreviewProgram, SaysWhenItReadsATerminal) {
  e2e::RunOptions options;
  options.argv = {e2e::programPath("pclpreview")};
  options.stdinPath = "/dev/tty";  // the session's own terminal
  e2e::Session s(options);
  s.settle();
  s.type("A\r\x04");
  ASSERT_EQ(s.waitExit(), 0) << s.stderrText();
  EXPECT_EQ(s.stderrText(),
            "pclpreview: reading the printer stream from the terminal; end it with Ctrl-D\n");
  EXPECT_EQ(s.stdoutText().rfind("A", 0), 0u) << s.stdoutText();
}

// Through FIFOs, as from a printer stream still being written: a page's text comes out when its
// form feed arrives, before the stream ends.
TEST_F(PclpreviewProgram, WritesEachPageWhenItEnds) {
  const std::string input = dir_ + "/in.fifo";
  const std::string output = dir_ + "/out.fifo";
  ASSERT_EQ(mkfifo(input.c_str(), 0600), 0);
  ASSERT_EQ(mkfifo(output.c_str(), 0600), 0);
  // The reader is there first, so the program's open of its standard output does not wait.
  const int out = open(output.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(out, 0);
  e2e::RunOptions options;
  options.argv = {e2e::programPath("pclpreview"), "--text"};
  options.stdinPath = input;
  options.stdoutPath = output;
  e2e::Session s(options);
  // The writer's open succeeds once the program has opened its standard input.
  int in = -1;
  ASSERT_TRUE(s.waitUntil([&] {
    in = open(input.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    return in >= 0;
  }));
  auto readSome = [out]() {
    pollfd ready{out, POLLIN, 0};
    // A generous bound, only so that a program that holds pages back fails instead of hanging.
    EXPECT_EQ(poll(&ready, 1, 30000), 1) << "no output before the stream ended";
    char buffer[256];
    ssize_t n = ready.revents ? read(out, buffer, sizeof buffer) : 0;
    return std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0);
  };
  ASSERT_EQ(write(in, "A\f", 2), 2);
  EXPECT_EQ(readSome(), "A\n");
  ASSERT_EQ(write(in, "B", 1), 1);
  close(in);
  std::string rest;
  for (std::string part; !(part = readSome()).empty();) rest += part;
  EXPECT_EQ(rest, "\f B\n");
  close(out);
  EXPECT_EQ(s.waitExit(kLong), 0) << s.stderrText();
}

// Everything in the test's folder but the names given.
std::set<std::string> othersIn(const std::string& dir, std::set<std::string> known) {
  std::set<std::string> others;
  for (const std::string& name : support::directoryEntries(dir))
    if (!known.contains(name)) others.insert(name);
  return others;
}

// A file of another format, given by mistake, is refused in one plain line with the DOS error for
// invalid data, before any output is made: an earlier output file stays as it was. The files are
// made by their own makers: pclpreview's own PDF, gzip, and the program itself.
TEST_F(PclpreviewProgram, OtherFormatsAreRefused) {
  const std::string job = fixture("job.pcl", "\x1b(10U A\f");
  const std::string madePdf = dir_ + "/made.pdf";
  ASSERT_EQ(run({"-o", madePdf, job}).exitCode, 0);
  const std::string gzip = "gzip -k '" + job + "'";
  ASSERT_EQ(std::system(gzip.c_str()), 0) << gzip;
  const std::string program = e2e::programPath("pclpreview");
  const std::string earlier = fixture("out.pdf", "an earlier PDF");
  // Columns: the input file, whether it comes on standard input, what it is said to be.
  struct Case {
    std::string input;
    bool onStandardInput;
    std::string format;
  };
  const Case cases[] = {
      {program, false, "an ELF program or library"},
      {madePdf, false, "a PDF document"},
      {job + ".gz", true, "gzip-compressed data"},
  };
  for (const Case& c : cases) {
    for (const std::vector<std::string>& output :
         {std::vector<std::string>{"-o", earlier}, std::vector<std::string>{"--text"}}) {
      SCOPED_TRACE(c.input + " " + output.front());
      std::vector<std::string> args = output;
      if (!c.onStandardInput) args.push_back(c.input);
      Result r = run(args, c.onStandardInput ? c.input : "/dev/null");
      EXPECT_EQ(r.exitCode, 13);
      const std::string name = c.onStandardInput ? "standard input" : c.input;
      EXPECT_EQ(r.err, "pclpreview: " + name + " is " + c.format +
                           ", not a printer stream (PCL) (give pclpreview the file that qaxprint "
                           "printed into)\n");
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(support::readFile(earlier), "an earlier PDF");
      EXPECT_EQ(othersIn(dir_, {"job.pcl", "job.pcl.gz", "made.pdf", "out.pdf"}),
                std::set<std::string>{});
    }
  }
}

// A listing given instead of the printer stream made of it is refused in one line that points to
// hp48topcl, before any output is made; hp48topcl's stream of it is laid out.
TEST_F(PclpreviewProgram, ListingsAreRefusedWithAPointerToHp48topcl) {
  const std::string listing =
      fixture("DEMO.APP", "%%HP: T(3)A(D)F(.);\r\n\\<< \\-> r '\\pi*r^2' \\>>\r\n");
  const std::string earlier = fixture("out.pdf", "an earlier PDF");
  for (const std::vector<std::string>& output :
       {std::vector<std::string>{"-o", earlier}, std::vector<std::string>{"--text"}}) {
    SCOPED_TRACE(output.front());
    for (bool onStandardInput : {false, true}) {
      std::vector<std::string> args = output;
      if (!onStandardInput) args.push_back(listing);
      Result r = run(args, onStandardInput ? listing : "/dev/null");
      EXPECT_EQ(r.exitCode, 13);
      const std::string name = onStandardInput ? "standard input" : listing;
      EXPECT_EQ(r.err, "pclpreview: " + name +
                           " is an HP48 listing, not a printer stream (PCL) (make its printer "
                           "stream with hp48topcl: hp48topcl " +
                           (onStandardInput ? "LISTING" : listing) + " | pclpreview)\n");
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(support::readFile(earlier), "an earlier PDF");
    }
  }
  const std::string stream = dir_ + "/demo.pcl";
  const std::string convert = e2e::programPath("hp48topcl") + " -k -o " + stream + " " + listing;
  ASSERT_EQ(std::system(convert.c_str()), 0) << convert;
  Result r = run({"--text", stream});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "%%HP: T(3)A(D)F(.);\n« → r 'π*r^2' »\n");
}

// A stream that holds no printer command and is mostly control codes is laid out all the same,
// with a warning; a printer stream, with its control-range glyphs, and a text get none.
TEST_F(PclpreviewProgram, AStreamOfControlCodesIsWarnedAbout) {
  std::string binary;
  for (int i = 0; i < 3000; ++i) binary += static_cast<char>(i % 3 == 0 ? 'x' : i % 7);
  // Columns: the input, whether the warning comes.
  const std::pair<std::string, bool> rows[] = {
      {binary, true},
      {"\x1b(10U" + binary, false},
      {" \x1b(10U\x10 \x1a \x1e\x1f\x1b(12U\xb8\x1b(10U\r\n\f", false},
      {"a text\r\nof two lines\r\n", false},
  };
  for (const auto& [bytes, warned] : rows) {
    Result r = run({"--text"}, fixture("in.pcl", bytes));
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err.find("pclpreview: the stream holds no printer command, and ") !=
                  std::string::npos,
              warned)
        << r.err;
  }
  Result r = run({"--text"}, fixture("in.pcl", binary));
  EXPECT_NE(r.err.find(" of its 3000 bytes are control codes the printer does not obey: it does "
                       "not look like a printer stream (PCL)\n"),
            std::string::npos)
      << r.err;
}

// A run that fails or is ended leaves no part-written or empty output file: the PDF is renamed to
// its name only once it is whole, each PNG page once it is; an earlier file stays as it was.
TEST_F(PclpreviewProgram, AFailedRunLeavesNoPartOfAFile) {
  // The second of three PNG pages cannot be made: the first is whole, nothing else is there.
  const std::string pages = fixture("pages.pcl", "one\ftwo\fthree\f");
  std::filesystem::create_directory(dir_ + "/page-2.png");
  Result png = run({"-o", dir_ + "/page.png", pages});
  EXPECT_NE(png.exitCode, 0);
  EXPECT_NE(png.err.find("pclpreview: cannot create " + dir_ + "/page-2.png"), std::string::npos)
      << png.err;
  EXPECT_EQ(support::readPng(dir_ + "/page-1.png").error, "");
  EXPECT_EQ(othersIn(dir_, {"pages.pcl", "page-1.png", "page-2.png"}), std::set<std::string>{});

  // A PDF under way when a signal ends the program: the earlier PDF stays, nothing else is left.
  const std::string earlier = fixture("out.pdf", "an earlier PDF");
  const std::string input = dir_ + "/in.fifo";
  ASSERT_EQ(mkfifo(input.c_str(), 0600), 0);
  e2e::RunOptions options;
  options.argv = {e2e::programPath("pclpreview"), "-o", earlier};
  options.stdinPath = input;
  e2e::Session s(options);
  int in = -1;
  ASSERT_TRUE(s.waitUntil([&] {
    in = open(input.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    return in >= 0;
  }));
  ASSERT_EQ(write(in, "\x1b(10UA\f", 8), 8);
  const std::set<std::string> known = {"pages.pcl", "page-1.png", "page-2.png", "out.pdf",
                                       "in.fifo"};
  // The PDF is written meanwhile under a temporary name that says what it is to become.
  EXPECT_TRUE(s.waitUntil([&] { return othersIn(dir_, known).size() == 1; }, kLong));
  for (const std::string& name : othersIn(dir_, known))
    EXPECT_TRUE(name.starts_with(".out.pdf.") && name.size() == 15) << name;
  s.sendSignal(SIGTERM);
  EXPECT_EQ(s.waitExit(kLong), 128 + SIGTERM);
  close(in);
  EXPECT_EQ(support::readFile(earlier), "an earlier PDF");
  EXPECT_EQ(othersIn(dir_, known), std::set<std::string>{});

  // The same run to its end replaces the earlier PDF, and keeps its permissions.
  ASSERT_EQ(chmod(earlier.c_str(), 0640), 0);
  const std::string job = fixture("job.pcl", "\x1b(10UA\f");
  EXPECT_EQ(run({"-o", earlier, job}).exitCode, 0);
  EXPECT_EQ(pageCount(pdfInfo(earlier)), 1);
  struct stat st;
  ASSERT_EQ(stat(earlier.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// A run of fewer PNG pages than an earlier one of the same name removes the earlier run's pages past
// its own last, and says so; a file of another kind in the row, and what follows it, stays.
TEST_F(PclpreviewProgram, AShorterPngRunRemovesTheEarlierRunsLastPages) {
  struct Case {
    const char* stream;
    std::set<std::string> left;  // the PNG pages and other files that are there after the run
    const char* said;            // on standard error, "" for nothing
  };
  const Case cases[] = {
      {"one\f", {"page-1.png", "page-7"}, "page-2.png to page-5.png, of an earlier run"},
      {"one\ftwo\ffour\ffive\f", {"page-1.png", "page-2.png", "page-3.png", "page-4.png",
                                      "page-7"}, "page-5.png, of an earlier run"},
      {"one\ftwo\fthree\ffour\ffive\f",
       {"page-1.png", "page-2.png", "page-3.png", "page-4.png", "page-5.png", "page-7"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stream);
    for (const std::string& name : support::directoryEntries(dir_))
      std::filesystem::remove_all(dir_ + "/" + name);
    const std::string again = fixture("five.pcl", "one\ftwo\fthree\ffour\ffive\f");
    ASSERT_EQ(run({"-o", dir_ + "/page.png", again}).exitCode, 0);
    // After a gap, no page of that run: a page-7.png folder is no earlier page.
    std::filesystem::create_directory(dir_ + "/page-7");
    const std::string job = fixture("job.pcl", c.stream);
    Result r = run({"-o", dir_ + "/page.png", job});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(othersIn(dir_, {"five.pcl", "job.pcl"}), c.left);
    if (*c.said == '\0')
      EXPECT_EQ(r.err.find("earlier run"), std::string::npos) << r.err;
    else
      EXPECT_NE(r.err.find(std::string("pclpreview: ") + dir_ + "/" + c.said), std::string::npos)
          << r.err;
    EXPECT_EQ(support::readPng(dir_ + "/page-1.png").error, "");
  }
}

// Writing over an earlier file keeps its owner and permissions; in a folder the user may not add
// a file to, an earlier file the user may write is written in place, as "cat > FILE" writes it.
TEST_F(PclpreviewProgram, AnEarlierFileKeepsItsOwnerOrIsWrittenInPlace) {
  const std::string job = fixture("job.pcl", "\x1b(10UA\f");
  if (geteuid() == 0) {  // only root may give a file to another user
    const std::string earlier = fixture("theirs.pdf", "an earlier PDF");
    ASSERT_EQ(chown(earlier.c_str(), 65534, 65534), 0);
    ASSERT_EQ(chmod(earlier.c_str(), 0604), 0);
    EXPECT_EQ(run({"-o", earlier, job}).exitCode, 0);
    EXPECT_EQ(pageCount(pdfInfo(earlier)), 1);
    struct stat st;
    ASSERT_EQ(stat(earlier.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
  }
  // A folder closed to the ordinary user, with a file of theirs in it that is longer than the PDF.
  const std::string closed = dir_ + "/closed";
  ASSERT_EQ(mkdir(closed.c_str(), 0755), 0);
  ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
  ASSERT_EQ(chmod(job.c_str(), 0644), 0);
  const std::string earlier = closed + "/out.pdf";
  writeFile(earlier, std::string(100000, 'x'));
  ASSERT_EQ(chmod(earlier.c_str(), 0666), 0);
  std::vector<std::string> argv = {e2e::programPath("pclpreview"), "-o", earlier, job};
  support::OrdinaryUser user;
  if (!user.take(argv, job)) GTEST_SKIP() << "no ordinary user to whom permissions apply";
  if (geteuid() != 0) {
    ASSERT_EQ(chmod(closed.c_str(), 0555), 0);
  }
  e2e::RunOptions options;
  options.argv = argv;
  e2e::DetachedResult r = e2e::runWithoutTerminal(options, kLong);
  chmod(closed.c_str(), 0755);
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(pageCount(pdfInfo(earlier)), 1);
  EXPECT_TRUE(support::readFile(earlier).starts_with("%PDF-"));
  EXPECT_LT(std::filesystem::file_size(earlier), 100000u);
  EXPECT_EQ(support::directoryEntries(closed), std::set<std::string>{"out.pdf"});
}

// An output that is the input, by the input's own name, through a symbolic or a hard link, as a
// PNG page of the name, or as standard output appended to it, is refused with exit code 5 before
// anything is read or written: the input stays as it was, and no page file is made.
TEST_F(PclpreviewProgram, RefusesAnOutputThatIsItsInput) {
  const std::string stream = "\x1b(10Uone\ftwo\f";
  const std::string in = dir_ + "/in.pcl";
  struct Case {
    const char* what;
    std::vector<std::string> args;  // pclpreview's, after its path
    std::string said;               // on standard error, after "pclpreview: cannot write to "
  };
  const std::string sh = "exec \"$0\" \"$@\"";
  const Case cases[] = {
      {"its own name", {"-o", dir_ + "/in.pdf", dir_ + "/in.pdf"},
       dir_ + "/in.pdf: it is the input"},
      {"a symbolic link", {"-o", dir_ + "/link.pdf", in}, dir_ + "/link.pdf: it is the input, " + in},
      {"a hard link, the input on standard input", {"-o", dir_ + "/hard.pdf"},
       dir_ + "/hard.pdf: it is the input, standard input"},
      {"a PNG page of an earlier run", {"-o", dir_ + "/page.png", in},
       dir_ + "/page-2.png: it is the input, " + in},
      {"standard output appended to it", {in}, "standard output: it is the input, " + in},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& name : support::directoryEntries(dir_))
      std::filesystem::remove_all(dir_ + "/" + name);
    fixture("in.pcl", stream);
    fixture("in.pdf", stream);
    std::filesystem::create_symlink(in, dir_ + "/link.pdf");
    std::filesystem::create_hard_link(in, dir_ + "/hard.pdf");
    std::filesystem::create_hard_link(in, dir_ + "/page-2.png");
    const std::set<std::string> made = support::directoryEntries(dir_);
    e2e::RunOptions options;
    // Through the shell, which gives standard input and appends standard output to the input.
    options.argv = {"/bin/sh", "-c", sh + " <\"" + in + "\"" +
                                         (c.args.size() == 1 ? " >>\"" + in + "\"" : ""),
                    e2e::programPath("pclpreview")};
    options.argv.insert(options.argv.end(), c.args.begin(), c.args.end());
    const e2e::DetachedResult r = e2e::runWithoutTerminal(options, kLong);
    EXPECT_EQ(r.exitCode, 5);
    EXPECT_TRUE(r.stderrText.starts_with("pclpreview: cannot write to " + c.said)) << r.stderrText;
    EXPECT_EQ(r.stdoutText, "");
    EXPECT_EQ(support::readFile(in), stream);
    EXPECT_EQ(support::readFile(dir_ + "/in.pdf"), stream);
    EXPECT_EQ(support::directoryEntries(dir_), made);
  }
}

TEST_F(PclpreviewProgram, FullDiskIsAFatalError) {
  std::string in = fixture("job.pcl", "A\x0c");
  Result r = run({in}, "/dev/null", {}, "/dev/full");
  EXPECT_EQ(r.exitCode, 101);
  EXPECT_NE(r.err.find("pclpreview: cannot write to standard output: No space left on device"),
            std::string::npos)
      << r.err;
  // A PDF on a full disk.
  std::string pdf = dir_ + "/full.pdf";
  ASSERT_TRUE(support::isCharacterDevice("/dev/full"));
  std::filesystem::create_symlink("/dev/full", pdf);
  Result image = run({"-o", pdf, in});
  EXPECT_EQ(image.exitCode, 101);
  EXPECT_NE(image.err.find("pclpreview: cannot write to " + pdf), std::string::npos) << image.err;
  // The second of three PNG pages on a full disk: the first is whole, the third never written.
  std::string pages = fixture("pages.pcl", "one\ftwo\fthree\f");
  std::string second = dir_ + "/page-2.png";
  std::filesystem::create_symlink("/dev/full", second);
  Result png = run({"-o", dir_ + "/page.png", pages});
  EXPECT_EQ(png.exitCode, 101);
  EXPECT_NE(png.err.find("pclpreview: cannot write to " + second), std::string::npos) << png.err;
  EXPECT_EQ(support::readPng(dir_ + "/page-1.png").error, "");
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/page-3.png"));
}

}  // namespace
