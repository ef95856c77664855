// Output files made under a temporary name and renamed into place once they are whole.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <string>
#include <vector>

#include "os/doserror.h"
#include "os/files.h"
#include "os/system.h"
#include "pages/output_files.h"

namespace pages {
namespace {

// A file being written under its temporary name, or in place.
struct OpenOutput {
  int fd;
  std::string temporary;  // the name it is written under; "" for a file written in place
  std::string target;     // the file it becomes (a link's target)
};

// A temporary name again, for the signal handler.
struct SignalSlot {
  char path[PATH_MAX];
  volatile sig_atomic_t used;
};

struct OutputFilesState {
  std::vector<OpenOutput> open;           // the files under temporary names
  os::CleanupHook nextCleanup = nullptr;  // the hook registered before ours
  bool handlersInstalled = false;         // the ending signals remove the temporary files
  // Files written at one time: the PDF, or a PNG page. One beyond them is still removed on every
  // way out but a signal.
  SignalSlot slots[4] = {};
};
OutputFilesState output;

// Async-signal-safe: unlink only.
void onEndingSignal(int signal) {
  for (SignalSlot& slot : output.slots)
    if (slot.used) (void)unlink(slot.path);
  raise(signal);  // the handler was reset: the default action follows when this returns
}

void forget(int fd) {
  auto it = std::find_if(output.open.begin(), output.open.end(),
                         [fd](const OpenOutput& o) { return o.fd == fd; });
  if (it == output.open.end()) return;
  for (SignalSlot& slot : output.slots)
    if (slot.used && it->temporary == slot.path) slot.used = 0;
  output.open.erase(it);
}

// Every way out before a file is whole: its temporary file goes. Nothing more can be done about a
// removal that fails on the way out.
void removeTemporaryFiles() {
  for (const OpenOutput& o : output.open)
    if (!o.temporary.empty()) (void)unlink(o.temporary.c_str());
  for (SignalSlot& slot : output.slots) slot.used = 0;
  output.open.clear();
  if (output.nextCleanup != nullptr) output.nextCleanup();
}

[[noreturn]] void failToCreate(int err, const std::string& path, os::CodeLocation where) {
  os::fatalIoError(os::dosErrorForPath(err, path.c_str()), "cannot create " + path, err, where);
}

void installHandlers(const std::string& path, os::CodeLocation where) {
  if (os::cleanupHook() != removeTemporaryFiles) {
    output.nextCleanup = os::cleanupHook();
    os::setCleanupHook(removeTemporaryFiles);
  }
  if (output.handlersInstalled) return;
  output.handlersInstalled = true;
  // A file past the size limit is a write error (a full disk), whose way out removes the files.
  os::ignoreSigxfsz(where);
  // Every signal that ends the program removes them before it takes its course.
  for (int signal : os::endingSignals()) {
    struct sigaction found {};
    if (sigaction(signal, nullptr, &found) != 0) failToCreate(errno, path, where);
    if (found.sa_handler == SIG_IGN) continue;  // ignored from the start (nohup): it stays so
    struct sigaction action {};
    action.sa_handler = onEndingSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    if (sigaction(signal, &action, nullptr) != 0) failToCreate(errno, path, where);
  }
}

// A symbolic link is followed, so that the file it points to is the one replaced.
std::string resolveLink(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char* real = realpath(path.c_str(), nullptr);
  if (real == nullptr) return path;
  std::string target(real);
  free(real);
  return target;
}

mode_t newFileMode() {
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

void remember(int fd, const std::string& temporary, const std::string& target) {
  output.open.push_back({fd, temporary, target});
  if (temporary.empty()) return;
  for (SignalSlot& slot : output.slots) {
    if (slot.used || temporary.size() >= sizeof slot.path) continue;
    temporary.copy(slot.path, temporary.size());
    slot.path[temporary.size()] = '\0';
    slot.used = 1;
    return;
  }
}

// The temporary name says what the file was to become, should SIGKILL leave it: ".NAME.pdf.XXXXXX"
// beside NAME.pdf, the name cut where it would pass the longest a folder takes.
std::string temporaryNameFor(const std::string& target) {
  const size_t slash = target.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  std::string base = target.substr(folder.size());
  constexpr std::string_view kTail = ".XXXXXX";
  base = base.substr(0, std::min<size_t>(base.size(), NAME_MAX - 1 - kTail.size()));
  return folder + "." + base + std::string(kTail);
}

// The earlier file's owner where this user may give it (root any, others a group of theirs),
// then its permissions, which a change of owner may have cut.
void keepOwnerAndMode(int fd, const struct stat& earlier, const std::string& path,
                      os::CodeLocation where) {
  if (fchown(fd, earlier.st_uid, earlier.st_gid) != 0) (void)fchown(fd, -1, earlier.st_gid);
  if (fchmod(fd, earlier.st_mode & 07777) != 0) failToCreate(errno, path, where);
}

}  // namespace

int createOutputFile(const std::string& path, os::CodeLocation where) {
  const std::string target = resolveLink(path);
  struct stat st;
  const bool exists = stat(target.c_str(), &st) == 0;
  // A device or a FIFO takes the bytes as they come; a directory gives the error it gives.
  if (exists && !S_ISREG(st.st_mode)) return os::createFile(path.c_str(), where);
  if (exists) {
    // The errors of writing over the file (read-only, busy) come now, not at the end.
    int fd = open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0 || close(fd) != 0) failToCreate(errno, path, where);
  }
  installHandlers(path, where);
  std::string temporary = temporaryNameFor(target);
  int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0 && exists && errno == EACCES) {
    // A folder that takes no new file: the file is written in place, as a shell's ">" writes it,
    // and cut to its new length when it is closed.
    fd = open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) failToCreate(errno, path, where);
    remember(fd, "", target);
    return fd;
  }
  if (fd < 0) failToCreate(errno, path, where);
  remember(fd, temporary, target);
  if (exists)
    keepOwnerAndMode(fd, st, path, where);
  else if (fchmod(fd, newFileMode()) != 0)
    failToCreate(errno, path, where);
  return fd;
}

void closeOutputFile(int fd, const std::string& path, os::CodeLocation where) {
  auto it = std::find_if(output.open.begin(), output.open.end(),
                         [fd](const OpenOutput& o) { return o.fd == fd; });
  if (it != output.open.end() && it->temporary.empty()) {
    const off_t length = lseek(fd, 0, SEEK_CUR);
    if (length < 0 || ftruncate(fd, length) != 0) {
      const int err = errno;
      os::fatalIoError(os::dosError(err, os::IoKind::Write), "cannot write " + path, err, where);
    }
  }
  os::closeFile(fd, os::IoKind::Write, path, where);
  if (it == output.open.end()) return;  // a device or a FIFO
  if (it->temporary.empty()) {
    forget(fd);
    return;
  }
  if (rename(it->temporary.c_str(), it->target.c_str()) != 0) failToCreate(errno, path, where);
  forget(fd);
}

}  // namespace pages
