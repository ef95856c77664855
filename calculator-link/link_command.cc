// Reads hp48link's arguments into a LinkCommand.
#include "calculator-link/link_command.h"

#include "os/cmdline.h"

namespace calculator_link {

const char* const kLinkHelp =
    "Usage: hp48link [OPTION]... send FILE... [--as NAME]\n"
    "       hp48link [OPTION]... get NAME... [-o DIR] [--force] [--print]\n"
    "Moves files between this PC and an HP48 calculator in Kermit server mode,\n"
    "with C-Kermit. send stores each FILE as a variable named after the file\n"
    "without its extension; get fetches each variable NAME into NAME.APP.\n"
    "\n"
    "  -l, --port=PORT      the serial port (HP48_PORT, else /dev/ttyUSB0)\n"
    "  -b, --speed=BPS      9600 (the calculator's default), 4800, 2400 or 1200\n"
    "  -c, --checksum=TYPE  the checksum type of the calculator's IOPAR: 1, 2 or\n"
    "                       3 (the default)\n"
    "      --as=NAME        send: the variable's name for the one FILE\n"
    "  -o, --output=DIR     get: the folder for the files (the current one)\n"
    "  -f, --force          get: replace a file of the same name\n"
    "  -p, --print          get: print the fetched listing with qaxprint\n"
    "  -h, --help           show this help and exit\n"
    "      --version        show the version and exit\n"
    "\n"
    "On the calculator, start the server first: on an HP48G or GX press\n"
    "right-shift then the right arrow; on an HP48S or SX type SERVER.\n";

namespace {

// One option of the command line.
struct OptionSpec {
  const char* longName;  // "--port"
  char shortName;        // 'l', or 0 for none
  bool takesValue;
};

// Columns: long name, short name, takes a value.
constexpr OptionSpec kOptions[] = {
    {"--port", 'l', true},   {"--speed", 'b', true},  {"--checksum", 'c', true},
    {"--as", 0, true},       {"--output", 'o', true}, {"--force", 'f', false},
    {"--print", 'p', false}, {"--help", 'h', false},  {"--version", 0, false},
};
static_assert(std::size(kOptions) == 9);

// The value of a number option, or -1 when it is none of `allowed`.
int numberIn(std::string_view text, std::initializer_list<int> allowed) {
  for (int n : allowed)
    if (text == std::to_string(n)) return n;
  return -1;
}

}  // namespace

ParsedCommand parseLinkCommand(const std::vector<std::string>& args, const char* portVariable) {
  ParsedCommand parsed;
  LinkCommand& c = parsed.command;
  c.port = portVariable && *portVariable ? portVariable : kDefaultPort;
  auto fail = [&](std::string message) {
    parsed.error = std::move(message);
    return parsed;
  };
  std::string verb;
  bool sawAs = false, sawOutput = false, help = false, version = false;
  bool optionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // DOS's "/?" and its kin ask for help as the other programs take them, before a verb only.
    if (!optionsEnded && verb.empty() && os::isHelpOption(arg)) {
      help = true;
      continue;
    }
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      if (verb.empty()) {
        verb = arg;
        if (verb != "send" && verb != "get")
          return fail("unknown command '" + verb + "': send or get, please");
      } else {
        c.operands.push_back(arg);
      }
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    // The option, and its value when glued on ("--port=/dev/ttyS0", "-l/dev/ttyS0").
    const OptionSpec* spec = nullptr;
    std::string value;
    bool hasValue = false;
    for (const OptionSpec& o : kOptions) {
      const std::string longName = o.longName;
      if (arg == longName || arg.starts_with(longName + "=")) {
        spec = &o;
        hasValue = arg.size() > longName.size();
        if (hasValue) value = arg.substr(longName.size() + 1);
      } else if (o.shortName && arg[0] == '-' && arg[1] == o.shortName) {
        spec = &o;
        hasValue = arg.size() > 2;
        if (hasValue) value = arg.substr(2);
      }
      if (spec) break;
    }
    if (!spec) return fail("unknown option '" + arg + "'");
    if (spec->takesValue && !hasValue) {
      if (i + 1 >= args.size()) return fail("option '" + arg + "' needs a value");
      value = args[++i];
    } else if (!spec->takesValue && hasValue) {
      return fail("option '" + std::string(spec->longName) + "' takes no value");
    }
    switch (spec->shortName ? spec->shortName : spec->longName[2]) {
      case 'l':
        if (value.empty()) return fail("the port's name is empty");
        c.port = value;
        break;
      case 'b':
        c.speed = numberIn(value, {1200, 2400, 4800, 9600});
        if (c.speed < 0)
          return fail("the calculator talks at 1200, 2400, 4800 or 9600 bps, not '" + value +
                      "'");
        break;
      case 'c':
        c.checksum = numberIn(value, {1, 2, 3});
        if (c.checksum < 0) return fail("the checksum type is 1, 2 or 3, not '" + value + "'");
        break;
      case 'a':
        c.asName = value;
        sawAs = true;
        break;
      case 'o':
        if (value.empty()) return fail("the output folder's name is empty");
        c.outputDir = value;
        sawOutput = true;
        break;
      case 'f': c.force = true; break;
      case 'p': c.print = true; break;
      case 'h': help = true; break;
      case 'v': version = true; break;
    }
  }
  if (help || version) {
    c.verb = help ? Verb::Help : Verb::Version;
    return parsed;
  }
  if (verb.empty()) return fail("send or get what? Try 'hp48link --help'");
  c.verb = verb == "send" ? Verb::Send : Verb::Get;
  if (c.operands.empty())
    return fail(c.verb == Verb::Send ? "send which file?" : "get which variable?");
  if (c.verb == Verb::Send && (sawOutput || c.force || c.print))
    return fail("-o, --force and --print go with get, not send");
  if (c.verb == Verb::Get && sawAs) return fail("--as goes with send, not get");
  if (sawAs && c.operands.size() != 1) return fail("--as names one file, not several");
  if (c.print && c.operands.size() != 1) return fail("--print prints one listing at a time");
  return parsed;
}

}  // namespace calculator_link
