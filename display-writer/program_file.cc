// The typed display written as an HP48 program in the calculator's ASCII transfer form.
#include "display-writer/program_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <climits>
#include <cstdlib>

#include "console/console.h"
#include "os/doserror.h"
#include "os/fatal.h"
#include "os/files.h"
#include "os/system.h"

namespace display_writer {
namespace {

// DOS passed the name to the file system in a buffer of 80 bytes with its terminating zero.
constexpr size_t kFileNameLimit = 79;

constexpr char kProgramOpen = static_cast<char>(171);   // « on the calculator
constexpr char kProgramClose = static_cast<char>(187);  // » on the calculator
constexpr char kHeader[] = "%%HP: T(1)A(R)F(.);";
constexpr int kFifoPollMs = 50;  // between two looks for a FIFO's reader
constexpr char kFreeze[] = "3 FREEZE";  // freezes the status and stack areas: the text stays
constexpr int kMaxLinkHops = 40;  // links followed in a row, as the kernel follows them

struct ProgramFileState {
  int fd = -1;                   // where the program goes
  std::string shownName;         // the name in messages on standard error
  std::string finalPath;         // the name the temporary file is renamed to; empty: written directly
  std::string temporaryPath;     // the temporary file while it exists; empty otherwise
  bool inPlace = false;          // an earlier file is rewritten in place: cut to length at the end
  os::CleanupHook nextCleanup = nullptr;  // the hook that was registered before ours (the console's)
  char signalPath[PATH_MAX] = {};        // temporaryPath again, for a signal handler's unlink
  volatile sig_atomic_t signalPathSet = 0;  // signalPath names a temporary file that still exists
};
ProgramFileState programFile;

// A signal that ends the program (SIGTERM, SIGHUP) removes the temporary file too.
void removeTemporaryFileOnSignal() {
  if (programFile.signalPathSet) (void)unlink(programFile.signalPath);
}

void forgetTemporaryFile() {
  programFile.signalPathSet = 0;
  programFile.temporaryPath.clear();
}

// On every way out before the rename (Ctrl-Break, a failed write), the half-written temporary
// file goes; then the terminal is restored.
void removeTemporaryFile() {
  if (!programFile.temporaryPath.empty()) {
    // Nothing more can be done about a failure on the way out.
    (void)unlink(programFile.temporaryPath.c_str());
    forgetTemporaryFile();
  }
  if (programFile.nextCleanup != nullptr) programFile.nextCleanup();
}

[[noreturn]] void failToCreate(int err, const std::string& path,
                               os::CodeLocation where = os::codeLocation()) {
  os::fatalIoError(os::dosErrorForPath(err, path.c_str()), "cannot create " + path, err, where);
}

[[noreturn]] void failToWrite(int err, os::CodeLocation where = os::codeLocation()) {
  os::fatalIoError(os::dosError(err, os::IoKind::Write), "cannot write to " + programFile.shownName,
                   err, where);
}

// A symbolic link is followed as a shell's redirection follows it: the file it points to is the
// one replaced, and the one created where the link points to no file yet. A target named relative
// to the link is taken from the link's directory.
std::string resolveLink(const std::string& name) {
  std::string path = name;
  for (int hops = 0; hops < kMaxLinkHops; ++hops) {
    struct stat st;
    char target[PATH_MAX];
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    ssize_t length = readlink(path.c_str(), target, sizeof target);
    // A link that cannot be read, or names too long a target: the open tells what is wrong.
    if (length <= 0 || static_cast<size_t>(length) == sizeof target) return path;
    std::string next(target, static_cast<size_t>(length));
    size_t slash = path.find_last_of('/');
    if (next[0] != '/' && slash != std::string::npos) next.insert(0, path, 0, slash + 1);
    path = next;
  }
  return path;  // a loop of links: the open reports it
}

// An earlier file in a directory that takes no new names: opened without cutting it, so that it
// keeps its contents on every way out until the program has been written over it.
void openInPlace(const std::string& path) {
  programFile.fd = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  if (programFile.fd < 0) failToCreate(errno, path);
  programFile.inPlace = true;
}

void openDirectly(const std::string& path) {
  programFile.fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
  if (programFile.fd < 0) failToCreate(errno, path);
}

// A FIFO opens only once a reader holds it. The wait polls, so that Ctrl-Break can still end it.
void openFifo(const std::string& path) {
  for (;;) {
    int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd >= 0) {
      int flags = fcntl(fd, F_GETFL);
      if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) failToCreate(errno, path);
      programFile.fd = fd;
      return;
    }
    if (errno != ENXIO && errno != EINTR) failToCreate(errno, path);
    console::keyAvailable();  // a Ctrl-Break typed meanwhile ends the program here
    console::waitMs(kFifoPollMs);
  }
}

// Tells the same errors as creating over an existing file would (read-only, busy), without
// touching it.
void checkWritable(const std::string& path) {
  int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0 || close(fd) != 0) failToCreate(errno, path);
}

mode_t newFileMode() {
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// The errno when the temporary file cannot be made, 0 when it is open. Its name is short and fixed,
// so that it fits the file system's limit whatever the name it stands in for.
int openTemporary(const std::string& path, mode_t mode) {
  size_t slash = path.find_last_of('/');
  std::string directory = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  std::string temporary = directory + ".lcdpage-XXXXXX";
  int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return errno;
  programFile.fd = fd;
  programFile.temporaryPath = temporary;
  if (temporary.size() < sizeof programFile.signalPath) {
    temporary.copy(programFile.signalPath, temporary.size());
    programFile.signalPath[temporary.size()] = '\0';
    programFile.signalPathSet = 1;
  }
  programFile.finalPath = path;
  if (fchmod(fd, mode) != 0) failToCreate(errno, path);
  return 0;
}

void writeLine(const std::string& text) {
  std::string line = text + "\r\n";
  os::writeAll(programFile.fd, line.data(), line.size(), os::IoKind::Write, programFile.shownName);
}

}  // namespace

void createProgramFile(const std::string& programName) {
  // A pipe or FIFO whose reader has gone must fail the write (a device write fault) instead of
  // ending the program with the terminal still raw.
  os::ignoreSigpipe();
  if (os::cleanupHook() != removeTemporaryFile) {
    programFile.nextCleanup = os::cleanupHook();
    os::setCleanupHook(removeTemporaryFile);
    os::setSignalCleanupHook(removeTemporaryFileOnSignal);
  }
  std::string name = programName.substr(0, kFileNameLimit);
  programFile.finalPath.clear();
  programFile.inPlace = false;
  if (name.empty()) {
    programFile.shownName = "standard output";
    programFile.fd = STDOUT_FILENO;
    return;
  }
  programFile.shownName = name;
  std::string path = resolveLink(name);
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    if (errno != ENOENT) failToCreate(errno, path);
    if (path.back() == '/') {
      openDirectly(path);  // the file system's own error for such a name
    } else if (int err = openTemporary(path, newFileMode())) {
      failToCreate(err, path);
    }
  } else if (S_ISREG(st.st_mode)) {
    checkWritable(path);
    int err = openTemporary(path, st.st_mode & 07777);
    // A directory that takes no new names still lets its writable file be rewritten in place.
    if (err == EACCES || err == EPERM) openInPlace(path);
    else if (err != 0) failToCreate(err, path);
  } else if (S_ISFIFO(st.st_mode)) {
    openFifo(path);
  } else {
    openDirectly(path);  // a device, or a directory that open refuses
  }
}

void trimTrailingBlanks(std::string& text) {
  while (text.size() > 1 && text.back() == ' ') text.pop_back();
}

void writeCalculatorProgram(const DisplayGrid& grid) {
  writeLine(kHeader);
  writeLine(std::string(1, kProgramOpen) + " CLLCD");
  for (int row = 1; row <= kGridRows; ++row) {
    std::string text(grid[row - 1].begin(), grid[row - 1].end());
    trimTrailingBlanks(text);
    if (text == " ") continue;
    writeLine("\"" + text + "\"");
    writeLine(std::to_string(row) + " DISP");
  }
  writeLine(kFreeze);
  writeLine(std::string(1, kProgramClose));
}

void closeProgramFile() {
  if (programFile.fd == STDOUT_FILENO) return;  // standard output stays open until the exit
  if (programFile.inPlace) {
    // The earlier contents beyond the new program go; the disk then has all of it before the close.
    off_t length = lseek(programFile.fd, 0, SEEK_CUR);
    if (length < 0 || ftruncate(programFile.fd, length) != 0 || fsync(programFile.fd) != 0)
      failToWrite(errno);
  }
  if (programFile.finalPath.empty()) {
    os::closeFile(programFile.fd, os::IoKind::Write, programFile.shownName);
    return;
  }
  // The disk may report a full disk only at the sync; the file must be whole before the rename.
  if (fsync(programFile.fd) != 0) failToWrite(errno);
  os::closeFile(programFile.fd, os::IoKind::Write, programFile.shownName);
  if (rename(programFile.temporaryPath.c_str(), programFile.finalPath.c_str()) != 0)
    failToCreate(errno, programFile.finalPath);
  forgetTemporaryFile();
}

}  // namespace display_writer
