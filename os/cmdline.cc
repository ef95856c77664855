#include "os/cmdline.h"

#include <climits>
#include <cstdlib>
#include <unistd.h>

namespace os {
namespace {

bool separates(unsigned char c) { return c <= 32; }

// The running executable's absolute path, as DOS gave it; argv[0] made absolute where /proc is
// not mounted; empty where neither says.
std::string ownPath(const char* argv0) {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n > 0) return std::string(buf, static_cast<size_t>(n));
  if (argv0 == nullptr) return {};
  char* real = realpath(argv0, nullptr);
  if (real == nullptr) return argv0;
  std::string path(real);
  free(real);
  return path;
}

}  // namespace

CommandLine parseCommandLine(int argc, const char* const* argv) {
  CommandLine line;
  line.programPath = ownPath(argc > 0 ? argv[0] : nullptr);
  std::string joined;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) joined += ' ';
    joined += argv[i];
  }
  size_t i = 0;
  while (i < joined.size()) {
    while (i < joined.size() && separates(static_cast<unsigned char>(joined[i]))) ++i;
    size_t start = i;
    while (i < joined.size() && !separates(static_cast<unsigned char>(joined[i]))) ++i;
    if (i > start) line.params.push_back(joined.substr(start, i - start));
  }
  return line;
}

}  // namespace os
