// The child process on POSIX: fork and exec with its descriptors put in place and a parent-death
// signal set, pipes and its console's pseudo-terminal read in a poll loop, and the ending signals
// taken through a signalfd so that the child is interrupted first.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "calculator-link/child_process.h"
#include "os/files.h"
#include "os/system.h"

extern char** environ;

namespace calculator_link {
namespace {

constexpr int kScriptFd = 3;  // the channels and then the files follow it

// The poll loop's tick, for the caller's interrupt and the grace after one.
constexpr int kTickMs = 250;

// The signals that interrupt the child and then end this program.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
static_assert(std::size(kEndingSignals) == 4);

std::string descriptorPath(size_t fd) { return "/dev/fd/" + std::to_string(fd); }

// The first of the run's own system calls that failed; once one has, the set-up goes no further.
struct Failure {
  std::string what;  // "cannot make a pipe: Too many open files"; empty while all goes well

  bool ok() const { return what.empty(); }
  // A system call's result: -1 with errno on failure.
  bool check(int result, const char* step) {
    if (ok() && result < 0) what = std::string(step) + ": " + std::strerror(errno);
    return ok();
  }
};

void closeEnd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// The lines of one pipe or of the console, as they come; a last line without its end counts
// when it ends.
struct LineReader {
  int fd = -1;            // the read end; -1 once it has ended
  std::string pending;    // bytes of a line not yet ended
  const LineHandler* on;  // where its lines go

  void readSome() {
    char buffer[4096];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    // A console whose child has gone reads EIO: its end, as a pipe's 0.
    if (n <= 0) {
      if (!pending.empty() && *on) (*on)(pending);
      pending.clear();
      closeEnd(fd);
      return;
    }
    pending.append(buffer, static_cast<size_t>(n));
    for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
      if (*on) (*on)(std::string_view(pending).substr(0, end));
      pending.erase(0, end + 1);
    }
  }
};

// The program as execve takes it: `name` itself when it holds a slash, else the first
// executable file of that name in a folder of PATH. Empty, with errno set, when there is none.
std::string programPath(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
  int error = ENOENT;
  for (size_t at = 0; at <= folders.size();) {
    const size_t colon = std::min(folders.find(':', at), folders.size());
    std::string folder = folders.substr(at, colon - at);
    at = colon + 1;
    const std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
    struct stat st;
    if (stat(candidate.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    error = EACCES;
  }
  errno = error;
  return "";
}

// What the child is given, ready before the fork: after it the child only puts things in place.
struct Handover {
  std::vector<std::pair<int, int>> moves;  // (descriptor here, descriptor in the child)
  std::string path;                        // the program, for execve
  std::vector<std::string> argv;           // its arguments, its name first
  std::string workingDir;                  // "" for ours
  pid_t parent = -1;                       // this program, which the child must not outlive
  int errorPipe = -1;                      // the write end: an exec that fails sends its errno
};

// In the child, from the fork to the exec: async-signal-safe calls only.
[[noreturn]] void becomeChild(const Handover& h, const std::vector<const char*>& argv) {
  // The child dies with this program, even when it is killed outright; one that died before
  // this line leaves the child to init, which must not run it.
  if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != h.parent) _exit(127);
  setpgid(0, 0);
  for (int s : kEndingSignals) signal(s, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  int err = 0;
  for (const auto& [from, to] : h.moves)
    if (dup2(from, to) < 0) err = errno;
  if (err == 0 && !h.workingDir.empty() && chdir(h.workingDir.c_str()) != 0) err = errno;
  if (err == 0) {
    execve(h.path.c_str(), const_cast<char**>(argv.data()), environ);
    err = errno;
  }
  (void)!write(h.errorPipe, &err, sizeof err);
  _exit(127);
}

// One run of the child, from its pipes to its exit status.
class ChildSession {
 public:
  explicit ChildSession(const ChildRun& run) : run_(run) {}
  ~ChildSession() {
    for (int* fd : {&scriptRead_, &scriptWrite_, &consoleMaster_, &consoleSlave_, &consoleInput_,
                    &signals_})
      closeEnd(*fd);
    for (auto& [readEnd, writeEnd] : channelPipes_) {
      closeEnd(readEnd);
      closeEnd(writeEnd);
    }
    for (LineReader& r : readers_) closeEnd(r.fd);
  }

  ChildResult run() {
    if (openChannels() && blockSignals()) {
      pid_ = spawn();
      // The child's ends, and the console's: it alone holds them now.
      closeEnd(scriptRead_);
      closeEnd(consoleSlave_);
      for (auto& ends : channelPipes_) closeEnd(ends.second);
      if (pid_ > 0) {
        pollUntilEnded();
        reap();
      }
    }
    result_.failure = failure_.what;
    // After a signal the caller cleans up and ends: a second Ctrl-C must not cut that short.
    if (signalsBlocked_ && result_.endingSignal == 0 &&
        sigprocmask(SIG_SETMASK, &previous_, nullptr) != 0 && result_.failure.empty())
      result_.failure = std::string("cannot unblock signals: ") + std::strerror(errno);
    return result_;
  }

 private:
  // The script's pipe, filled; a pipe for each channel; the console, a raw pseudo-terminal, so
  // that keys reach the child as typed and its lines come back as written.
  bool openChannels() {
    int ends[2];
    if (!failure_.check(pipe2(ends, O_CLOEXEC), "cannot make a pipe")) return false;
    scriptRead_ = ends[0];
    scriptWrite_ = ends[1];
    for (size_t i = 0; i < run_.channels.size(); ++i) {
      if (!failure_.check(pipe2(ends, O_CLOEXEC), "cannot make a pipe")) return false;
      channelPipes_.emplace_back(ends[0], ends[1]);
    }
    if (!failure_.check(openpty(&consoleMaster_, &consoleSlave_, nullptr, nullptr, nullptr),
                        "cannot make the child's console"))
      return false;
    termios raw;
    if (!failure_.check(tcgetattr(consoleSlave_, &raw), "cannot set up the child's console"))
      return false;
    cfmakeraw(&raw);
    if (!failure_.check(tcsetattr(consoleSlave_, TCSANOW, &raw),
                        "cannot set up the child's console") ||
        !failure_.check(fcntl(consoleMaster_, F_SETFD, FD_CLOEXEC), "cannot keep the console") ||
        !failure_.check(fcntl(consoleSlave_, F_SETFD, FD_CLOEXEC), "cannot keep the console") ||
        !failure_.check(consoleInput_ = fcntl(consoleMaster_, F_DUPFD_CLOEXEC, 0),
                        "cannot keep the console"))
      return false;
    // The script is small: it fits the pipe whole before the child reads it.
    os::writeAll(scriptWrite_, run_.script.data(), run_.script.size(), os::IoKind::Write,
                 "the child's script");
    closeEnd(scriptWrite_);
    return true;
  }

  // The ending signals wait in the signalfd from now on.
  bool blockSignals() {
    sigemptyset(&ending_);
    for (int s : kEndingSignals) sigaddset(&ending_, s);
    if (!failure_.check(sigprocmask(SIG_BLOCK, &ending_, &previous_), "cannot block signals"))
      return false;
    signalsBlocked_ = true;
    return failure_.check(signals_ = signalfd(-1, &ending_, SFD_CLOEXEC),
                          "cannot make a signalfd");
  }

  // The descriptors as the child gets them: its console as standard input, output and error,
  // the script, the channels, the files. Each is lifted above every target first, so that
  // putting one in place overwrites none of the others; the lifts close at exec.
  bool planMoves(Handover& h) {
    std::vector<int> sources = {consoleSlave_, consoleSlave_, consoleSlave_, scriptRead_};
    for (const auto& ends : channelPipes_) sources.push_back(ends.second);
    for (int fd : run_.files) sources.push_back(fd);
    const int above = std::max(64, int(sources.size()) + 1);
    for (size_t target = 0; target < sources.size(); ++target) {
      const int lift = fcntl(sources[target], F_DUPFD_CLOEXEC, above);
      if (!failure_.check(lift, "cannot copy a descriptor")) return false;
      lifts_.push_back(lift);
      h.moves.emplace_back(lift, int(target));
    }
    return true;
  }

  pid_t spawn() {
    Handover h;
    h.path = programPath(run_.program);
    if (h.path.empty()) {
      result_.spawnError = errno;
      return -1;
    }
    h.argv = {run_.program};
    h.argv.insert(h.argv.end(), run_.arguments.begin(), run_.arguments.end());
    h.workingDir = run_.workingDir;
    h.parent = getpid();
    int errorPipe[2] = {-1, -1};
    pid_t pid = -1;
    if (planMoves(h) && failure_.check(pipe2(errorPipe, O_CLOEXEC), "cannot make a pipe")) {
      h.errorPipe = errorPipe[1];
      std::vector<const char*> argv;
      for (const std::string& a : h.argv) argv.push_back(a.c_str());
      argv.push_back(nullptr);
      pid = fork();
      if (pid == 0) becomeChild(h, argv);
      failure_.check(pid, "cannot start the child");
    }
    for (int& fd : lifts_) closeEnd(fd);
    closeEnd(errorPipe[1]);
    if (pid > 0) {
      setpgid(pid, pid);  // as the child does itself: whichever comes first
      pid = checkExec(errorPipe[0], pid);
    }
    closeEnd(errorPipe[0]);
    return pid;
  }

  // The exec's outcome: the pipe closes at a successful one, and brings the errno of a failed
  // one, whose child is then reaped.
  pid_t checkExec(int errorRead, pid_t pid) {
    int err = 0;
    ssize_t n;
    while ((n = read(errorRead, &err, sizeof err)) < 0 && errno == EINTR) {
    }
    if (n != sizeof err) return pid;
    result_.spawnError = err;
    pid_ = pid;
    reaped(0);
    return -1;
  }

  // Reads every pipe and the console until all have ended; interrupts the child when an ending
  // signal comes or the caller wants it, and kills it once the grace after that is over.
  void pollUntilEnded() {
    readers_.push_back({consoleMaster_, {}, &run_.output});
    consoleMaster_ = -1;
    for (size_t i = 0; i < run_.channels.size(); ++i) {
      readers_.push_back({channelPipes_[i].first, {}, &run_.channels[i]});
      channelPipes_[i].first = -1;
    }
    while (anyReaderOpen()) {
      std::vector<pollfd> fds;
      for (const LineReader& r : readers_)
        if (r.fd >= 0) fds.push_back({r.fd, POLLIN, 0});
      fds.push_back({signals_, POLLIN, 0});
      if (poll(fds.data(), fds.size(), kTickMs) < 0 && errno != EINTR) {
        failure_.check(-1, "poll failed");
        kill(-pid_, SIGKILL);
        break;
      }
      for (size_t i = 0; i + 1 < fds.size(); ++i)
        if (fds[i].revents)
          for (LineReader& r : readers_)
            if (r.fd == fds[i].fd) r.readSome();
      if (fds.back().revents & POLLIN) takeSignal();
      if (!result_.interrupted && run_.interruptWanted && run_.interruptWanted()) interrupt();
      if (result_.interrupted) typeOrKill();
      // A child whose own children keep its pipes open still ends the run once it has ended.
      if (anyReaderOpen() && (result_.interrupted || killSent_) && reaped(WNOHANG)) {
        readWhatIsThere();
        break;
      }
    }
    closeEnd(consoleInput_);
  }

  // What the pipes and the console hold already, read without waiting for more: a child that has
  // ended may have written its last lines just before. Bounded, for children of its own that
  // still write.
  void readWhatIsThere() {
    for (int round = 0; round < 64; ++round) {
      bool read = false;
      for (LineReader& r : readers_) {
        if (r.fd < 0) continue;
        pollfd ready{r.fd, POLLIN, 0};
        if (poll(&ready, 1, 0) <= 0 || ready.revents == 0) continue;
        r.readSome();
        read = true;
      }
      if (!read) return;
    }
  }

  bool anyReaderOpen() const {
    for (const LineReader& r : readers_)
      if (r.fd >= 0) return true;
    return false;
  }

  void takeSignal() {
    signalfd_siginfo info;
    if (read(signals_, &info, sizeof info) != sizeof info || result_.endingSignal != 0) return;
    result_.endingSignal = static_cast<int>(info.ssi_signo);
    if (!result_.interrupted) interrupt();
  }

  void interrupt() {
    result_.interrupted = true;
    interruptedAt_ = os::monotonicMs();
  }

  // The interrupt is due: its keys typed on the child's console once it may take them (a child
  // that is gone takes none, which is no failure), and the child killed once the grace after
  // them is over.
  void typeOrKill() {
    const int64_t now = os::monotonicMs();
    if (typedAt_ < 0 && (!run_.interruptReady || run_.interruptReady() ||
                         now - interruptedAt_ > run_.interruptWaitMs)) {
      typedAt_ = now;
      if (!run_.interruptKeys.empty())
        (void)!write(consoleInput_, run_.interruptKeys.data(), run_.interruptKeys.size());
    }
    if (typedAt_ >= 0 && !killSent_ && now - typedAt_ > run_.interruptGraceMs) {
      kill(-pid_, SIGKILL);
      killSent_ = true;
    }
  }

  // Waits for the child (`flags` WNOHANG: only if it has ended); true once it is reaped.
  bool reaped(int flags) {
    result_.pid = pid_;
    int status;
    pid_t got;
    while ((got = waitpid(pid_, &status, flags)) < 0 && errno == EINTR) {
    }
    if (got != pid_) return false;
    result_.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // Nothing of its process group outlives it.
    kill(-pid_, SIGKILL);
    pid_ = -1;
    return true;
  }

  void reap() {
    if (pid_ > 0) reaped(0);
    for (LineReader& r : readers_) closeEnd(r.fd);
  }

  const ChildRun& run_;
  Failure failure_;                 // the run's own failure, if any
  ChildResult result_;              // what the caller learns
  int scriptRead_ = -1;             // the script's pipe: the child's end
  int scriptWrite_ = -1;            // and this program's, closed once the script is in
  std::vector<std::pair<int, int>> channelPipes_;  // each channel's (read end, write end)
  int consoleMaster_ = -1;          // the console's master, until its reader takes it
  int consoleSlave_ = -1;           // the child's console, closed here once it runs
  int consoleInput_ = -1;           // the master again, for the keys typed into the console
  std::vector<int> lifts_;          // the descriptors lifted for the child, until the fork
  std::vector<LineReader> readers_;  // the pipes and the console this program reads
  sigset_t ending_;                 // kEndingSignals
  sigset_t previous_;               // the signal mask before the run
  bool signalsBlocked_ = false;     // previous_ is to be restored
  int signals_ = -1;                // the signalfd of the ending signals
  pid_t pid_ = -1;                  // the child, until it is reaped
  int64_t interruptedAt_ = 0;       // when the interrupt fell due
  int64_t typedAt_ = -1;            // when its keys were typed
  bool killSent_ = false;           // SIGKILL followed, the grace being over
};

}  // namespace

std::string scriptPath() { return descriptorPath(kScriptFd); }

std::string channelPath(size_t channel) { return descriptorPath(kScriptFd + 1 + channel); }

std::string filePath(const ChildRun& run, size_t file) {
  return descriptorPath(kScriptFd + 1 + run.channels.size() + file);
}

ChildResult runChild(const ChildRun& run) { return ChildSession(run).run(); }

}  // namespace calculator_link
