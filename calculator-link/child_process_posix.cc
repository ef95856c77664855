// The child process on POSIX: posix_spawn with its descriptors put in place, pipes read in a
// poll loop, and the ending signals taken through a signalfd so that the child is ended first.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "calculator-link/child_process.h"
#include "os/files.h"
#include "os/system.h"

extern char** environ;

namespace calculator_link {
namespace {

constexpr int kScriptFd = 3;  // the channels and then the files follow it

// How long the child may take to end on SIGTERM before SIGKILL.
constexpr int kGraceMs = 2000;

// The signals that end the child and then this program.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
static_assert(std::size(kEndingSignals) == 4);

std::string descriptorPath(size_t fd) { return "/dev/fd/" + std::to_string(fd); }

// The first of the run's own system calls that failed; once one has, the set-up goes no further.
struct Failure {
  std::string what;  // "cannot make a pipe: Too many open files"; empty while all goes well

  bool ok() const { return what.empty(); }
  // An error number (0 for none) of the step, as posix_spawn's calls return it.
  bool check(int error, const char* step) {
    if (ok() && error != 0) what = std::string(step) + ": " + std::strerror(error);
    return ok();
  }
  // A system call's result: -1 with errno on failure.
  bool checkCall(int result, const char* step) { return check(result < 0 ? errno : 0, step); }
};

// A pipe whose ends close at exec; -1 for an end that is closed.
struct Pipe {
  int readEnd = -1;
  int writeEnd = -1;
};

void closeEnd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// The lines of one pipe, as they come; a last line without its end counts when the pipe ends.
struct LineReader {
  int fd = -1;             // the read end; -1 once it has ended
  std::string pending;     // bytes of a line not yet ended
  const LineHandler* on;   // where its lines go

  void readSome() {
    char buffer[4096];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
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

// posix_spawn's set-up of the child: its descriptors, its folder, its signals and its process
// group.
class SpawnSetup {
 public:
  SpawnSetup(Failure& failure) : failure_(failure) {
    actionsMade_ = failure_.check(posix_spawn_file_actions_init(&actions_),
                                  "cannot set up the child");
    attributesMade_ = failure_.check(posix_spawnattr_init(&attributes_), "cannot set up the child");
  }
  ~SpawnSetup() {
    if (actionsMade_) posix_spawn_file_actions_destroy(&actions_);
    if (attributesMade_) posix_spawnattr_destroy(&attributes_);
    for (int fd : lifts_) close(fd);
  }

  // The child finds `fd` as `target`. It is given through a copy above every target, so that
  // putting one in place overwrites none of the others.
  void give(int fd, int target) {
    if (!failure_.ok()) return;
    const int high = fcntl(fd, F_DUPFD_CLOEXEC, 64);
    if (!failure_.checkCall(high, "cannot copy a descriptor")) return;
    lifts_.push_back(high);
    failure_.check(posix_spawn_file_actions_adddup2(&actions_, high, target),
                   "cannot pass a descriptor");
  }
  void giveNullInput() {
    if (failure_.ok())
      failure_.check(posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, "/dev/null",
                                                      O_RDONLY, 0),
                     "cannot give the child /dev/null");
  }
  void giveFolder(const std::string& dir) {
    if (failure_.ok() && !dir.empty())
      failure_.check(posix_spawn_file_actions_addchdir_np(&actions_, dir.c_str()),
                     "cannot give the child its folder");
  }
  // The child starts with no signal blocked, `defaults` at their default action, in a process
  // group of its own.
  void giveSignals(const sigset_t& defaults) {
    sigset_t none;
    sigemptyset(&none);
    if (!failure_.ok()) return;
    failure_.check(posix_spawnattr_setsigmask(&attributes_, &none),
                   "cannot set the child's signals") &&
        failure_.check(posix_spawnattr_setsigdefault(&attributes_, &defaults),
                       "cannot set the child's signals") &&
        failure_.check(posix_spawnattr_setpgroup(&attributes_, 0),
                       "cannot set the child's process group") &&
        failure_.check(posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK |
                                                                  POSIX_SPAWN_SETSIGDEF |
                                                                  POSIX_SPAWN_SETPGROUP),
                       "cannot set up the child");
  }
  // The child's pid, or -1 with the error number in `spawnError`.
  pid_t spawn(const ChildRun& run, int& spawnError) {
    std::vector<const char*> argv = {run.program.c_str()};
    for (const std::string& a : run.arguments) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    pid_t pid = -1;
    spawnError = posix_spawnp(&pid, run.program.c_str(), &actions_, &attributes_,
                              const_cast<char**>(argv.data()), environ);
    return spawnError == 0 ? pid : -1;
  }

 private:
  Failure& failure_;
  posix_spawn_file_actions_t actions_;  // the descriptors and the folder
  posix_spawnattr_t attributes_;        // the signals and the process group
  bool actionsMade_ = false;            // actions_ was initialized
  bool attributesMade_ = false;         // attributes_ was initialized
  std::vector<int> lifts_;              // the copies above the targets, closed after the spawn
};

// One run of the child, from its pipes to its exit status.
class ChildSession {
 public:
  explicit ChildSession(const ChildRun& run) : run_(run), pipes_(2 + run.channels.size()) {}
  ~ChildSession() {
    for (Pipe& p : pipes_) {
      closeEnd(p.readEnd);
      closeEnd(p.writeEnd);
    }
    closeEnd(signals_);
  }

  ChildResult run() {
    if (openPipes() && blockSignals()) {
      pid_ = spawn();
      // The child's ends: the script's read end, the write ends of the others.
      closeEnd(pipes_[0].readEnd);
      for (size_t i = 1; i < pipes_.size(); ++i) closeEnd(pipes_[i].writeEnd);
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
  // pipes_[0] the script, pipes_[1] standard output and error, then the channels.
  bool openPipes() {
    for (Pipe& p : pipes_) {
      int ends[2];
      if (!failure_.checkCall(pipe2(ends, O_CLOEXEC), "cannot make a pipe")) return false;
      p = {ends[0], ends[1]};
    }
    // The script is small: it fits the pipe whole before the child reads it.
    os::writeAll(pipes_[0].writeEnd, run_.script.data(), run_.script.size(), os::IoKind::Write,
                 "the child's script");
    closeEnd(pipes_[0].writeEnd);
    return true;
  }

  // The ending signals wait in the signalfd from now on.
  bool blockSignals() {
    sigemptyset(&ending_);
    for (int s : kEndingSignals) sigaddset(&ending_, s);
    if (!failure_.checkCall(sigprocmask(SIG_BLOCK, &ending_, &previous_),
                            "cannot block signals"))
      return false;
    signalsBlocked_ = true;
    signals_ = signalfd(-1, &ending_, SFD_CLOEXEC);
    return failure_.checkCall(signals_, "cannot make a signalfd");
  }

  pid_t spawn() {
    SpawnSetup setup(failure_);
    // The child never reads the keyboard: Ctrl-C is this program's, and the terminal stays as it
    // is; in a process group of its own, Ctrl-C on the terminal comes to this program alone.
    setup.giveNullInput();
    setup.give(pipes_[1].writeEnd, STDOUT_FILENO);
    setup.give(pipes_[1].writeEnd, STDERR_FILENO);
    setup.give(pipes_[0].readEnd, kScriptFd);
    for (size_t i = 0; i < run_.channels.size(); ++i)
      setup.give(pipes_[2 + i].writeEnd, kScriptFd + 1 + int(i));
    for (size_t i = 0; i < run_.files.size(); ++i)
      setup.give(run_.files[i], kScriptFd + 1 + int(run_.channels.size() + i));
    setup.giveFolder(run_.workingDir);
    setup.giveSignals(ending_);
    if (!failure_.ok()) return -1;
    return setup.spawn(run_, result_.spawnError);
  }

  // Reads every pipe until all have ended, and ends the child when an ending signal comes.
  void pollUntilEnded() {
    readers_.push_back({pipes_[1].readEnd, {}, &run_.output});
    pipes_[1].readEnd = -1;
    for (size_t i = 0; i < run_.channels.size(); ++i) {
      readers_.push_back({pipes_[2 + i].readEnd, {}, &run_.channels[i]});
      pipes_[2 + i].readEnd = -1;
    }
    while (anyReaderOpen()) {
      std::vector<pollfd> fds;
      for (const LineReader& r : readers_)
        if (r.fd >= 0) fds.push_back({r.fd, POLLIN, 0});
      fds.push_back({signals_, POLLIN, 0});
      const int timeout = termSentAt_ < 0 ? -1 : 100;
      if (poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) {
        failure_.checkCall(-1, "poll failed");
        kill(pid_, SIGKILL);
        return;
      }
      for (size_t i = 0; i + 1 < fds.size(); ++i)
        if (fds[i].revents)
          for (LineReader& r : readers_)
            if (r.fd == fds[i].fd) r.readSome();
      if (fds.back().revents & POLLIN) takeSignal();
      if (termSentAt_ >= 0 && !killSent_ && os::monotonicMs() - termSentAt_ > kGraceMs) {
        kill(pid_, SIGKILL);
        killSent_ = true;
      }
      // A child whose own children keep its pipes open still ends the run once it has ended.
      if (anyReaderOpen() && result_.endingSignal != 0 && reaped(WNOHANG)) return;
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
    kill(pid_, SIGTERM);
    termSentAt_ = os::monotonicMs();
  }

  // Waits for the child (`flags` WNOHANG: only if it has ended); true once it is reaped.
  bool reaped(int flags) {
    int status;
    pid_t got;
    while ((got = waitpid(pid_, &status, flags)) < 0 && errno == EINTR) {
    }
    if (got != pid_) return false;
    result_.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    pid_ = -1;
    return true;
  }

  void reap() {
    if (pid_ > 0) reaped(0);
    for (LineReader& r : readers_) closeEnd(r.fd);
  }

  const ChildRun& run_;
  std::vector<Pipe> pipes_;         // see openPipes
  std::vector<LineReader> readers_;  // the pipes this program reads, once the child runs
  Failure failure_;                 // the run's own failure, if any
  ChildResult result_;              // what the caller learns
  sigset_t ending_;                 // kEndingSignals
  sigset_t previous_;               // the signal mask before the run
  bool signalsBlocked_ = false;     // previous_ is to be restored
  int signals_ = -1;                // the signalfd of the ending signals
  pid_t pid_ = -1;                  // the child, until it is reaped
  int64_t termSentAt_ = -1;         // when SIGTERM went to the child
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
