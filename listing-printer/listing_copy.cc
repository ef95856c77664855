#include "listing-printer/listing_copy.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "os/doserror.h"
#include "os/fatal.h"
#include "os/files.h"

namespace listing {

namespace {

constexpr std::string_view kCopyName = "LISTING.APP";
constexpr size_t kReadSize = 64 * 1024;
// The signals that end a job from outside: Ctrl-C, a cancelled CUPS job, a closed terminal.
constexpr int kPassedOn[] = {SIGINT, SIGTERM, SIGHUP};
static_assert(std::size(kPassedOn) == 3);

struct CopyState {
  std::string folder;             // the folder to remove on the way out, "" for none
  volatile pid_t child = -1;      // the job's process while it runs, for the signal handler
  os::CleanupHook earlier = nullptr;  // the cleanup hook that was set before ours
};
CopyState copyState;

void removeFolder() {
  if (copyState.folder.empty()) return;
  std::error_code ignored;  // a folder that cannot go leaves nothing else to do
  std::filesystem::remove_all(copyState.folder, ignored);
  copyState.folder.clear();
}

void cleanUp() {
  removeFolder();
  if (copyState.earlier) copyState.earlier();
}

void passOn(int signal) {
  pid_t child = copyState.child;
  if (child > 0) kill(child, signal);
}

void setHandlers(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  for (int signal : kPassedOn) {
    if (sigaction(signal, &action, nullptr) != 0) {
      const int err = errno;
      os::fatalIoError(os::kGeneralFailure, "cannot set what a signal does", err,
                       os::codeLocation());
    }
  }
}

std::string temporaryFolder() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = (base && *base ? std::string(base) : std::string("/tmp")) + "/hp48-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    const int err = errno;
    os::fatalIoError(os::dosErrorForPath(err, pattern.c_str()),
                     "cannot make a temporary folder from " + pattern, err, os::codeLocation(),
                     "set TMPDIR to a folder you may write to");
  }
  return pattern;
}

ListingCopy copyListing(const std::string& folder, const std::string& input) {
  ListingCopy copy;
  copy.folder = folder;
  copy.path = copy.folder + "/" + std::string(kCopyName);

  const bool fromStdin = input.empty() || input == "-";
  const std::string inputName = fromStdin ? "standard input" : input;
  const int in = fromStdin ? STDIN_FILENO : os::openForReading(input.c_str());
  const int out = os::createFile(copy.path.c_str());
  std::string buffer(kReadSize, '\0');
  for (;;) {
    const size_t n = os::readSome(in, buffer.data(), buffer.size(), inputName);
    if (n == 0) break;
    os::writeAll(out, buffer.data(), n, os::IoKind::Write, copy.path);
  }
  if (!fromStdin) os::closeFile(in, os::IoKind::Read, inputName);
  os::closeFile(out, os::IoKind::Write, copy.path);
  return copy;
}

}  // namespace

int runOnListingCopy(const std::string& input,
                     const std::function<void(const ListingCopy&)>& job) {
  copyState.folder = temporaryFolder();
  copyState.earlier = os::cleanupHook();
  os::setCleanupHook(cleanUp);
  // The handlers are in place before the child starts: a signal cannot end this process and
  // leave the folder behind.
  setHandlers(passOn);
  const pid_t child = fork();
  if (child < 0) {
    const int err = errno;
    os::fatalIoError(os::kGeneralFailure, "cannot start the job", err, os::codeLocation());
  }
  if (child == 0) {
    setHandlers(SIG_DFL);
    job(copyListing(copyState.folder, input));
    std::abort();  // a job ends the program itself
  }
  copyState.child = child;
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno == EINTR) continue;
    const int err = errno;
    os::fatalIoError(os::kGeneralFailure, "cannot wait for the job", err, os::codeLocation());
  }
  copyState.child = -1;
  removeFolder();
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace listing
