// The port opened once, and what stands in the way when it cannot be: its permissions and
// owners, the folders of its path, its lock file and the processes that hold it.
#include "calculator-link/port_check.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <limits.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "calculator-link/link_exit.h"
#include "calculator-link/shown_text.h"
#include "os/system.h"

namespace calculator_link {
namespace {

// The folders where serial programs put their lock files, LCK..NAME holding the pid.
constexpr const char* kLockFolders[] = {"/var/lock", "/run/lock"};
static_assert(std::size(kLockFolders) == 2);

std::string firstLineOf(const std::string& path) {
  const int fd = os::openRetrying(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "";
  char buffer[256];
  const ssize_t n = read(fd, buffer, sizeof buffer);
  close(fd);
  std::string text(buffer, n > 0 ? size_t(n) : 0);
  return text.substr(0, text.find('\n'));
}

// A process by its name, or its hp48link's when it is the C-Kermit one runs.
std::string describe(pid_t pid) {
  const std::string proc = "/proc/" + std::to_string(pid);
  const std::string name = firstLineOf(proc + "/comm");
  if (name == "kermit") {
    const std::string stat = firstLineOf(proc + "/stat");
    const size_t end = stat.rfind(") ");
    const pid_t parent = end == std::string::npos ? 0 : std::atoi(stat.c_str() + end + 4);
    if (parent > 0 && firstLineOf("/proc/" + std::to_string(parent) + "/comm") == "hp48link")
      return "hp48link (pid " + std::to_string(parent) + ")";
  }
  return (name.empty() ? std::string("a program") : shown(name)) + " (pid " +
         std::to_string(pid) + ")";
}

bool exists(pid_t pid) { return pid > 0 && (kill(pid, 0) == 0 || errno == EPERM); }

// A process that has ended and waits for its parent: it still holds its lock file's name.
bool ending(pid_t pid) {
  const std::string stat = firstLineOf("/proc/" + std::to_string(pid) + "/stat");
  const size_t end = stat.rfind(") ");
  return end != std::string::npos && stat.compare(end + 2, 1, "Z") == 0;
}

// The lock files that would name the port's holder, as the serial programs name them: after the
// device's own name, links followed ("LCK..ttyUSB0").
std::vector<std::string> lockFiles(const std::string& port) {
  char real[PATH_MAX];
  const std::string device = realpath(port.c_str(), real) ? real : port;
  const std::string name = device.substr(device.rfind('/') + 1);
  std::vector<std::string> files;
  for (const char* folder : kLockFolders) files.push_back(std::string(folder) + "/LCK.." + name);
  return files;
}

// Whether this user may remove the file: its own, or in a folder open to all without the
// sticky bit that keeps others' files.
bool removable(const std::string& file) {
  struct stat st, folder;
  const std::string dir = file.substr(0, file.rfind('/'));
  if (lstat(file.c_str(), &st) != 0 || stat(dir.c_str(), &folder) != 0) return true;
  if (geteuid() == 0 || st.st_uid == geteuid() || folder.st_uid == geteuid()) return true;
  return !(folder.st_mode & S_ISVTX) && access(dir.c_str(), W_OK) == 0;
}

PortHolder lockHolder(const std::string& port) {
  PortHolder holder;
  for (const std::string& file : lockFiles(port)) {
    const std::string text = firstLineOf(file);
    const pid_t pid = std::atoi(text.c_str());
    if (pid == getpid() || pid <= 0) continue;
    if (exists(pid)) return {describe(pid), ending(pid), ""};
    // A program that ended without its lock leaves it to the next one, which may not remove
    // another user's.
    if (holder.staleLock.empty() && !removable(file)) holder.staleLock = file;
  }
  return holder;
}

// Another process that has the device open, among those this user may look into.
std::string openHolder(const std::string& port) {
  struct stat device;
  if (stat(port.c_str(), &device) != 0 || !S_ISCHR(device.st_mode)) return "";
  DIR* proc = opendir("/proc");
  if (!proc) return "";
  std::string found;
  while (const dirent* entry = readdir(proc)) {
    const pid_t pid = std::atoi(entry->d_name);
    if (pid <= 0 || pid == getpid() || !found.empty()) continue;
    const std::string fds = "/proc/" + std::string(entry->d_name) + "/fd";
    DIR* dir = opendir(fds.c_str());
    if (!dir) continue;
    while (const dirent* fd = readdir(dir)) {
      struct stat st;
      if (stat((fds + "/" + fd->d_name).c_str(), &st) == 0 && S_ISCHR(st.st_mode) &&
          st.st_rdev == device.st_rdev) {
        found = describe(pid);
        break;
      }
    }
    closedir(dir);
  }
  closedir(proc);
  return found;
}

void noteOwners(PortFacts& facts, const struct stat& st) {
  const passwd* owner = getpwuid(st.st_uid);
  facts.owner = owner ? owner->pw_name : std::to_string(st.st_uid);
  const group* g = getgrgid(st.st_gid);
  facts.group = g ? g->gr_name : std::to_string(st.st_gid);
  facts.mode = st.st_mode & 07777;
  // Listed in the group since this session began: a new login brings it.
  const passwd* me = getpwuid(geteuid());
  bool listed = me && me->pw_gid == st.st_gid;
  for (char** member = g ? g->gr_mem : nullptr; member && *member && me; ++member)
    listed = listed || std::strcmp(*member, me->pw_name) == 0;
  std::vector<gid_t> groups(size_t(std::max(getgroups(0, nullptr), 0)));
  const int count = getgroups(int(groups.size()), groups.data());
  bool inSession = getegid() == st.st_gid;
  for (int i = 0; i < count; ++i) inSession = inSession || groups[size_t(i)] == st.st_gid;
  facts.inGroup = inSession;
  facts.groupListed = listed && !inSession;
}

// The first folder of the port's path that this user may not enter.
void findClosedFolder(PortFacts& facts) {
  const std::string& path = facts.port;
  for (size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    const std::string folder = path.substr(0, slash);
    if (access(folder.c_str(), X_OK) == 0) continue;
    facts.closedFolder = folder;
    struct stat st;
    if (stat(folder.c_str(), &st) == 0) noteOwners(facts, st);
    return;
  }
}

// "crw-rw----", as ls shows the mode.
std::string modeText(unsigned mode) {
  std::string text = "-rwxrwxrwx";
  for (int bit = 0; bit < 9; ++bit)
    if (!(mode & (0400u >> bit))) text[size_t(1 + bit)] = '-';
  return text;
}

Outcome permissionDenied(const PortFacts& f) {
  const std::string head = "permission denied on the port " + shown(f.port) + ": ";
  const std::string whose = "owner " + shown(f.owner) + ", group " + shown(f.group);
  if (!f.closedFolder.empty())
    return {kExitPermission, head + "the folder " + shown(f.closedFolder) +
                                 " on its path is closed to you (" + whose + ", d" +
                                 modeText(f.mode).substr(1) + ")"};
  if (f.owner.empty()) return {kExitPermission, head + "a folder on its path is closed to you"};
  const bool groupMay = (f.mode & 060) == 060;
  const bool othersMay = (f.mode & 06) == 06;
  if (groupMay && !f.inGroup && f.groupListed)
    return {kExitPermission, head + "you have been in its group " + shown(f.group) +
                                 " only since you logged in: log in again"};
  if (groupMay && !f.inGroup && f.group == "dialout")
    return {kExitPermission, head + "you must be in the dialout group (sudo adduser $USER " +
                                 "dialout, then log in again)"};
  if (groupMay && !f.inGroup)
    return {kExitPermission, head + "it is open to the group " + shown(f.group) +
                                 ", which you are not in (sudo adduser $USER " + shown(f.group) +
                                 ", then log in again)"};
  if (!groupMay && !othersMay)
    return {kExitPermission, head + "only its owner " + shown(f.owner) + " may use it (" +
                                 whose + ", c" + modeText(f.mode).substr(1) + ")"};
  return {kExitPermission, head + whose + ", c" + modeText(f.mode).substr(1)};
}

}  // namespace

PortFacts examinePort(const std::string& port) {
  PortFacts facts;
  facts.port = port;
  const int fd = os::openRetrying(port.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0) {
    facts.isTerminal = isatty(fd);
    close(fd);
    facts.holder = portHolder(port, false);
    return facts;
  }
  facts.openError = errno;
  facts.isTerminal = false;
  struct stat st;
  if (facts.openError == EACCES || facts.openError == EPERM) {
    if (stat(port.c_str(), &st) == 0)
      noteOwners(facts, st);
    else
      findClosedFolder(facts);
  }
  if (facts.openError == EBUSY) facts.holder = portHolder(port, true);
  return facts;
}

void removeLockOf(const std::string& port, int pid) {
  for (const std::string& file : lockFiles(port))
    if (pid > 0 && std::atoi(firstLineOf(file).c_str()) == pid) unlink(file.c_str());
}

PortHolder portHolder(const std::string& port, bool openedBy) {
  PortHolder holder = lockHolder(port);
  if (holder.who.empty() && openedBy) holder.who = openHolder(port);
  return holder;
}

Outcome portOutcome(const PortFacts& f) {
  const std::string port = shown(f.port);
  const std::string inUse = portInUse(f.port, f.holder);
  switch (f.openError) {
    case 0: break;
    case ENOENT:
      return {kExitNoPort, "the port " + port +
                               " does not exist: is the cable plugged in? Choose the port with "
                               "-l PORT or HP48_PORT"};
    case EACCES:
    case EPERM: return permissionDenied(f);
    case EBUSY: return {kExitNoPort, inUse};
    default:
      return {kExitNoPort, "cannot open the port " + port + ": " + std::strerror(f.openError)};
  }
  if (!f.isTerminal) return {kExitNoPort, port + " is no serial port"};
  if (!f.holder.who.empty() || !f.holder.staleLock.empty()) return {kExitNoPort, inUse};
  return {kExitDone, ""};
}

}  // namespace calculator_link
