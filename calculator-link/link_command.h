// hp48link's command line as plain data: the verb, its names, the port, the speed and the
// checksum type, and for print where the printouts go, read from the arguments and HP48_PORT; what
// is wrong with it, in plain words.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "calculator-print/print_settings.h"

namespace calculator_link {

enum class Verb { Send, Get, Print, Help, Version };

struct LinkCommand {
  Verb verb = Verb::Help;
  std::vector<std::string> operands;  // send: the files; get: the calculator's variables
  std::string asName;                 // send --as: the one file's variable ("" for its own name)
  bool raw = false;                   // send --raw: every file byte for byte, UTF-8 text too
  std::string outputDir = ".";        // get -o: where the fetched files go
  bool force = false;                 // get --force: replace a file of the same name
  bool print = false;                 // get --print: hand the fetched listing to qaxprint
  std::string port;                   // -l, else HP48_PORT, else the USB serial cable
  int speed = 9600;                   // -b: the calculator's 1200, 2400, 4800 or 9600 bps
  int checksum = 3;                   // -c: IOPAR's checksum type, 1 to 3
  calculator_print::PrintSettings printing;  // print: the port and speed above, -o, --to,
                                             // --pause, --once and --paper
};

struct ParsedCommand {
  LinkCommand command;
  std::string error;  // empty when the command line is sound
};

// The usual USB serial cable's port.
constexpr const char* kDefaultPort = "/dev/ttyUSB0";

// `args` are the arguments after the program's name; `portVariable` is HP48_PORT (null when
// unset). Options stand before or after the verb; "--" ends them.
ParsedCommand parseLinkCommand(const std::vector<std::string>& args, const char* portVariable);

// The help text, lines of at most 79 columns.
extern const char* const kLinkHelp;

}  // namespace calculator_link
