#include "os/doserror.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstddef>
#include <string>

namespace os {
namespace {

// errno, the kind of operation it applies to (Any: all of them), the DOS error number.
enum class Applies { Any, Disk, PrinterOnly, ReadOnly };
struct ErrorRow {
  int systemError;
  Applies applies;
  int dos;
};
constexpr ErrorRow kErrorTable[] = {
    {ENOENT, Applies::Any, 2},
    {ENOTDIR, Applies::Any, 3},
    {ENAMETOOLONG, Applies::Any, 3},
    {ELOOP, Applies::Any, 3},
    {EMFILE, Applies::Any, 4},
    {ENFILE, Applies::Any, 4},
    {EACCES, Applies::Any, 5},
    {EPERM, Applies::Any, 5},
    {EISDIR, Applies::Any, 5},
    {ETXTBSY, Applies::Any, 5},
    {EROFS, Applies::Any, 150},
    {ENOSPC, Applies::Disk, 101},
    {EDQUOT, Applies::Disk, 101},
    {EFBIG, Applies::Any, 101},  // the file-size limit: a file, also when it stands in for LPT1
    {ENOSPC, Applies::PrinterOnly, 159},
    {EIO, Applies::ReadOnly, 161},
    {EIO, Applies::Any, 160},
    {EPIPE, Applies::Any, 160},
    {ECONNRESET, Applies::Any, 160},
    {ENODEV, Applies::Any, 152},
    {ENXIO, Applies::Any, 152},
    {EBUSY, Applies::Any, 152},
    {EAGAIN, Applies::Any, 152},
    {ETIMEDOUT, Applies::Any, 152},
    {ECONNREFUSED, Applies::Any, 152},
    {EHOSTUNREACH, Applies::Any, 152},
    {ENETUNREACH, Applies::Any, 152},
};
static_assert(std::size(kErrorTable) == 27);

bool applies(Applies a, IoKind kind) {
  switch (a) {
    case Applies::Any: return true;
    case Applies::Disk: return kind != IoKind::Printer;
    case Applies::PrinterOnly: return kind == IoKind::Printer;
    case Applies::ReadOnly: return kind == IoKind::Read;
  }
  return false;
}

bool directoryExists(const std::string& dir) {
  struct stat st;
  return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

int dosError(int systemError, IoKind kind) {
  for (const ErrorRow& row : kErrorTable)
    if (row.systemError == systemError && applies(row.applies, kind)) return row.dos;
  return kGeneralFailure;
}

int dosErrorForPath(int systemError, const char* path) {
  if (systemError == ENOENT) {
    std::string p(path);
    size_t slash = p.find_last_of('/');
    if (slash != std::string::npos && !directoryExists(slash == 0 ? "/" : p.substr(0, slash)))
      return 3;
  }
  return dosError(systemError, IoKind::Open);
}

}  // namespace os
