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

#include "calculator-link/kermit_child.h"
#include "calculator-link/link_exit.h"
#include "os/files.h"
#include "os/fatal.h"
#include "os/system.h"

extern char** environ;

namespace calculator_link {
namespace {

// How long the child may take to end on SIGTERM before SIGKILL.
constexpr int kGraceMs = 2000;

// The signals that end the child and then this program.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
static_assert(std::size(kEndingSignals) == 4);

[[noreturn]] void systemFailure(const char* what, int err) {
  os::fatalError(kExitLocalFile, std::string(what) + ": " + std::strerror(err));
}

// A descriptor above the ones the child is given, so that putting those in place overwrites none.
int lifted(int fd) {
  const int high = fcntl(fd, F_DUPFD_CLOEXEC, 64);
  if (high < 0) systemFailure("cannot copy a descriptor", errno);
  return high;
}

// A posix_spawn set-up call's result: 0, else the error number.
void checked(int error, const char* what) {
  if (error != 0) systemFailure(what, error);
}

// A pipe whose ends close at exec.
void makePipe(int ends[2]) {
  if (pipe2(ends, O_CLOEXEC) != 0) systemFailure("cannot make a pipe", errno);
}

// The lines of one pipe, as they come; a last line without its end counts when the pipe ends.
struct LineReader {
  int fd = -1;                                      // the read end; -1 once it has ended
  std::string pending;                              // bytes of a line not yet ended
  const std::function<void(std::string_view)>* on;  // where its lines go

  void readSome() {
    char buffer[4096];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (n <= 0) {
      if (!pending.empty() && *on) (*on)(pending);
      pending.clear();
      close(fd);
      fd = -1;
      return;
    }
    pending.append(buffer, static_cast<size_t>(n));
    for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
      if (*on) (*on)(std::string_view(pending).substr(0, end));
      pending.erase(0, end + 1);
    }
  }
};

}  // namespace

ChildResult runKermit(const ChildRun& run, const ChildEvents& events) {
  ChildResult result;
  int script[2], status[2], packets[2], output[2];
  makePipe(script);
  makePipe(status);
  makePipe(packets);
  makePipe(output);
  // The script is small: it fits the pipe whole before the child reads it.
  os::writeAll(script[1], run.script.data(), run.script.size(), os::IoKind::Write,
               "C-Kermit's script");
  close(script[1]);

  posix_spawn_file_actions_t actions;
  checked(posix_spawn_file_actions_init(&actions), "cannot set up the child");
  std::vector<int> lifts;
  auto give = [&](int fd, int target) {
    const int high = lifted(fd);
    lifts.push_back(high);
    checked(posix_spawn_file_actions_adddup2(&actions, high, target), "cannot pass a descriptor");
  };
  // C-Kermit never reads the keyboard: Ctrl-C is this program's, and the terminal stays as it is.
  checked(posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0),
          "cannot give the child /dev/null");
  give(output[1], STDOUT_FILENO);
  give(output[1], STDERR_FILENO);
  give(script[0], kScriptFd);
  give(status[1], kStatusFd);
  give(packets[1], kPacketLogFd);
  for (size_t i = 0; i < run.files.size(); ++i) give(run.files[i], kFirstFileFd + int(i));
  if (!run.workingDir.empty())
    checked(posix_spawn_file_actions_addchdir_np(&actions, run.workingDir.c_str()),
            "cannot give the child its folder");

  // The ending signals wait in the signalfd from now on; the child starts with none blocked and
  // in a process group of its own, so that Ctrl-C on the terminal comes to this program alone.
  sigset_t ending, previous;
  sigemptyset(&ending);
  for (int s : kEndingSignals) sigaddset(&ending, s);
  if (sigprocmask(SIG_BLOCK, &ending, &previous) != 0) systemFailure("cannot block signals", errno);
  const int signals = signalfd(-1, &ending, SFD_CLOEXEC);
  if (signals < 0) systemFailure("cannot make a signalfd", errno);
  posix_spawnattr_t attributes;
  checked(posix_spawnattr_init(&attributes), "cannot set up the child");
  sigset_t none;
  sigemptyset(&none);
  checked(posix_spawnattr_setsigmask(&attributes, &none), "cannot set the child's signals");
  checked(posix_spawnattr_setsigdefault(&attributes, &ending), "cannot set the child's signals");
  checked(posix_spawnattr_setpgroup(&attributes, 0), "cannot set the child's process group");
  checked(posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF |
                                                    POSIX_SPAWN_SETPGROUP),
          "cannot set up the child");

  const std::string scriptPath = "/dev/fd/" + std::to_string(kScriptFd);
  // The script first (C-Kermit takes a command file only there), then: no initialization file.
  const char* argv[] = {run.program.c_str(), scriptPath.c_str(), "-Y", nullptr};
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, run.program.c_str(), &actions, &attributes,
                                   const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  for (int fd : {script[0], status[1], packets[1], output[1]}) close(fd);
  for (int fd : lifts) close(fd);

  LineReader readers[] = {{status[0], {}, &events.statusLine},
                          {packets[0], {}, &events.packetLine},
                          {output[0], {}, &events.outputLine}};
  if (spawned != 0) {
    result.spawnError = spawned;
  } else {
    int64_t termSentAt = -1;  // when SIGTERM went to the child
    bool killSent = false;    // SIGKILL followed, the grace being over
    for (bool open = true; open;) {
      pollfd fds[4];
      nfds_t n = 0;
      for (LineReader& r : readers)
        if (r.fd >= 0) fds[n++] = {r.fd, POLLIN, 0};
      fds[n++] = {signals, POLLIN, 0};
      const int timeout = termSentAt < 0 ? -1 : 100;
      if (poll(fds, n, timeout) < 0 && errno != EINTR) systemFailure("poll failed", errno);
      for (nfds_t i = 0; i + 1 < n; ++i)
        if (fds[i].revents)
          for (LineReader& r : readers)
            if (r.fd == fds[i].fd) r.readSome();
      if (fds[n - 1].revents & POLLIN) {
        signalfd_siginfo info;
        if (read(signals, &info, sizeof info) == sizeof info && result.endingSignal == 0) {
          result.endingSignal = static_cast<int>(info.ssi_signo);
          kill(pid, SIGTERM);
          termSentAt = os::monotonicMs();
        }
      }
      if (termSentAt >= 0 && !killSent && os::monotonicMs() - termSentAt > kGraceMs) {
        kill(pid, SIGKILL);
        killSent = true;
      }
      open = false;
      for (LineReader& r : readers) open = open || r.fd >= 0;
      // A child whose own children keep its pipes open still ends the run once it has ended.
      if (open && result.endingSignal != 0) {
        int st;
        if (waitpid(pid, &st, WNOHANG) == pid) {
          result.exitCode = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
          pid = -1;
          break;
        }
      }
    }
    if (pid > 0) {
      int st;
      while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
      }
      result.exitCode = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    }
  }
  for (LineReader& r : readers)
    if (r.fd >= 0) close(r.fd);
  close(signals);
  // After a signal the caller cleans up and ends: a second Ctrl-C must not cut that short.
  if (result.endingSignal == 0 && sigprocmask(SIG_SETMASK, &previous, nullptr) != 0)
    systemFailure("cannot unblock signals", errno);
  return result;
}

}  // namespace calculator_link
