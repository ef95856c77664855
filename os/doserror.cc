// The DOS error number for an errno, by the kind of operation that failed.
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
    {ENOENT, Applies::Any, kFileNotFound},
    {ENOTDIR, Applies::Any, kPathNotFound},
    {ENAMETOOLONG, Applies::Any, kPathNotFound},
    {ELOOP, Applies::Any, kPathNotFound},
    {EMFILE, Applies::Any, kTooManyOpenFiles},
    {ENFILE, Applies::Any, kTooManyOpenFiles},
    {EACCES, Applies::Any, kAccessDenied},
    {EPERM, Applies::Any, kAccessDenied},
    {EISDIR, Applies::Any, kAccessDenied},
    {ETXTBSY, Applies::Any, kAccessDenied},
    {EROFS, Applies::Any, kWriteProtected},
    {ENOSPC, Applies::Disk, kDiskFull},
    {EDQUOT, Applies::Disk, kDiskFull},
    // The file-size limit: a file, also when it stands in for LPT1.
    {EFBIG, Applies::Any, kDiskFull},
    {ENOSPC, Applies::PrinterOnly, kOutOfPaper},
    {EIO, Applies::ReadOnly, kReadFault},
    {EIO, Applies::Any, kWriteFault},
    {EPIPE, Applies::Any, kWriteFault},
    {ECONNRESET, Applies::Any, kWriteFault},
    {ENODEV, Applies::Any, kNotReady},
    {ENXIO, Applies::Any, kNotReady},
    {EBUSY, Applies::Any, kNotReady},
    {EAGAIN, Applies::Any, kNotReady},
    {ETIMEDOUT, Applies::Any, kNotReady},
    {ECONNREFUSED, Applies::Any, kNotReady},
    {EHOSTUNREACH, Applies::Any, kNotReady},
    {ENETUNREACH, Applies::Any, kNotReady},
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
      return kPathNotFound;
  }
  return dosError(systemError, IoKind::Open);
}

}  // namespace os
