// hp48link on the real protocol: a pseudo-terminal pair of the test's own, and on its far end a
// second C-Kermit in server mode that plays the calculator with its limits (packets of at most
// 94, a type 3 block check, every control character prefixed, no windows, no repeat counts, no
// attribute packets, 9600 bps; short packets of its own, since it sends one byte too many as we
// do). Files of each form go both ways byte for byte; a calculator that is not there, one that
// dies mid-transfer, a name that exists, Ctrl-C and the mistakes a user makes. A far end of the
// test's own misbehaves where C-Kermit's server cannot: two files for one GET, a refusal, a
// cancel, garbage. Nothing another user planted is followed, nothing of a killed run stays.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "calculator-link/fake_calculator.h"
#include "tests/e2e/harness.h"
#include "tests/support/ordinary_user.h"
#include "tests/support/test_files.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using support::readFile;
using support::writeFile;

constexpr std::chrono::seconds kLong(120);

bool kermitInstalled() { return system("command -v kermit >/dev/null 2>&1") == 0; }

// The processes other than this test that have the device open (only C-Kermits: `kermitOnly`).
std::vector<pid_t> holdersOf(const std::string& device, bool kermitOnly = false) {
  struct stat wanted;
  std::vector<pid_t> holders;
  if (stat(device.c_str(), &wanted) != 0) return holders;
  for (const auto& process : fs::directory_iterator("/proc")) {
    const pid_t pid = std::atoi(process.path().filename().c_str());
    if (pid <= 0 || pid == getpid()) continue;
    if (kermitOnly && readFile(process.path() / "comm") != "kermit\n") continue;
    std::error_code error;
    for (const auto& fd : fs::directory_iterator(process.path() / "fd", error)) {
      struct stat st;
      if (stat(fd.path().c_str(), &st) == 0 && S_ISCHR(st.st_mode) &&
          st.st_rdev == wanted.st_rdev) {
        holders.push_back(pid);
        break;
      }
    }
  }
  return holders;
}

// Whether the process is gone, reaped and all, once `within` has passed at the most.
bool goneWithin(pid_t pid, std::chrono::milliseconds within) {
  const auto deadline = std::chrono::steady_clock::now() + within;
  for (;;) {
    if (!fs::exists("/proc/" + std::to_string(pid))) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Two pseudo-terminals whose masters the test joins: what is written on one slave comes out of
// the other. `bytesPerSecond` slows the line down (0: as fast as it goes), so that a test can
// act in the middle of a transfer.
class PtyPair {
 public:
  PtyPair() {
    for (Side& s : sides_) {
      char name[256];
      EXPECT_EQ(openpty(&s.master, &s.slave, name, nullptr, nullptr), 0);
      s.name = name;
      termios t;
      tcgetattr(s.slave, &t);
      cfmakeraw(&t);
      tcsetattr(s.slave, TCSANOW, &t);
      fcntl(s.master, F_SETFD, FD_CLOEXEC);
      fcntl(s.slave, F_SETFD, FD_CLOEXEC);
    }
    EXPECT_EQ(pipe2(stop_, O_CLOEXEC), 0);
    relay_ = std::thread([this] { relay(); });
  }
  ~PtyPair() {
    EXPECT_EQ(write(stop_[1], "x", 1), 1);
    // A side nobody reads any more may hold the relay in a write: what waits there is let go.
    while (!relayEnded_) {
      for (Side& side : sides_) tcflush(side.slave, TCIFLUSH);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    relay_.join();
    for (Side& s : sides_) {
      close(s.master);
      close(s.slave);
    }
    close(stop_[0]);
    close(stop_[1]);
  }
  const std::string& pcSide() const { return sides_[0].name; }
  const std::string& calculatorSide() const { return sides_[1].name; }
  std::atomic<int> bytesPerSecond{0};
  std::atomic<long long> fromCalculator{0};  // bytes that went from the calculator's side

 private:
  struct Side {
    int master = -1, slave = -1;  // the slave stays open here, so the master never sees a hang-up
    std::string name;             // the slave's device
  };
  void relay() {
    for (;;) {
      pollfd fds[] = {{sides_[0].master, POLLIN, 0}, {sides_[1].master, POLLIN, 0},
                      {stop_[0], POLLIN, 0}};
      if (poll(fds, 3, -1) < 0) continue;
      if (fds[2].revents) {
        relayEnded_ = true;
        return;
      }
      for (int i = 0; i < 2; ++i) {
        if (!(fds[i].revents & POLLIN)) continue;
        const int rate = bytesPerSecond;
        char buffer[4096];
        const ssize_t n = read(sides_[i].master, buffer, rate ? 64 : sizeof buffer);
        if (n <= 0) continue;
        for (ssize_t done = 0; done < n;) {
          const ssize_t w = write(sides_[1 - i].master, buffer + done, size_t(n - done));
          if (w <= 0) break;
          done += w;
        }
        if (i == 1) fromCalculator += n;
        if (rate) std::this_thread::sleep_for(std::chrono::microseconds(n * 1000000 / rate));
      }
    }
  }
  Side sides_[2];
  int stop_[2] = {-1, -1};  // a byte here ends the relay
  std::atomic<bool> relayEnded_{false};
  std::thread relay_;
};

// C-Kermit in server mode on the calculator's side, in its own folder (the calculator's memory);
// stopped by its pid. SEND and GET are enabled as a calculator's server has them: C-Kermit
// 10.0 Beta.12 on Debian 13 serves nothing by default once it has a line of its own (SHOW SERVER
// says "Remote only"), and would answer "SEND disabled".
class CalculatorServer {
 public:
  CalculatorServer(const std::string& port, const fs::path& memory, const fs::path& log) {
    const std::string commands =
        "set line " + port +
        ",set speed 9600,set carrier-watch off,set flow-control none,set parity none"
        ",set receive packet-length 94,set send packet-length 80,set block-check 3"
        ",set prefixing all,set window-size 1,set repeat counts off,set attributes off"
        ",set file type binary,set transfer mode manual,set file names literal"
        ",set file collision overwrite,enable send,enable get,server";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addchdir_np(&actions, memory.c_str());
    const char* argv[] = {"kermit", "-Y", "-C", commands.c_str(), nullptr};
    EXPECT_EQ(posix_spawnp(&pid_, "kermit", &actions, nullptr, const_cast<char**>(argv), environ),
              0);
    posix_spawn_file_actions_destroy(&actions);
    // The server is ready once it has its line; a client that comes sooner only waits longer.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  ~CalculatorServer() { stop(SIGTERM); }
  void stop(int signal) {
    if (pid_ <= 0) return;
    kill(pid_, signal);
    int status;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

class Hp48link : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!kermitInstalled()) GTEST_SKIP() << "C-Kermit is not installed (Debian package ckermit)";
    fs::create_directory(pc_);
    fs::create_directory(memory_);
  }

  void startCalculator() {
    server_ = std::make_unique<CalculatorServer>(pair_.calculatorSide(), memory_, dir_ / "log");
  }
  void startFake(calculator_link::FakeCalculator::Misdeed misdeed) {
    fake_ = std::make_unique<calculator_link::FakeCalculator>(pair_.calculatorSide(), misdeed);
  }

  e2e::RunOptions options(std::vector<std::string> args) const {
    e2e::RunOptions o;
    o.argv = {e2e::programPath("hp48link")};
    o.argv.insert(o.argv.end(), args.begin(), args.end());
    o.cwd = pc_.string();
    o.env = {"HP48_PORT=" + pair_.pcSide()};
    return o;
  }
  e2e::DetachedResult run(std::vector<std::string> args) {
    return e2e::runWithoutTerminal(options(std::move(args)), kLong);
  }

  // One file of each form a calculator owner moves, written into `dir`; their names.
  std::vector<std::string> filesOfEachForm(const fs::path& dir) {
    fs::copy_file(fs::path(DATA_DIR) / "CLOCK.APP", dir / "CLOCK.APP");  // %%HP: header
    fs::copy_file(fs::path(DATA_DIR) / "forms/BINARY.APP", dir / "BINARY.APP");  // HPHP48-
    // lcdpage's program, written by lcdpage itself.
    e2e::RunOptions o;
    o.argv = {e2e::programPath("lcdpage"), "HELLO"};
    o.cwd = dir.string();
    e2e::Session s(o);
    EXPECT_TRUE(s.waitForText("Hit escape when finished"));
    s.type("Hi there");
    s.settle();
    s.type("\x1b");
    EXPECT_EQ(s.waitExit(), 0);
    // 200 kB of every byte value, the control characters above all.
    std::string big(200 * 1024, '\0');
    std::mt19937 random(48);
    for (char& c : big) c = static_cast<char>(random());
    writeFile(dir / "BIG.APP", big);
    return {"CLOCK.APP", "BINARY.APP", "HELLO", "BIG.APP"};
  }

  PtyPair pair_;
  support::TempDir tempDir_{"hp48link"};
  fs::path dir_ = tempDir_.path();
  fs::path pc_ = dir_ / "pc";          // this side's folder
  fs::path memory_ = dir_ / "memory";  // the calculator's variables, one file each
  std::unique_ptr<CalculatorServer> server_;
  std::unique_ptr<calculator_link::FakeCalculator> fake_;
};

TEST_F(Hp48link, SendsEachFormByteForByte) {
  startCalculator();
  const std::vector<std::string> files = filesOfEachForm(pc_);
  std::vector<std::string> args = {"send"};
  args.insert(args.end(), files.begin(), files.end());
  e2e::DetachedResult r = run(args);
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  const std::pair<const char*, const char*> variables[] = {
      {"CLOCK.APP", "CLOCK"}, {"BINARY.APP", "BINARY"}, {"HELLO", "HELLO"}, {"BIG.APP", "BIG"}};
  std::vector<std::string> lines = support::splitLines(r.stdoutText, "\n");
  ASSERT_EQ(lines.size(), 4u) << r.stdoutText;
  for (size_t i = 0; i < 4; ++i) {
    const auto& [file, variable] = variables[i];
    SCOPED_TRACE(file);
    const std::string bytes = readFile(pc_ / file);
    EXPECT_EQ(readFile(memory_ / variable), bytes);
    EXPECT_TRUE(lines[i].starts_with(std::string(file) + " -> " + variable + ": " +
                                     std::to_string(bytes.size()) + " bytes sent in "))
        << lines[i];
  }
  // --as names the variable; lower case stays lower case.
  r = run({"send", "HELLO", "--as", "greet.x"});
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(readFile(memory_ / "greet.x"), readFile(pc_ / "HELLO"));
}

TEST_F(Hp48link, GetsEachFormByteForByte) {
  startCalculator();
  const std::vector<std::string> files = filesOfEachForm(memory_);
  fs::create_directory(pc_ / "out");
  std::vector<std::string> args = {"get", "-o", "out"};
  args.insert(args.end(), files.begin(), files.end());
  e2e::DetachedResult r = run(args);
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(support::splitLines(r.stdoutText, "\n").size(), 4u) << r.stdoutText;
  for (const std::string& name : files) {
    SCOPED_TRACE(name);
    const std::string kept = name.ends_with(".APP") ? name : name + ".APP";
    EXPECT_EQ(readFile(pc_ / "out" / kept), readFile(memory_ / name));
  }
  EXPECT_EQ(support::directoryEntries(pc_ / "out"),
            (std::set<std::string>{"BIG.APP", "BINARY.APP", "CLOCK.APP", "HELLO.APP"}));
}

// What pclpreview's text view on A4 shows of a printer stream.
std::string textView(const fs::path& stream) {
  e2e::RunOptions o;
  o.argv = {e2e::programPath("pclpreview"), "--text", "--paper", "A4"};
  o.stdinPath = stream.string();
  const e2e::DetachedResult r = e2e::runWithoutTerminal(o, kLong);
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  return r.stdoutText;
}

// What the paper shows of a listing: hp48topcl's stream for it, whole, through the text view.
std::string onPaper(const fs::path& listing, const fs::path& folder) {
  e2e::RunOptions o;
  o.argv = {e2e::programPath("hp48topcl"), listing.string(), "-o", (folder / "stream.pcl").string()};
  const e2e::DetachedResult r = e2e::runWithoutTerminal(o, kLong);
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  return textView(folder / "stream.pcl");
}

// The round trip of a display program: lcdpage's box holds ASCII, π, «, → and Alt 1 3 3 (Σ); its
// file goes to the calculator as it is, comes back with get and goes to paper with --print; the
// text view shows the box's text between the program's quotes.
TEST_F(Hp48link, WhatTheBoxShowedIsWhatThePaperShows) {
  startCalculator();
  e2e::RunOptions o;
  o.argv = {e2e::programPath("lcdpage"), "PROG"};
  o.cwd = pc_.string();
  e2e::Session box(o);
  ASSERT_TRUE(box.waitForText("Hit escape when finished"));
  box.type("Hi 2*π «→» x");
  box.type("\x1b" "1\x1b" "3\x1b" "3");
  ASSERT_TRUE(box.waitForText("║Hi 2*π «→» xΣ "));
  std::string shown = box.rowText(6);
  shown = shown.substr(shown.find("║") + 3);
  shown = shown.substr(0, shown.find("║"));
  shown.erase(shown.find_last_not_of(' ') + 1);
  EXPECT_EQ(shown, "Hi 2*π «→» xΣ");
  box.type("\x1b");
  ASSERT_EQ(box.waitExit(), 0);

  e2e::DetachedResult r = run({"send", "PROG"});
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(r.stderrText, "");  // lcdpage's file goes as it is
  EXPECT_EQ(readFile(memory_ / "PROG"), readFile(pc_ / "PROG"));
  const fs::path printer = dir_ / "printer.prn";
  e2e::RunOptions get = options({"get", "PROG", "-o", "back", "--print"});
  get.env.push_back("LPT1=" + printer.string());
  fs::create_directory(pc_ / "back");
  e2e::Session s(get);
  ASSERT_EQ(s.waitExit(kLong), 0) << s.screenText() << s.stderrText();
  EXPECT_EQ(readFile(pc_ / "back" / "PROG.APP"), readFile(pc_ / "PROG"));
  const std::vector<std::string> paper = support::splitLines(textView(printer), "\n");
  EXPECT_NE(std::find(paper.begin(), paper.end(), "\"" + shown + "\""), paper.end())
      << textView(printer);
}

// UTF-8 listings, with a header of T(3) that their bytes belie: each arrives in ASCII, the
// calculator's transfer form with T(3) in its header, and prints as the listing itself does
// (UTF8.APP as the text the calculator shows for it, written by hand); one line on standard error
// for each says so. With --raw the bytes go as they are.
TEST_F(Hp48link, AUtf8ListingArrivesInTheCalculatorsForm) {
  startCalculator();
  // Columns: the listing in the test data, its characters the calculator lacks.
  const std::pair<const char*, int> listings[] = {
      {"forms/UTF8.APP", 1}, {"paper/GREEKU8.APP", 0}, {"paper/STRAY.APP", 0}};
  std::vector<std::string> args = {"send"};
  for (const auto& [listing, missing] : listings) {
    fs::copy_file(fs::path(DATA_DIR) / listing, pc_ / fs::path(listing).filename());
    args.push_back(fs::path(listing).filename().string());
  }
  e2e::DetachedResult r = run(args);
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  const std::vector<std::string> notes = support::splitLines(r.stderrText, "\n");
  const std::vector<std::string> lines = support::splitLines(r.stdoutText, "\n");
  ASSERT_EQ(notes.size(), 3u) << r.stderrText;
  ASSERT_EQ(lines.size(), 3u) << r.stdoutText;
  fs::create_directory(dir_ / "paper");
  for (size_t i = 0; i < 3; ++i) {
    const auto& [listing, missing] = listings[i];
    SCOPED_TRACE(listing);
    const fs::path file = pc_ / fs::path(listing).filename();
    const std::string variable = file.stem().string();
    const std::string arrived = readFile(memory_ / variable);
    EXPECT_TRUE(arrived.starts_with("%%HP: T(3)A(D)F(.);\r\n")) << arrived;
    EXPECT_TRUE(std::all_of(arrived.begin(), arrived.end(),
                            [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        << arrived;
    EXPECT_EQ(onPaper(memory_ / variable, dir_ / "paper"), onPaper(file, dir_ / "paper"));
    EXPECT_TRUE(notes[i].starts_with("hp48link: " + file.filename().string() +
                                     " is UTF-8 text: it goes in the calculator's transfer form, "))
        << notes[i];
    EXPECT_NE(notes[i].find(missing == 0 ? "none missing from the calculator's set"
                                         : "1 character not in the calculator's set as ?"),
              std::string::npos)
        << notes[i];
    EXPECT_TRUE(lines[i].starts_with(file.filename().string() + " -> " + variable + ": " +
                                     std::to_string(arrived.size()) + " bytes sent in "))
        << lines[i];
  }
  EXPECT_EQ(" " + onPaper(memory_ / "UTF8", dir_ / "paper"),
            readFile(fs::path(DATA_DIR) / "forms/UTF8.txt"));

  r = run({"send", "--raw", "UTF8.APP", "--as", "RAW"});
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(r.stderrText, "");
  EXPECT_EQ(readFile(memory_ / "RAW"), readFile(pc_ / "UTF8.APP"));
}

TEST_F(Hp48link, AFileOfThatNameIsKeptUnlessForced) {
  startCalculator();
  writeFile(memory_ / "PROG", "new");
  writeFile(pc_ / "PROG.APP", "old");
  e2e::DetachedResult r = run({"get", "PROG"});
  EXPECT_EQ(r.exitCode, 6);
  EXPECT_NE(r.stderrText.find("hp48link: ./PROG.APP already exists"), std::string::npos)
      << r.stderrText;
  EXPECT_EQ(readFile(pc_ / "PROG.APP"), "old");
  r = run({"get", "--force", "PROG"});
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(readFile(pc_ / "PROG.APP"), "new");
  // A variable the calculator does not have leaves nothing behind.
  r = run({"get", "NOSUCH"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.stderrText.find("hp48link: the calculator cannot send NOSUCH"), std::string::npos)
      << r.stderrText;
  EXPECT_EQ(support::directoryEntries(pc_), std::set<std::string>{"PROG.APP"});
}

// --print: the fetched listing goes to qaxprint (the one beside hp48link), which prints the job
// hp48topcl writes for it, after the blank with which it looks for the printer; a folder whose
// name begins like an option is no option. Columns: the command, the file fetched and printed.
TEST_F(Hp48link, AListingFromTheCalculatorToPaper) {
  startCalculator();
  fs::copy_file(fs::path(DATA_DIR) / "CLOCK.APP", memory_ / "PROG");
  fs::create_directory(pc_ / "-p");
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"get", "PROG", "--print"}, "./PROG.APP"},
      {{"get", "PROG", "-o", "-p", "--print"}, "-p/PROG.APP"},
  };
  for (const auto& [args, fetched] : cases) {
    SCOPED_TRACE(fetched);
    const fs::path printer = dir_ / ("printer" + std::to_string(args.size()) + ".prn");
    e2e::RunOptions o = options(args);
    o.env.push_back("LPT1=" + printer.string());
    e2e::Session s(o);
    ASSERT_EQ(s.waitExit(kLong), 0) << s.screenText() << s.stderrText();
    EXPECT_TRUE(s.stdoutText().starts_with("PROG -> " + fetched + ": ")) << s.stdoutText();
    EXPECT_EQ(readFile(pc_ / fetched), readFile(memory_ / "PROG"));
    e2e::RunOptions pcl;
    pcl.argv = {e2e::programPath("hp48topcl"), (pc_ / fetched).string()};
    const e2e::DetachedResult job = e2e::runWithoutTerminal(pcl, kLong);
    ASSERT_EQ(job.exitCode, 0) << job.stderrText;
    EXPECT_EQ(readFile(printer), " " + job.stdoutText);
  }
}

// qaxprint finds names in any letter case, an exact NAME.APP first: beside an old PROG.APP, the
// PROG.app to come could not be printed for sure, and nothing is fetched.
TEST_F(Hp48link, PrintsNothingButTheFetchedFile) {
  startCalculator();
  writeFile(memory_ / "PROG.app", "new");
  writeFile(pc_ / "PROG.APP", "old");
  const fs::path printer = dir_ / "printer.prn";
  e2e::RunOptions o = options({"get", "PROG.app", "--print"});
  o.env.push_back("LPT1=" + printer.string());
  e2e::DetachedResult r = e2e::runWithoutTerminal(o, kLong);
  EXPECT_EQ(r.exitCode, 6);
  EXPECT_EQ(r.stderrText,
            "hp48link: --print: ./PROG.APP is there, which qaxprint would print for ./PROG.app "
            "(it takes names in any letter case): rename or remove it, or fetch without "
            "--print\n");
  EXPECT_FALSE(fs::exists(printer));
  EXPECT_EQ(support::directoryEntries(pc_), std::set<std::string>{"PROG.APP"});
}

TEST_F(Hp48link, ACalculatorThatDoesNotAnswer) {
  writeFile(pc_ / "HELLO", "x");
  const auto start = std::chrono::steady_clock::now();
  e2e::DetachedResult r = run({"send", "HELLO"});
  std::printf("no answer told after %.1f s\n", secondsSince(start));
  EXPECT_EQ(r.exitCode, 5);
  EXPECT_NE(r.stderrText.find("hp48link: the calculator does not answer on " + pair_.pcSide() +
                              ": put it in server mode"),
            std::string::npos)
      << r.stderrText;
  EXPECT_EQ(r.stdoutText, "");
}

TEST_F(Hp48link, ACalculatorThatDiesMidTransferLeavesNoFile) {
  startCalculator();
  filesOfEachForm(memory_);
  pair_.bytesPerSecond = 20000;
  e2e::RunOptions o = options({"get", "BIG.APP"});
  std::atomic<bool> killed{false};
  std::atomic<bool> over{false};  // hp48link has ended: no part will come any more
  std::thread killer([&] {
    // Once a part of the file has come, the calculator goes.
    const auto deadline = std::chrono::steady_clock::now() + kLong;
    while (!over && std::chrono::steady_clock::now() < deadline) {
      if (pair_.fromCalculator > 20000) {
        server_->stop(SIGKILL);
        killed = true;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  e2e::DetachedResult r = e2e::runWithoutTerminal(o, kLong);
  over = true;
  killer.join();
  ASSERT_TRUE(killed) << r.stderrText;
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.stderrText.find("hp48link: the transfer of BIG.APP broke off after "),
            std::string::npos)
      << r.stderrText;
  EXPECT_TRUE(support::directoryEntries(pc_).empty());
}

TEST_F(Hp48link, CtrlCEndsTheTransferAndTheProgram) {
  startCalculator();
  filesOfEachForm(memory_);
  pair_.bytesPerSecond = 20000;
  // Standard error on the terminal, as in a shell, where the progress line is drawn.
  e2e::RunOptions o = options({"get", "BIG.APP"});
  o.argv.insert(o.argv.begin(), {"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>/dev/tty"});
  e2e::Session s(o);
  ASSERT_TRUE(s.waitUntil([&] { return s.rowText(1).find(" bytes, ") != std::string::npos; },
                          std::chrono::seconds(30)))
      << s.screenText();
  EXPECT_TRUE(s.rowText(1).starts_with("BIG.APP -> ./BIG.APP: ")) << s.rowText(1);
  const auto before = std::chrono::steady_clock::now();
  s.type("\x03");
  EXPECT_EQ(s.waitExit(std::chrono::seconds(10)), 128 + SIGINT);
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
  EXPECT_TRUE(s.terminalRestored());
  // The progress line gives way to the one that says why the program ended.
  EXPECT_EQ(s.rowText(1).substr(0, 36), "hp48link: stopped: 0 of 1 files kept") << s.screenText();
  EXPECT_TRUE(support::directoryEntries(pc_).empty());
}

TEST_F(Hp48link, MistakesAndMissingThingsInPlainWords) {
  writeFile(pc_ / "HELLO", "x");
  writeFile(pc_ / "A B.APP", "x");
  writeFile(pc_ / "U8.APP", "\xC2\xAB 1 \xC2\xBB");
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> env;
    int exitCode;
    std::string said;
  };
  const Case cases[] = {
      {{"send", "A B.APP"}, {}, 2, "would refuse the name for A B.APP: 'A B' holds a blank"},
      {{"send", "HELLO", "--as", "X;exit"}, {}, 2, "'X;exit' holds ';'"},
      {{"get", "\\v(home)"}, {}, 2, "no calculator variable has that name"},
      {{"send", "MISSING"}, {}, 8, "cannot open MISSING: No such file or directory"},
      {{"-l", "/nonexistent/ttyUSB9", "send", "HELLO"}, {}, 3,
       "the port /nonexistent/ttyUSB9 does not exist"},
      {{"send", "HELLO"}, {"HP48_PORT=/dev/null"}, 3, "/dev/null is no serial port"},
      {{"send", "HELLO"}, {"HP48_PORT=/dev/tty{x}"}, 2, "has characters C-Kermit would read"},
      {{"send", "HELLO"}, {"PATH=/nonexistent"}, 7,
       "C-Kermit is not installed: sudo apt install ckermit"},
      {{"send", "U8.APP"}, {"TMPDIR=" + (dir_ / "none").string()}, 8,
       "cannot make a temporary file in " + (dir_ / "none").string()},
      // A control byte in a name reaches the terminal escaped.
      {{"send", "A\x1b[2JB", "--as", "X"}, {}, 8,
       "cannot open A\\x1B[2JB: No such file or directory"},
      {{"send", "A\x1b[2JB"}, {}, 2, "'A\\x1B[2JB' holds a byte 27"},
      {{"get", "A\x1b[2JB"}, {}, 2, "'A\\x1B[2JB' holds a byte 27"},
      {{"send", "HELLO", "--as=\x1b]0;x\x07"}, {}, 2, "'\\x1B]0;x\\x07' does not start"},
      {{"send"}, {}, 2, "send which file?\nTry 'hp48link --help' for more information."},
      {{}, {}, 2,
       "hp48link: send, get or print what?\nTry 'hp48link --help' for more information.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "" : c.args.back());
    e2e::RunOptions o = options(c.args);
    o.env.insert(o.env.end(), c.env.begin(), c.env.end());
    e2e::DetachedResult r = e2e::runWithoutTerminal(o, kLong);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.stderrText;
    EXPECT_TRUE(r.stderrText.starts_with("hp48link: ")) << r.stderrText;
    EXPECT_NE(r.stderrText.find(c.said), std::string::npos) << r.stderrText;
    EXPECT_EQ(r.stderrText.find('\x1b'), std::string::npos) << r.stderrText;
    // The hint comes once, where it comes.
    const size_t hint = r.stderrText.find("Try 'hp48link --help'");
    if (hint != std::string::npos) {
      EXPECT_EQ(r.stderrText.find("Try 'hp48link --help'", hint + 1), std::string::npos)
          << r.stderrText;
    }
  }
}

// A port the user may not open: the words name the real cause. The test's own pseudo-terminal is
// its owner's alone, as root's devices are; reached through a folder closed to the user, the
// folder is what is named.
TEST_F(Hp48link, APortThatIsClosedToTheUser) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to run hp48link as another user";
  for (const fs::path& open : {dir_, pc_}) fs::permissions(open, fs::perms::all &
                                                                     ~fs::perms::others_write &
                                                                     ~fs::perms::group_write);
  writeFile(pc_ / "HELLO", "x");
  const fs::path closed = dir_ / "closed";
  fs::create_directory(closed);
  fs::permissions(closed, fs::perms::owner_all);
  fs::create_symlink(pair_.pcSide(), closed / "ttyUSB0");
  struct Case {
    std::string port;
    std::string said;
  };
  const Case cases[] = {
      {pair_.pcSide(), "hp48link: permission denied on the port " + pair_.pcSide() +
                           ": only its owner root may use it (owner root, group "},
      {(closed / "ttyUSB0").string(), "hp48link: permission denied on the port " +
                                          (closed / "ttyUSB0").string() + ": the folder " +
                                          closed.string() +
                                          " on its path is closed to you (owner root, group "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.port);
    e2e::RunOptions o = options({"send", "HELLO"});
    o.env.push_back("HP48_PORT=" + c.port);
    support::OrdinaryUser user;
    ASSERT_TRUE(user.take(o.argv, (pc_ / "HELLO").string()));
    e2e::DetachedResult r = e2e::runWithoutTerminal(o, kLong);
    EXPECT_EQ(r.exitCode, 4);
    EXPECT_NE(r.stderrText.find(c.said), std::string::npos) << r.stderrText;
    EXPECT_EQ(r.stderrText.find("dialout"), std::string::npos) << r.stderrText;
  }
}

// A far end that misbehaves as C-Kermit's server cannot: each failure a failure, in the words of
// what happened, and nothing fetched kept. Columns: the misdeed, the command, the exit code, the
// words.
TEST_F(Hp48link, AFarEndThatMisbehaves) {
  using Misdeed = calculator_link::FakeCalculator::Misdeed;
  writeFile(pc_ / "HELLO", "hello\n");
  struct Case {
    Misdeed misdeed;
    std::vector<std::string> args;
    int exitCode;
    std::string said;
  };
  const Case cases[] = {
      {Misdeed::TwoFiles, {"get", "PROG"}, 1,
       "hp48link: the calculator sent 2 files for PROG, where one was asked for: nothing was "
       "kept\n"},
      {Misdeed::RefuseFile, {"send", "HELLO"}, 1,
       "hp48link: the calculator refused HELLO (it gave no reason)\n"},
      {Misdeed::CancelFile, {"send", "HELLO"}, 1,
       "hp48link: the calculator cancelled HELLO after 6 bytes\n"},
      {Misdeed::Garbage, {"send", "HELLO"}, 5,
       "hp48link: nothing readable comes from the calculator on " + pair_.pcSide() +
           ": check that it talks at 9600 bps as this side does"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    startFake(c.misdeed);
    const auto start = std::chrono::steady_clock::now();
    e2e::DetachedResult r = run(c.args);
    std::printf("%s: told after %.1f s\n", c.said.c_str(), secondsSince(start));
    fake_.reset();
    EXPECT_EQ(r.exitCode, c.exitCode) << r.stderrText;
    EXPECT_TRUE(r.stderrText.starts_with(c.said)) << r.stderrText;
    EXPECT_EQ(r.stdoutText, "");
    EXPECT_EQ(support::directoryEntries(pc_), std::set<std::string>{"HELLO"});
  }
}

// Ctrl-C, SIGTERM or SIGHUP mid-transfer tells the calculator the transfer is cancelled: the next
// command goes at once. Columns: the transfer, the signal (Ctrl-C typed for SIGINT).
TEST_F(Hp48link, AnInterruptLeavesTheCalculatorReady) {
  startCalculator();
  filesOfEachForm(pc_);
  filesOfEachForm(memory_);
  const std::pair<std::vector<std::string>, int> cases[] = {
      {{"send", "BIG.APP"}, SIGINT},
      {{"get", "BIG.APP", "-o", "out"}, SIGTERM},
      {{"send", "BIG.APP"}, SIGHUP},
      {{"get", "BIG.APP", "-o", "out"}, SIGINT},
  };
  fs::create_directory(pc_ / "out");
  for (const auto& [args, signal] : cases) {
    SCOPED_TRACE(args.front() + " " + strsignal(signal));
    pair_.bytesPerSecond = 20000;
    e2e::RunOptions o = options(args);
    o.argv.insert(o.argv.begin(), {"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>/dev/tty"});
    e2e::Session s(o);
    ASSERT_TRUE(s.waitUntil([&] { return s.rowText(1).find(" bytes, ") != std::string::npos; },
                            std::chrono::seconds(30)))
        << s.screenText();
    if (signal == SIGINT)
      s.type("\x03");
    else
      s.sendSignal(signal);
    EXPECT_EQ(s.waitExit(std::chrono::seconds(10)), 128 + signal);
    pair_.bytesPerSecond = 0;
    const auto start = std::chrono::steady_clock::now();
    e2e::DetachedResult r = run({"send", "HELLO", "--as", "AFTER"});
    std::printf("%s, %s: the next send took %.1f s\n", args.front().c_str(), strsignal(signal),
                secondsSince(start));
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
    EXPECT_EQ(readFile(memory_ / "AFTER"), readFile(pc_ / "HELLO"));
    fs::remove(memory_ / "AFTER");
    EXPECT_TRUE(support::directoryEntries(pc_ / "out").empty());
  }
}

// hp48link killed outright mid-get: its C-Kermit dies with it, and no file stays.
TEST_F(Hp48link, KilledMidGetLeavesNoKermitAndNoFile) {
  startCalculator();
  filesOfEachForm(memory_);
  pair_.bytesPerSecond = 20000;
  e2e::Session s(options({"get", "BIG.APP"}));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (pair_.fromCalculator < 20000 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const std::vector<pid_t> kermit = holdersOf(pair_.pcSide(), true);
  ASSERT_EQ(kermit.size(), 1u);
  s.sendSignal(SIGKILL);
  EXPECT_EQ(s.waitExit(), 128 + SIGKILL);
  EXPECT_TRUE(goneWithin(kermit.front(), std::chrono::seconds(5)));
  EXPECT_TRUE(support::directoryEntries(pc_).empty());
}

// A folder others may write: a link planted under the name a run once received into, or under
// the file's own name, leads nowhere.
TEST_F(Hp48link, APlantedLinkIsNeverFollowed) {
  startCalculator();
  writeFile(memory_ / "PROG", "the calculator's");
  const fs::path shared = pc_ / "rw", theirs = dir_ / "not-yours";
  fs::create_directory(shared);
  fs::permissions(shared, fs::perms::all);
  writeFile(theirs, "someone else's");
  // The run's own pid is known to the one who plants: the shell's, which it becomes.
  e2e::RunOptions o = options({"get", "PROG", "-o", "rw"});
  o.argv.insert(o.argv.begin(),
                {"/bin/sh", "-c",
                 "ln -s " + theirs.string() + " rw/.hp48link-$$-0.part; exec \"$0\" \"$@\""});
  e2e::DetachedResult r = e2e::runWithoutTerminal(o, kLong);
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(readFile(theirs), "someone else's");
  EXPECT_FALSE(fs::is_symlink(shared / "PROG.APP"));
  EXPECT_EQ(readFile(shared / "PROG.APP"), "the calculator's");
  // A link under the final name: kept without --force, replaced (not followed) with it.
  fs::remove(shared / "PROG.APP");
  fs::create_symlink(theirs, shared / "PROG.APP");
  r = run({"get", "PROG", "-o", "rw"});
  EXPECT_EQ(r.exitCode, 6) << r.stderrText;
  r = run({"get", "PROG", "-o", "rw", "--force"});
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(readFile(theirs), "someone else's");
  EXPECT_FALSE(fs::is_symlink(shared / "PROG.APP"));
  EXPECT_EQ(readFile(shared / "PROG.APP"), "the calculator's");
}

// A second run on a port the first one holds names the first.
TEST_F(Hp48link, ABusyPortNamesItsHolder) {
  writeFile(pc_ / "HELLO", "x");
  e2e::Session first(options({"send", "HELLO"}));  // no calculator: it keeps trying
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (holdersOf(pair_.pcSide(), true).empty() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  e2e::DetachedResult r = run({"send", "HELLO"});
  EXPECT_EQ(r.exitCode, 3) << r.stderrText;
  EXPECT_TRUE(r.stderrText.starts_with("hp48link: the port " + pair_.pcSide() +
                                       " is in use by hp48link (pid "))
      << r.stderrText;
  // The first one ends as a user ends it, and gives the port back.
  first.sendSignal(SIGTERM);
  EXPECT_EQ(first.waitExit(std::chrono::seconds(10)), 128 + SIGTERM);
  EXPECT_TRUE(holdersOf(pair_.pcSide()).empty());
}

// Standard output that takes nothing: the line that tells of the file is lost, which is a
// failure.
TEST_F(Hp48link, AReportThatCannotBeWrittenIsAFailure) {
  startCalculator();
  writeFile(pc_ / "HELLO", "x");
  e2e::RunOptions o = options({"send", "HELLO"});
  o.stdoutPath = "/dev/full";
  e2e::DetachedResult r = e2e::runWithoutTerminal(o, kLong);
  EXPECT_EQ(r.exitCode, 8);
  EXPECT_EQ(r.stderrText, "hp48link: cannot write to standard output: No space left on device\n");
}

}  // namespace
