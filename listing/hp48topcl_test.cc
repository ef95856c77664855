// hp48topcl as a user runs it: its stream is the job that qaxprint prints into a file standing in
// for LPT1, without the probe's leading blank, for every listing of the project and each of
// qaxprint's options; what it does with standard input, a binary object, a listing with nothing to
// print, a FIFO, a listing that changes while it is read, a failed write, and a signal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/support/fifo_output.h"
#include "tests/support/test_files.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using support::readFile;
using support::writeFile;

constexpr std::chrono::seconds kLong(30);

// The trailer's weekday, date and time, which two runs print at different instants.
std::string withoutClock(const std::string& bytes) {
  static const std::regex clock("am [A-Za-z]+, den [0-9.]+ um [0-9:.]+ Uhr");
  return std::regex_replace(bytes, clock, "am WEEKDAY, den DATE um TIME Uhr");
}

class Hp48topcl : public ::testing::Test {
 protected:
  // The listings of the project, of each form users have, copied into the test's folder (their
  // names without ".APP").
  std::vector<std::string> listings() {
    std::vector<fs::path> files = support::listingsIn(DATA_DIR);
    for (const fs::path& p : support::listingsIn(fs::path(DATA_DIR) / "forms"))
      if (p.filename() != "BINARY.APP") files.push_back(p);
    files.push_back(fs::path(EXAMPLES_DIR) / "DEMO.APP");
    std::vector<std::string> names;
    for (const fs::path& p : files) {
      fs::copy_file(p, dir_ / p.filename());
      names.push_back(p.stem());
    }
    return names;
  }

  // qaxprint's job for listing `name` with `flags` ("+a", "+k"), as a file that stands for LPT1
  // receives it.
  std::string printedByQaxprint(const std::string& name, const std::vector<std::string>& flags) {
    fs::path printer = dir_ / "printer.prn";
    fs::remove(printer);
    e2e::RunOptions o;
    o.argv = {e2e::programPath("qaxprint"), name};
    o.argv.insert(o.argv.end(), flags.begin(), flags.end());
    o.env = {"LPT1=" + printer.string()};
    o.cwd = dir_.string();
    e2e::Session s(o);
    EXPECT_EQ(s.waitExit(kLong), 0) << s.screenText() << s.stderrText();
    return readFile(printer);
  }

  e2e::RunOptions options(std::vector<std::string> args) {
    e2e::RunOptions o;
    o.argv = {e2e::programPath("hp48topcl")};
    o.argv.insert(o.argv.end(), args.begin(), args.end());
    o.cwd = dir_.string();
    o.env = {"TMPDIR=" + tmp_.string()};
    return o;
  }

  e2e::DetachedResult run(std::vector<std::string> args, const std::string& stdinPath = "") {
    e2e::RunOptions o = options(std::move(args));
    if (!stdinPath.empty()) o.stdinPath = stdinPath;
    return e2e::runWithoutTerminal(o, kLong);
  }

  void TearDown() override {
    // Whatever way the program ended, its copy of the listing is gone.
    EXPECT_TRUE(support::directoryEntries(tmp_).empty());
  }

  support::TempDir tempDir_{"hp48topcl"};
  fs::path dir_ = tempDir_.path();
  fs::path tmp_ = [this] {
    fs::create_directory(dir_ / "tmp");
    return dir_ / "tmp";
  }();
};

TEST_F(Hp48topcl, TheStreamOfQaxprintsJobWithoutTheProbesBlank) {
  struct Case {
    std::vector<std::string> qaxprint;  // qaxprint's options
    std::vector<std::string> ours;      // hp48topcl's for the same job
  };
  const Case cases[] = {
      {{}, {}},
      {{"+k"}, {"-k"}},
      {{"+a"}, {"--author"}},
      {{"+a", "+k"}, {"-a", "--keep-head"}},
  };
  int jobs = 0;
  for (const std::string& name : listings()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(name + " " + (c.ours.empty() ? "" : c.ours.front()));
      std::string job = printedByQaxprint(name, c.qaxprint);
      ASSERT_GT(job.size(), 1u);
      ASSERT_EQ(job[0], ' ');
      std::vector<std::string> args = c.ours;
      args.push_back(name + ".APP");
      e2e::DetachedResult r = run(args);
      EXPECT_EQ(r.exitCode, 0) << r.stderrText;
      EXPECT_EQ(withoutClock(r.stdoutText), withoutClock(job.substr(1)));
      ++jobs;
    }
  }
  EXPECT_GE(jobs, 36);
}

// What qaxprint shows on its screen after a UTF-8 listing, hp48topcl says on standard error: the
// characters the calculator lacks, printed as "?", and the bytes that are not UTF-8.
TEST_F(Hp48topcl, SaysWhatOfAUtf8ListingIsNotTheCalculatorsText) {
  // Columns: the listing's bytes, what standard error says.
  const std::pair<std::string, std::string> rows[] = {
      {"\xc2\xab x \xc2\xbb\r\n", ""},
      {"\xc2\xab \xe2\x82\xac \xc2\xbb caf\xe9\r\n",
       "hp48topcl: 1 character not in the calculator's set written as ?\n"
       "hp48topcl: 1 byte not UTF-8 written as the calculator's characters\n"},
      {"\xc2\xab\xc2\xab\xc2\xab \xe9\xe8 \xc2\xbb\r\n",
       "hp48topcl: 2 bytes not UTF-8 written as the calculator's characters\n"},
  };
  for (const auto& [bytes, said] : rows) {
    writeFile(dir_ / "UTF8.APP", "/V" + bytes);
    e2e::DetachedResult r = run({"UTF8.APP"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.stderrText, said);
  }
}

// Standard input ("-" or no file), -o FILE and standard output give the same stream.
TEST_F(Hp48topcl, StandardInputAndOutputFile) {
  listings();
  const std::string listing = (dir_ / "DEMO.APP").string();
  e2e::DetachedResult fromFile = run({"-k", listing});
  ASSERT_EQ(fromFile.exitCode, 0) << fromFile.stderrText;
  ASSERT_GT(fromFile.stdoutText.size(), 100u);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-k"}, {"-k", "-"}, {"-k", "-o", "out.pcl"}}) {
    e2e::DetachedResult r = run(args, listing);
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
    const bool toFile = args.size() == 3;
    EXPECT_EQ(toFile ? readFile(dir_ / "out.pcl") : r.stdoutText, fromFile.stdoutText);
    if (toFile) {
      EXPECT_EQ(r.stdoutText, "");
    }
  }
}

TEST_F(Hp48topcl, RefusesWhatIsNoListingAndBadCommandLines) {
  fs::copy_file(fs::path(DATA_DIR) / "forms/BINARY.APP", dir_ / "BIN48.APP");
  writeFile(dir_ / "BIN49.APP", "HPHP49-C rest");
  writeFile(dir_ / "SELF.APP", "/V SELF\r\n");
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    const char* said;  // in the line on standard error
  };
  const Case cases[] = {
      {{"BIN48.APP"}, 13, "BIN48.APP is a binary calculator object, not a listing"},
      {{"-a", "BIN49.APP"}, 13, "BIN49.APP is a binary calculator object, not a listing"},
      {{"MISSING.APP"}, 2, "cannot open MISSING.APP"},
      {{"/dev/zero"}, 13, "cannot read /dev/zero: it is a device, not a listing"},
      {{"."}, 13, "cannot read .: it is a folder"},
      {{"-o", "SELF.APP", "SELF.APP"}, 5, "cannot write to SELF.APP: it is the listing"},
      {{"-x"}, 2, "unknown option '-x'"},
      {{"-o"}, 2, "option '-o' needs an argument"},
      {{"A.APP", "B.APP"}, 2, "only one input file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    e2e::DetachedResult r = run(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode);
    EXPECT_EQ(r.stdoutText, "");
    EXPECT_NE(r.stderrText.find(std::string("hp48topcl: ") + c.said), std::string::npos)
        << r.stderrText;
  }
  EXPECT_EQ(readFile(dir_ / "SELF.APP"), "/V SELF\r\n");
  e2e::DetachedResult help = run({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_TRUE(help.stdoutText.starts_with("Usage: hp48topcl [OPTION]... [FILE]\n"));
  EXPECT_EQ(run({"/?"}).stdoutText, help.stdoutText);
}

// A listing with nothing to print (no byte at all, or blanks, line ends, form feeds and Ctrl-Z
// only) uses no sheet: qaxprint sends its printer nothing for it, and hp48topcl writes nothing, says
// so and ends with 0; -o leaves its file empty.
TEST_F(Hp48topcl, WritesNothingForAListingWithNothingToPrint) {
  const std::string blanks[] = {"", " \r\n\t\r\n", "\r\n\f\x1a"};
  const std::string said = "BLANK.APP is empty: nothing to print, no stream written\n";
  for (const std::string& bytes : blanks) {
    SCOPED_TRACE(testing::PrintToString(bytes));
    writeFile(dir_ / "BLANK.APP", bytes);
    EXPECT_EQ(printedByQaxprint("BLANK", {"+a"}), "");
    writeFile(dir_ / "out.pcl", "an earlier stream");
    // Columns: the arguments, where the listing is read from ("" its file), the listing's name.
    const std::tuple<std::vector<std::string>, std::string, std::string> runs[] = {
        {{"BLANK.APP"}, "", "BLANK.APP"},
        {{"-a", "-k", "BLANK.APP"}, "", "BLANK.APP"},
        {{"-o", "out.pcl", "BLANK.APP"}, "", "BLANK.APP"},
        {{"-a"}, (dir_ / "BLANK.APP").string(), "standard input"},
    };
    for (const auto& [args, stdinPath, name] : runs) {
      e2e::DetachedResult r = run(args, stdinPath);
      EXPECT_EQ(r.exitCode, 0);
      EXPECT_EQ(r.stdoutText, "");
      EXPECT_EQ(r.stderrText, "hp48topcl: " + name + said.substr(said.find(' ')));
    }
    EXPECT_TRUE(fs::exists(dir_ / "out.pcl"));
    EXPECT_EQ(readFile(dir_ / "out.pcl"), "");
  }
}

// A FIFO that no program writes to yet is waited for, as a shell's "<" waits, and said so on
// standard error: the listing is what its writer puts in. A writer that goes without a byte gives
// an empty listing.
TEST_F(Hp48topcl, AFifoWaitsForItsWriter) {
  listings();
  const std::string listing = readFile(dir_ / "DEMO.APP");
  const e2e::DetachedResult fromFile = run({"DEMO.APP"});
  ASSERT_EQ(fromFile.exitCode, 0);
  const fs::path fifo = dir_ / "listing.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  e2e::Session waiting(options({"-o", "out.pcl", "listing.fifo"}));
  const std::string note =
      "hp48topcl: waiting for a program to write the listing into the FIFO listing.fifo\n";
  ASSERT_TRUE(waiting.waitUntil([&] { return waiting.stderrText() == note; }, kLong))
      << waiting.stderrText();
  // The program holds the FIFO's other side: the open does not wait.
  const int writer = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(write(writer, listing.data(), listing.size()), static_cast<ssize_t>(listing.size()));
  ASSERT_EQ(close(writer), 0);
  EXPECT_EQ(waiting.waitExit(kLong), 0) << waiting.stderrText();
  EXPECT_EQ(readFile(dir_ / "out.pcl"), fromFile.stdoutText);

  e2e::DetachedResult empty;
  std::thread program([&] { empty = run({"listing.fifo"}); });
  const int silent = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);  // once the program has opened it
  EXPECT_GE(silent, 0);
  EXPECT_EQ(close(silent), 0);
  program.join();
  EXPECT_EQ(empty.exitCode, 0);
  EXPECT_EQ(empty.stdoutText, "");
  EXPECT_NE(empty.stderrText.find("hp48topcl: listing.fifo is empty: nothing to print"),
            std::string::npos)
      << empty.stderrText;
}

// A listing that changes while it is read, cut short (30 MB to 1,000 bytes, as a file truncated
// by its writer), grown or written over in place, fails the job with exit code 161 and without the
// job's end, however much of it has been written: part of a listing never passes for all of it.
// The change comes once the stream has begun, while the FIFO of standard output holds the program
// back.
TEST_F(Hp48topcl, AListingThatChangesWhileItIsReadFails) {
  const support::ChangingListing listing(dir_ / "BIG.APP", size_t{30} << 20);
  for (const auto& [what, change] : listing.changes()) {
    SCOPED_TRACE(what);
    listing.writeAnew();
    fs::remove(dir_ / "out.fifo");
    const support::FifoRun r =
        support::runReadingOutput(options({"BIG.APP"}), dir_ / "out.fifo", change);
    EXPECT_EQ(r.result.exitCode, 161);
    EXPECT_TRUE(r.result.stderrText.starts_with(
        "hp48topcl: cannot read BIG.APP: it changed while it was read"))
        << r.result.stderrText;
    EXPECT_FALSE(r.output.ends_with("\x1b(10U\f"));
  }
}

// A write that fails (a full disk, here the file-size limit) ends with 101 and removes the file
// the run created; a file that was there before stays, as the user's. A full standard output ends
// the same way.
TEST_F(Hp48topcl, AFailedWriteLeavesNoFileItMade) {
  std::string listing = "/V BIG\r\n";
  while (listing.size() < 20000) listing += "\\<< 1 2 + \\>>\r\n";
  writeFile(dir_ / "BIG.APP", listing);
  // sh's ulimit -f counts 512-byte blocks: the stream stops at 4,096 bytes.
  const char* limited = "ulimit -f 8 && exec \"$0\" -o out.pcl BIG.APP";
  for (const bool before : {false, true}) {
    SCOPED_TRACE(before ? "a file that was there" : "a new file");
    fs::remove(dir_ / "out.pcl");
    if (before) writeFile(dir_ / "out.pcl", "an earlier stream");
    e2e::RunOptions o = options({});
    o.argv = {"/bin/sh", "-c", limited, e2e::programPath("hp48topcl")};
    const e2e::DetachedResult r = e2e::runWithoutTerminal(o, kLong);
    EXPECT_EQ(r.exitCode, 101);
    EXPECT_TRUE(r.stderrText.starts_with("hp48topcl: cannot write to out.pcl: File too large"))
        << r.stderrText;
    EXPECT_EQ(fs::exists(dir_ / "out.pcl"), before);
  }
  ASSERT_TRUE(support::isCharacterDevice("/dev/full"));
  e2e::RunOptions full = options({"BIG.APP"});
  full.stdoutPath = "/dev/full";
  const e2e::DetachedResult r = e2e::runWithoutTerminal(full, kLong);
  EXPECT_EQ(r.exitCode, 101);
  EXPECT_TRUE(r.stderrText.starts_with(
      "hp48topcl: cannot write to standard output: No space left on device"))
      << r.stderrText;
}

// Printer commands are not written onto a terminal unless "-o -" asks for it; a listing read from
// the terminal is announced, and ends at Ctrl-D.
TEST_F(Hp48topcl, ATerminalAsStandardOutputOrInput) {
  fs::copy_file(fs::path(EXAMPLES_DIR) / "CLOCK.APP", dir_ / "CLOCK.APP");
  const auto session = [&](std::vector<std::string> args, bool terminalIn) {
    e2e::RunOptions o;
    o.argv = {e2e::programPath("hp48topcl")};
    o.argv.insert(o.argv.end(), args.begin(), args.end());
    o.cwd = dir_.string();
    o.env = {"TMPDIR=" + tmp_.string()};
    if (terminalIn) o.stdinPath = "/dev/tty";  // the session's own terminal
    else o.stdoutPath = "/dev/tty";
    return std::make_unique<e2e::Session>(o);
  };
  auto refused = session({"CLOCK.APP"}, false);
  EXPECT_EQ(refused->waitExit(kLong), 2);
  EXPECT_EQ(refused->bytesFromProgram(), 0u);
  EXPECT_NE(refused->stderrText().find("not written to a terminal"), std::string::npos)
      << refused->stderrText();

  auto asked = session({"-o", "-", "CLOCK.APP"}, false);
  EXPECT_EQ(asked->waitExit(kLong), 0) << asked->stderrText();
  EXPECT_GT(asked->bytesFromProgram(), 0u);

  auto typed = session({"-o", (dir_ / "typed.pcl").string()}, true);
  typed->settle();
  typed->type("/V 1\r\x04");
  EXPECT_EQ(typed->waitExit(kLong), 0) << typed->stderrText();
  EXPECT_EQ(typed->stderrText(),
            "hp48topcl: reading the listing from the terminal; end it with Ctrl-D\n");
  EXPECT_NE(readFile(dir_ / "typed.pcl").find("/V 1"), std::string::npos);
}

// A job stopped by a signal while it still reads its listing (a FIFO that no one finishes) ends
// by that signal, and what it kept of the listing goes with it: TMPDIR is left empty.
TEST_F(Hp48topcl, ASignalEndsTheJobAndItsCopy) {
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    const fs::path fifo = dir_ / "listing.fifo";
    fs::remove(fifo);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Held open for writing by the test, so that the program never sees the FIFO's end.
    const int writer = open(fifo.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(write(writer, "/V\\<<", 5), 5);
    const std::string program = e2e::programPath("hp48topcl");
    const std::string tmpdir = "TMPDIR=" + tmp_.string();
    std::vector<char*> env;
    for (char** e = environ; *e; ++e) env.push_back(*e);
    env.push_back(const_cast<char*>(tmpdir.c_str()));
    env.push_back(nullptr);
    const char* argv[] = {program.c_str(), fifo.c_str(), nullptr};
    pid_t pid;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, const_cast<char**>(argv),
                          env.data()),
              0);
    // The listing is being kept once the program holds a file in TMPDIR, which has no name there.
    auto deadline = std::chrono::steady_clock::now() + kLong;
    bool keeping = false;
    while (!keeping && std::chrono::steady_clock::now() < deadline) {
      std::error_code gone;  // the process may not have opened its files yet
      for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", gone))
        keeping = keeping || fs::read_symlink(fd.path(), gone).string().starts_with(tmp_.string());
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(keeping);
    EXPECT_TRUE(support::directoryEntries(tmp_).empty());
    kill(pid, signal);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    close(writer);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), signal);
    EXPECT_TRUE(support::directoryEntries(tmp_).empty());
  }
}

}  // namespace
