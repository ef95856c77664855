// The DOS command line: words are runs of bytes above 32, separated by any run of bytes 0 to 32;
// there is no quoting. The shell has already split argv, so the words are found again in the
// arguments joined by blanks (a quoted argument holding a tab is two words).
#pragma once

#include <string>
#include <vector>

namespace os {

struct CommandLine {
  std::vector<std::string> params;  // parameter 1 is params[0]
  std::string programPath;          // argument zero: the program's own full path
};

CommandLine parseCommandLine(int argc, const char* const* argv);

}  // namespace os
