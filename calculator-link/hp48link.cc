// hp48link: sends files to an HP48 calculator in Kermit server mode and fetches its variables,
// with C-Kermit as the protocol engine; --print hands a fetched listing to qaxprint; print takes
// the calculator's printouts as its printer would.
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "calculator-link/calculator_names.h"
#include "calculator-link/child_process.h"
#include "calculator-link/kermit_script.h"
#include "calculator-link/link_command.h"
#include "calculator-link/link_exit.h"
#include "calculator-link/link_outcome.h"
#include "calculator-link/packet_tally.h"
#include "calculator-print/print_run.h"
#include "listing/app_name.h"
#include "os/fatal.h"
#include "os/program_options.h"
#include "os/system.h"

namespace calculator_link {
namespace {

// One file of the run and what became of it.
struct Item {
  FileReport file;        // as the outcome tells of it
  int fd = -1;            // send: the open file
  long long size = 0;     // send: its bytes
  std::string tempName;   // get: the name C-Kermit receives into, in the output folder
};

// The state of one run, for the event handlers and the clean-up.
struct Run {
  LinkCommand command;            // what the user asked for
  std::vector<Item> items;        // the files, in the order they go
  PacketTally tally;              // the packet log of the file under way
  size_t current = 0;             // the item under way
  bool progressWanted = false;    // standard error is a terminal that can clear a line
  bool progressShown = false;     // the progress line stands on standard error
  int64_t lastProgressMs = 0;     // when it was last drawn
  RunReport report;               // what C-Kermit reported, for the outcome (its files aside)
};

Run* activeRun = nullptr;  // for the clean-up on every way out

// The received part of a file never stays under any name.
void removeTemporaryFiles() {
  if (!activeRun) return;
  for (const Item& item : activeRun->items)
    if (!item.tempName.empty() && !item.file.done)
      unlink((activeRun->command.outputDir + "/" + item.tempName).c_str());
}

void clearProgress(Run& run) {
  if (!run.progressShown) return;
  std::fputs("\r\x1b[K", stderr);
  run.progressShown = false;
}

void cleanUp() {
  if (activeRun) clearProgress(*activeRun);
  removeTemporaryFiles();
}

[[noreturn]] void fail(int code, const std::string& message) { os::fatalError(code, message); }

bool exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// The port as the user named it, checked here for a message in plain words before C-Kermit
// takes it.
void checkPort(const std::string& port) {
  if (!scriptSafe(port))
    fail(kExitUsage, "the port's name '" + port +
                         "' has characters C-Kermit would read as commands; give the device's "
                         "path");
  const int fd = os::openRetrying(port.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    if (err == ENOENT)
      fail(kExitNoPort, "the port " + port +
                            " does not exist: is the cable plugged in? Choose the port with -l "
                            "PORT or HP48_PORT");
    if (err == EACCES || err == EPERM)
      fail(kExitPermission, "permission denied on the port " + port +
                                ": you must be in the dialout group (sudo adduser $USER dialout, "
                                "then log in again)");
    fail(kExitNoPort, "cannot open the port " + port + ": " + std::strerror(err));
  }
  const bool terminal = isatty(fd);
  close(fd);
  if (!terminal) fail(kExitNoPort, port + " is no serial port");
}

// Send: each file open, its variable's name checked.
void prepareSend(Run& run) {
  for (const std::string& file : run.command.operands) {
    Item item;
    item.file.shown = file;
    item.file.variable =
        run.command.asName.empty() ? variableNameFor(file) : run.command.asName;
    const std::string refusal = nameRefusal(item.file.variable);
    if (!refusal.empty())
      fail(kExitUsage, "the calculator would refuse the name for " + file + ": " + refusal +
                           (run.command.asName.empty() ? " (choose one with --as NAME)" : ""));
    item.fd = os::openRetrying(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (item.fd < 0) fail(kExitLocalFile, "cannot open " + file + ": " + std::strerror(errno));
    struct stat st;
    if (fstat(item.fd, &st) != 0 || !S_ISREG(st.st_mode))
      fail(kExitLocalFile, file + " is no plain file");
    item.size = st.st_size;
    run.items.push_back(item);
  }
}

// Get: each name checked, its file not there yet (or --force), a temporary name to receive into.
void prepareGet(Run& run) {
  const std::string& dir = run.command.outputDir;
  struct stat st;
  if (stat(dir.c_str(), &st) != 0)
    fail(kExitLocalFile, "cannot use the folder " + dir + ": " + std::strerror(errno));
  if (!S_ISDIR(st.st_mode)) fail(kExitLocalFile, dir + " is no folder");
  if (access(dir.c_str(), W_OK) != 0)
    fail(kExitLocalFile, "cannot write into the folder " + dir + ": " + std::strerror(errno));
  for (const std::string& name : run.command.operands) {
    const std::string refusal = nameRefusal(name);
    if (!refusal.empty()) fail(kExitUsage, "no calculator variable has that name: " + refusal);
    Item item;
    item.file.shown = name;
    item.file.variable = name;
    item.file.finalPath = dir + "/" + fileNameFor(name);
    if (!run.command.force && exists(item.file.finalPath))
      fail(kExitFileExists,
           item.file.finalPath + " already exists: remove it, or replace it with --force");
    item.tempName = ".hp48link-" + std::to_string(getpid()) + "-" +
                    std::to_string(run.items.size()) + ".part";
    run.items.push_back(item);
  }
}

void drawProgress(Run& run) {
  if (!run.progressWanted || run.current >= run.items.size()) return;
  const int64_t now = os::monotonicMs();
  if (run.progressShown && now - run.lastProgressMs < 100) return;
  run.lastProgressMs = now;
  const Item& item = run.items[run.current];
  std::string line = run.command.verb == Verb::Send
                         ? item.file.shown + " -> " + item.file.variable
                         : item.file.variable + " -> " + item.file.finalPath;
  line += ": " + std::to_string(run.tally.bytes);
  if (run.command.verb == Verb::Send) line += " of " + std::to_string(item.size);
  line += " bytes, " + std::to_string(run.tally.dataPackets) + " packets";
  std::fprintf(stderr, "\r\x1b[K%s", line.c_str());
  run.progressShown = true;
}

// Get: the whole file under its final name; without --force a file that came under the name
// meanwhile is kept. False, with the failure noted, when it cannot be kept.
bool keepFetched(Run& run, size_t index) {
  const Item& item = run.items[index];
  const std::string temp = run.command.outputDir + "/" + item.tempName;
  const unsigned flags = run.command.force ? 0 : RENAME_NOREPLACE;
  if (renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, item.file.finalPath.c_str(), flags) == 0)
    return true;
  run.report.failure = {};
  run.report.failure.kind = RunFailure::Kind::Keep;
  run.report.failure.file = index;
  run.report.failure.error = errno;
  return false;
}

// A file that went across: its line on standard output, and the tally ready for the next one.
void reportDone(Run& run, size_t index, long long bytes) {
  Item& item = run.items[index];
  item.file.done = true;
  const long long packets = run.tally.dataPackets;
  if (run.command.verb == Verb::Send)
    std::printf("%s -> %s: %lld bytes sent in %lld packets\n", item.file.shown.c_str(),
                item.file.variable.c_str(), bytes, packets);
  else
    std::printf("%s -> %s: %lld bytes received in %lld packets\n", item.file.variable.c_str(),
                item.file.finalPath.c_str(), bytes, packets);
  std::fflush(stdout);
  run.current = index + 1;
  PacketTally next;
  next.checkLength = run.tally.checkLength;
  next.answered = run.tally.answered;
  run.tally = next;
}

// A transfer that failed, with what the packet log showed of it so far.
void noteTransferFailure(Run& run, size_t index, const std::string& message) {
  RunFailure& f = run.report.failure;
  f = {};
  f.kind = RunFailure::Kind::Transfer;
  f.file = index;
  f.reason = message.empty() ? run.report.lastOutput : message;
  f.answered = run.tally.answered;
  f.dataPackets = run.tally.dataPackets;
  f.bytes = run.tally.bytes;
}

void onStatus(Run& run, std::string_view text) {
  const StatusLine status = parseStatusLine(text);
  clearProgress(run);
  if (status.kind == StatusLine::Kind::LineFailed) {
    run.report.failure = {};
    run.report.failure.kind = RunFailure::Kind::Line;
    run.report.failure.reason = status.message;
    return;
  }
  if (status.index >= run.items.size()) return;
  if (status.kind == StatusLine::Kind::Done) {
    if (run.command.verb == Verb::Get && !keepFetched(run, status.index)) return;
    reportDone(run, status.index, status.bytes);
  } else if (status.kind == StatusLine::Kind::Failed) {
    noteTransferFailure(run, status.index, status.message);
  }
}

void onOutput(Run& run, std::string_view line) {
  std::string text(line);
  while (!text.empty() && (text.back() == '\r' || text.back() == ' ')) text.pop_back();
  if (!text.empty()) run.report.lastOutput = text;
}

// --print: qaxprint takes the fetched listing by its listing name; the one beside this program
// first, else the one on PATH.
[[noreturn]] void printListing(const std::string& path) {
  std::string name = listing::listingNameOf(path);
  char self[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  std::string beside;
  if (n > 0) {
    self[n] = 0;
    std::string dir = self;
    beside = dir.substr(0, dir.rfind('/') + 1) + "qaxprint";
  }
  std::fflush(stdout);
  const char* argv[] = {"qaxprint", name.c_str(), nullptr};
  if (!beside.empty() && access(beside.c_str(), X_OK) == 0)
    execv(beside.c_str(), const_cast<char**>(argv));
  execvp("qaxprint", const_cast<char**>(argv));
  fail(kExitNoPrinter, "cannot start qaxprint to print " + path + ": " + std::strerror(errno));
}

// C-Kermit as the child: its script, whose status channel and packet log are the child's
// channels 0 and 1, and the files it sends.
ChildRun kermitChild(Run& run) {
  ChildRun child;
  child.program = "kermit";
  // The script first (C-Kermit takes a command file only there), then: no initialization file.
  child.arguments = {scriptPath(), "-Y"};
  child.channels = {[&run](std::string_view line) { onStatus(run, line); },
                    [&run](std::string_view line) {
                      tallyPacketLine(run.tally, line);
                      drawProgress(run);
                    }};
  child.output = [&run](std::string_view line) { onOutput(run, line); };
  KermitPlan plan;
  plan.port = run.command.port;
  plan.speed = run.command.speed;
  plan.checksum = run.command.checksum;
  plan.statusPath = channelPath(0);
  plan.packetLog = channelPath(1);
  plan.direction = run.command.verb == Verb::Send ? Direction::Send : Direction::Get;
  for (size_t i = 0; i < run.items.size(); ++i) {
    const Item& item = run.items[i];
    if (plan.direction == Direction::Send) {
      plan.transfers.push_back({filePath(child, i), item.file.variable});
      child.files.push_back(item.fd);
    } else {
      plan.transfers.push_back({item.tempName, item.file.variable});
    }
  }
  if (plan.direction == Direction::Get) child.workingDir = run.command.outputDir;
  child.script = kermitScript(plan);
  return child;
}

int runLink(Run& run) {
  if (run.command.verb == Verb::Send)
    prepareSend(run);
  else
    prepareGet(run);
  checkPort(run.command.port);
  run.tally.checkLength = run.command.checksum;
  const char* term = std::getenv("TERM");
  run.progressWanted = isatty(STDERR_FILENO) && term && std::strcmp(term, "dumb") != 0;
  run.report.verb = run.command.verb;
  run.report.port = run.command.port;
  run.report.speed = run.command.speed;

  const ChildResult result = runChild(kermitChild(run));
  clearProgress(run);
  run.report.spawnError = result.spawnError;
  run.report.childFailure = result.failure;
  run.report.endingSignal = result.endingSignal;
  for (const Item& item : run.items) run.report.files.push_back(item.file);
  const Outcome outcome = outcomeOf(run.report);
  if (outcome.exitCode != kExitDone) fail(outcome.exitCode, outcome.words);
  if (run.command.print) printListing(run.items.front().file.finalPath);
  return kExitDone;
}

// print: the listener's end as the exit code, what went wrong in plain words.
int printFromCalculator(const calculator_print::PrintSettings& settings) {
  using calculator_print::PrintEnd;
  const calculator_print::PrintResult result = calculator_print::runPrint(settings);
  switch (result.end) {
    case PrintEnd::Done: return kExitDone;
    case PrintEnd::Stopped:
      os::fatalError(128 + result.signal,
                     "stopped: " + std::to_string(result.delivered) + " of " +
                         std::to_string(result.printouts) + " printouts delivered");
    case PrintEnd::PortFailed:
      os::fatalError(result.port.error == EACCES || result.port.error == EPERM ? kExitPermission
                                                                               : kExitNoPort,
                     result.port.words);
    case PrintEnd::PortGone: os::fatalError(kExitNoPort, result.words);
    case PrintEnd::NotPrinted: os::fatalError(kExitNoPrinter, result.words);
  }
  return kExitDone;
}

}  // namespace
}  // namespace calculator_link

int main(int argc, char** argv) {
  using namespace calculator_link;
  os::setProgramName("hp48link");
  os::setDosReport(false);
  os::ignoreSigpipe();
  std::vector<std::string> args(argv + 1, argv + argc);
  const ParsedCommand parsed = parseLinkCommand(args, std::getenv("HP48_PORT"));
  if (!parsed.error.empty())
    os::fatalError(kExitUsage, parsed.error + "\nTry 'hp48link --help' for more information.");
  if (parsed.command.verb == Verb::Help) os::showHelp(kLinkHelp);
  if (parsed.command.verb == Verb::Version) os::showVersion("hp48link");
  if (parsed.command.verb == Verb::Print)
    os::exitProgram(printFromCalculator(parsed.command.printing));
  static Run run;
  run.command = parsed.command;
  activeRun = &run;
  os::setCleanupHook(cleanUp);
  os::exitProgram(runLink(run));
}
