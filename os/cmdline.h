// The command line: each argument the shell gives is one parameter, blanks and all (a name typed
// in quotes, 'My Prog', is one name); an empty argument is none. The help and version options
// that every program takes alike.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace os {

struct CommandLine {
  std::vector<std::string> params;  // parameter 1 is params[0]
  std::string programPath;          // argument zero: the program's own full path
};

CommandLine parseCommandLine(int argc, const char* const* argv);

// "--help", "-h", and DOS's spellings.
bool isHelpOption(std::string_view param);
// DOS's "/?", "/h", "/H", "/help", "/HELP".
bool isDosHelpOption(std::string_view param);
// "--version".
bool isVersionOption(std::string_view param);
// A parameter that begins with `lead` ('-', or qaxprint's '+') and has more after it: an option,
// never a file name ("./-h" names the file -h).
bool looksLikeOption(std::string_view param, char lead);

}  // namespace os
