// hp48link: sends files to an HP48 calculator in Kermit server mode and fetches its variables,
// with C-Kermit as the protocol engine; --print hands a fetched listing to qaxprint; print takes
// the calculator's printouts as its printer would.
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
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
#include "calculator-link/listing_print.h"
#include "calculator-link/packet_tally.h"
#include "calculator-link/port_check.h"
#include "calculator-link/received_file.h"
#include "calculator-link/shown_text.h"
#include "calculator-link/transfer_file.h"
#include "calculator-print/print_run.h"
#include "os/fatal.h"
#include "os/program_options.h"
#include "os/system.h"

namespace calculator_link {
namespace {

// How long the calculator has to answer C-Kermit's first packet at all; a line that brings only
// garbage (the calculator at another speed) is given up then, as silence is by C-Kermit's own
// time-outs after about 13 s.
constexpr int64_t kAnswerMs = 10000;

// How long an interrupt may wait for the moment C-Kermit takes it best (see interruptReady).
constexpr int kInterruptWaitMs = 1500;

// One file of the run and what became of it.
struct Item {
  FileReport file;          // as the outcome tells of it
  int fd = -1;              // send: the open file
  ReceivedFile received;    // get: the file C-Kermit receives into
};

// The state of one run, for the event handlers and the clean-up.
struct Run {
  LinkCommand command;            // what the user asked for
  std::vector<Item> items;        // the files, in the order they go
  int dirFd = -1;                 // get: the output folder, opened once
  std::string resultMark;         // what begins C-Kermit's result lines in its log
  PacketTally tally;              // the packet log of the file under way
  size_t current = 0;             // the item under way
  bool progressWanted = false;    // standard error is a terminal that can clear a line
  bool progressShown = false;     // the progress line stands on standard error
  int64_t lastProgressMs = 0;     // when it was last drawn
  int64_t firstPacketMs = -1;     // when C-Kermit sent its first packet
  bool stopWanted = false;        // a failure on this side: C-Kermit is to stop at once
  RunReport report;               // what C-Kermit reported, for the outcome (its files aside)
};

Run* activeRun = nullptr;  // for the clean-up on every way out

// The received part of a file never stays under any name.
void removeTemporaryFiles() {
  if (!activeRun) return;
  for (Item& item : activeRun->items) discardReceived(activeRun->dirFd, item.received);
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

// A word of 64 random bits in hexadecimal, after a letter.
std::string randomWord() {
  uint64_t random = 0;
  if (getrandom(&random, sizeof random, 0) != ssize_t(sizeof random))
    fail(kExitLocalFile, std::string("cannot draw a random number: ") + std::strerror(errno));
  char word[18];
  std::snprintf(word, sizeof word, "r%016llx", static_cast<unsigned long long>(random));
  return word;
}

// The port as the user named it, looked at here for words that say what is wrong before
// C-Kermit takes it.
void checkPort(const std::string& port) {
  if (!scriptSafe(port))
    fail(kExitUsage, "the port's name '" + shown(port) +
                         "' has characters C-Kermit would read as commands; give the device's "
                         "path");
  const Outcome outcome = portOutcome(examinePort(port));
  if (outcome.exitCode != kExitDone) fail(outcome.exitCode, outcome.words);
}

// Send: each file open, its variable's name checked; a UTF-8 listing in the calculator's transfer
// form unless --raw.
void prepareSend(Run& run) {
  for (const std::string& file : run.command.operands) {
    Item item;
    item.file.shown = file;
    item.file.variable =
        run.command.asName.empty() ? variableNameFor(file) : run.command.asName;
    const std::string refusal = nameRefusal(item.file.variable);
    if (!refusal.empty())
      fail(kExitUsage, "the calculator would refuse the name for " + shown(file) + ": " +
                           shown(refusal) +
                           (run.command.asName.empty() ? " (choose one with --as NAME)" : ""));
    item.fd = os::openRetrying(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (item.fd < 0)
      fail(kExitLocalFile, "cannot open " + shown(file) + ": " + std::strerror(errno));
    struct stat st;
    if (fstat(item.fd, &st) != 0 || !S_ISREG(st.st_mode))
      fail(kExitLocalFile, shown(file) + " is no plain file");
    item.file.size = st.st_size;
    if (!run.command.raw) {
      const FileToSend send = fileToSend(item.fd, shown(file), item.file.size);
      item.fd = send.fd;
      item.file.size = send.size;
      if (!send.note.empty())
        std::fprintf(stderr, "%s: %s\n", os::programName().c_str(), send.note.c_str());
    }
    run.items.push_back(item);
  }
}

// Get: the output folder opened once, so that every file goes into the folder checked here.
void openOutputFolder(Run& run) {
  const std::string& dir = run.command.outputDir;
  run.dirFd = os::openRetrying(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (run.dirFd < 0 && errno == ENOTDIR) fail(kExitLocalFile, shown(dir) + " is no folder");
  if (run.dirFd < 0)
    fail(kExitLocalFile, "cannot use the folder " + shown(dir) + ": " + std::strerror(errno));
  if (faccessat(run.dirFd, ".", W_OK, AT_EACCESS) != 0)
    fail(kExitLocalFile,
         "cannot write into the folder " + shown(dir) + ": " + std::strerror(errno));
  removeLeftovers(run.dirFd);
}

// Get: each name checked, its file not there yet (or --force), a file of this program's own to
// receive into.
void prepareGet(Run& run) {
  openOutputFolder(run);
  for (const std::string& name : run.command.operands) {
    const std::string refusal = nameRefusal(name);
    if (!refusal.empty())
      fail(kExitUsage, "no calculator variable has that name: " + shown(refusal));
    Item item;
    item.file.shown = name;
    item.file.variable = name;
    item.file.finalPath = run.command.outputDir + "/" + fileNameFor(name);
    struct stat st;
    if (!run.command.force &&
        fstatat(run.dirFd, fileNameFor(name).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
      fail(kExitFileExists, shown(item.file.finalPath) +
                                " already exists: remove it, or replace it with --force");
    if (run.command.print) {
      const std::string why = printRefusal(item.file.finalPath);
      if (!why.empty()) fail(kExitFileExists, why);
    }
    if (!openReceived(run.dirFd, item.received))
      fail(kExitLocalFile, "cannot make a file to receive " + shown(name) + " into, in " +
                               shown(run.command.outputDir) + ": " + std::strerror(errno));
    run.items.push_back(item);
  }
}

void drawProgress(Run& run) {
  if (!run.progressWanted || run.current >= run.items.size()) return;
  const int64_t now = os::monotonicMs();
  if (run.progressShown && now - run.lastProgressMs < 100) return;
  run.lastProgressMs = now;
  const FileReport& file = run.items[run.current].file;
  std::string line = run.command.verb == Verb::Send
                         ? shown(file.shown) + " -> " + file.variable
                         : file.variable + " -> " + shown(file.finalPath);
  line += ": " + std::to_string(run.tally.bytes);
  if (run.command.verb == Verb::Send) line += " of " + std::to_string(file.size);
  line += " bytes, " + std::to_string(run.tally.dataPackets) + " packets";
  std::fprintf(stderr, "\r\x1b[K%s", line.c_str());
  run.progressShown = true;
}

TransferView viewOf(const PacketTally& t) {
  TransferView v;
  v.answered = t.answered;
  v.garbled = t.garbled;
  v.farEndError = t.farEndError;
  v.refused = t.refused;
  v.refusal = t.refusal;
  v.cancelled = t.cancelled;
  v.filesOffered = t.filesOffered;
  v.dataPackets = t.dataPackets;
  v.bytes = t.bytes;
  return v;
}

// The first failure is the run's (then returned, else null); C-Kermit stops at once, so that
// nothing more goes across.
RunFailure* noteFailure(Run& run, RunFailure::Kind kind, size_t index, int error = 0,
                        const std::string& reason = "") {
  run.stopWanted = true;
  RunFailure& f = run.report.failure;
  if (f.kind != RunFailure::Kind::None) return nullptr;
  f.kind = kind;
  f.file = index;
  f.error = error;
  f.reason = reason;
  f.transfer = viewOf(run.tally);
  if (kind == RunFailure::Kind::Line) f.holder = portHolder(run.command.port, false);
  return &f;
}

// A file that went across: its line on standard output, and the tally ready for the next one.
void reportDone(Run& run, size_t index, long long bytes) {
  Item& item = run.items[index];
  item.file.done = true;
  const long long packets = run.tally.dataPackets;
  const FileReport& f = item.file;
  int written;
  if (run.command.verb == Verb::Send)
    written = std::printf("%s -> %s: %lld bytes sent in %lld packets\n", shown(f.shown).c_str(),
                          f.variable.c_str(), bytes, packets);
  else
    written = std::printf("%s -> %s: %lld bytes received in %lld packets\n", f.variable.c_str(),
                          shown(f.finalPath).c_str(), bytes, packets);
  if (written < 0 || std::fflush(stdout) != 0)
    noteFailure(run, RunFailure::Kind::Report, index, errno);
  run.current = index + 1;
  run.tally = nextTransfer(run.tally);
}

// C-Kermit's word that a transfer went across: it stands only when the calculator took the file
// as it was asked to; a fetched file is then kept under its name.
void onTransferDone(Run& run, size_t index, long long bytes) {
  finishTally(run.tally);
  Item& item = run.items[index];
  if (transferFailed(run.command.verb, item.file, viewOf(run.tally))) {
    if (RunFailure* f = noteFailure(run, RunFailure::Kind::Transfer, index)) f->saidDone = true;
    return;
  }
  if (run.command.verb == Verb::Get) {
    const int err = keepReceived(run.dirFd, item.received, fileNameFor(item.file.variable),
                                 run.command.force);
    if (err != 0) {
      noteFailure(run, RunFailure::Kind::Keep, index, err);
      return;
    }
    item.received.tempName.clear();
    discardReceived(run.dirFd, item.received);
  }
  reportDone(run, index, bytes);
}

void onResult(Run& run, const StatusLine& status) {
  clearProgress(run);
  if (status.kind == StatusLine::Kind::LineFailed) {
    noteFailure(run, RunFailure::Kind::Line, 0, 0, status.message);
    return;
  }
  if (status.index >= run.items.size() || run.report.failure.kind != RunFailure::Kind::None)
    return;
  if (status.kind == StatusLine::Kind::Done) {
    onTransferDone(run, status.index, status.bytes);
  } else {
    finishTally(run.tally);
    noteFailure(run, RunFailure::Kind::Transfer, status.index, 0, status.message);
  }
}

// A line of C-Kermit's log: a packet, or the result of a transfer.
void onLogLine(Run& run, std::string_view line) {
  const StatusLine status = parseStatusLine(line, run.resultMark);
  if (status.kind != StatusLine::Kind::Unknown) {
    onResult(run, status);
    return;
  }
  if (run.firstPacketMs < 0 && line.starts_with("s-")) run.firstPacketMs = os::monotonicMs();
  tallyPacketLine(run.tally, line);
  // One file asked for and a second one coming: C-Kermit is stopped before it is whole.
  if (run.command.verb == Verb::Get && run.tally.filesOffered > 1 &&
      run.current < run.items.size())
    noteFailure(run, RunFailure::Kind::Transfer, run.current);
  drawProgress(run);
}

void onOutput(Run& run, std::string_view line) {
  std::string text(line);
  while (!text.empty() && (text.back() == '\r' || text.back() == ' ')) text.pop_back();
  if (!text.empty()) run.report.lastOutput = text;
}

// C-Kermit is interrupted for a failure on this side, or for a calculator that has not
// answered in time.
bool interruptWanted(const Run& run) {
  return run.stopWanted || (!run.tally.answered && run.firstPacketMs >= 0 &&
                            os::monotonicMs() - run.firstPacketMs > kAnswerMs);
}

// C-Kermit takes its interrupt while it waits for the answer to a data packet (or, fetching, for
// the packet after its ACK): it looks at its keys before its next packet then, and its error
// packet comes where the calculator waits for one. After a Send-Init or a file header it would
// send it at once, on the heels of that packet, where a calculator still at work on it may miss
// it. A calculator that gives no such moment within kInterruptWaitMs is told all the same.
bool interruptReady(const Run& run) {
  const PacketTally& t = run.tally;
  return t.waitingForAnswer && t.initDone &&
         (t.lastSent == 'D' || t.lastSent == 'Y' || t.lastSent == 'N');
}

// --print: qaxprint takes the fetched listing by a name that means that file alone; the one
// beside this program first, else the one on PATH.
[[noreturn]] void printListing(const std::string& path) {
  if (!qaxprintFinds(path))
    fail(kExitNoPrinter, "cannot hand " + shown(path) + " to qaxprint: " + printRefusal(path));
  const std::string name = qaxprintName(path);
  char self[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  std::string beside;
  if (n > 0) {
    self[n] = 0;
    std::string dir = self;
    beside = dir.substr(0, dir.rfind('/') + 1) + "qaxprint";
  }
  if (std::fflush(stdout) != 0)
    fail(kExitLocalFile, std::string("cannot write to standard output: ") + std::strerror(errno));
  const char* argv[] = {"qaxprint", name.c_str(), nullptr};
  if (!beside.empty() && access(beside.c_str(), X_OK) == 0)
    execv(beside.c_str(), const_cast<char**>(argv));
  execvp("qaxprint", const_cast<char**>(argv));
  fail(kExitNoPrinter,
       "cannot start qaxprint to print " + shown(path) + ": " + std::strerror(errno));
}

// C-Kermit as the child: its script, whose log (the packets and the results) is the child's
// channel, the files it sends or receives into, and its interrupt, "E", which cancels a
// transfer and tells the calculator so.
ChildRun kermitChild(Run& run) {
  ChildRun child;
  child.program = "kermit";
  // The script first (C-Kermit takes a command file only there), then: no initialization file.
  child.arguments = {scriptPath(), "-Y"};
  child.channels = {[&run](std::string_view line) { onLogLine(run, line); }};
  child.output = [&run](std::string_view line) { onOutput(run, line); };
  child.interruptKeys = "E";
  child.interruptWanted = [&run] { return interruptWanted(run); };
  child.interruptReady = [&run] { return interruptReady(run); };
  child.interruptWaitMs = kInterruptWaitMs;
  KermitPlan plan;
  plan.port = run.command.port;
  plan.speed = run.command.speed;
  plan.checksum = run.command.checksum;
  plan.log = channelPath(0);
  plan.resultMark = run.resultMark;
  plan.direction = run.command.verb == Verb::Send ? Direction::Send : Direction::Get;
  for (size_t i = 0; i < run.items.size(); ++i) {
    const Item& item = run.items[i];
    plan.transfers.push_back({filePath(child, i), item.file.variable});
    child.files.push_back(plan.direction == Direction::Send ? item.fd : item.received.fd);
  }
  child.script = kermitScript(plan);
  return child;
}

int runLink(Run& run) {
  if (run.command.verb == Verb::Send)
    prepareSend(run);
  else
    prepareGet(run);
  checkPort(run.command.port);
  run.resultMark = randomWord();
  run.tally.checkLength = run.command.checksum;
  const char* term = std::getenv("TERM");
  run.progressWanted = isatty(STDERR_FILENO) && term && std::strcmp(term, "dumb") != 0;
  run.report.verb = run.command.verb;
  run.report.port = run.command.port;
  run.report.speed = run.command.speed;

  const ChildResult result = runChild(kermitChild(run));
  clearProgress(run);
  // A C-Kermit killed after its grace had no time to give the port back.
  if (result.exitCode == 128 + SIGKILL) removeLockOf(run.command.port, result.pid);
  run.report.spawnError = result.spawnError;
  run.report.childFailure = result.failure;
  run.report.endingSignal = result.endingSignal;
  RunFailure& failure = run.report.failure;
  if (failure.kind == RunFailure::Kind::Transfer && !failure.saidDone && failure.reason.empty())
    failure.reason = run.report.lastOutput;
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
                     shown(result.port.words));
    case PrintEnd::PortGone: os::fatalError(kExitNoPort, shown(result.words));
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
    os::fatalError(kExitUsage,
                   shown(parsed.error) + "\nTry 'hp48link --help' for more information.");
  if (parsed.command.verb == Verb::Help || parsed.command.verb == Verb::Version) {
    const std::string text = parsed.command.verb == Verb::Help
                                 ? std::string(kLinkHelp)
                                 : "hp48link " + std::string(os::version()) + "\n";
    if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0)
      fail(kExitLocalFile,
           std::string("cannot write to standard output: ") + std::strerror(errno));
    os::exitProgram(kExitDone);
  }
  if (parsed.command.verb == Verb::Print)
    os::exitProgram(printFromCalculator(parsed.command.printing));
  static Run run;
  run.command = parsed.command;
  activeRun = &run;
  os::setCleanupHook(cleanUp);
  os::exitProgram(runLink(run));
}
