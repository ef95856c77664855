// The command line split into the program's path and its parameters, and the options all take.
#include "os/cmdline.h"

#include <climits>
#include <cstdlib>
#include <unistd.h>

namespace os {
namespace {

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
  for (int i = 1; i < argc; ++i)
    if (argv[i] != nullptr && *argv[i] != '\0') line.params.emplace_back(argv[i]);
  return line;
}

bool isHelpOption(std::string_view p) { return p == "--help" || p == "-h" || isDosHelpOption(p); }

bool isDosHelpOption(std::string_view p) {
  return p == "/?" || p == "/h" || p == "/H" || p == "/help" || p == "/HELP";
}

bool isVersionOption(std::string_view p) { return p == "--version"; }

bool looksLikeOption(std::string_view p, char lead) { return p.size() > 1 && p.front() == lead; }

}  // namespace os
