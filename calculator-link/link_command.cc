// Reads hp48link's arguments into a LinkCommand.
#include "calculator-link/link_command.h"

#include <charconv>
#include <cmath>
#include <optional>

#include "os/cmdline.h"

namespace calculator_link {

const char* const kLinkHelp =
    "Usage: hp48link [OPTION]... send FILE... [--as NAME]\n"
    "       hp48link [OPTION]... get NAME... [-o DIR] [--force] [--print]\n"
    "       hp48link [OPTION]... print [-o FILE | --to PRINTER] [--once]\n"
    "Moves files between this PC and an HP48 calculator in Kermit server mode,\n"
    "with C-Kermit. send stores each FILE as a variable named after the file\n"
    "without its extension, a listing in UTF-8 in the calculator's transfer form\n"
    "(T(3) escapes); get fetches each variable NAME into NAME.APP.\n"
    "print takes what the calculator prints by wire (flag -34 set: -34 SF)\n"
    "as its printer did, each printout a job.\n"
    "\n"
    "  -l, --port=PORT      the serial port (HP48_PORT, else /dev/ttyUSB0)\n"
    "  -b, --speed=BPS      9600 (the calculator's default), 4800, 2400 or 1200\n"
    "  -c, --checksum=TYPE  the checksum type of the calculator's IOPAR: 1, 2 or\n"
    "                       3 (the default)\n"
    "      --as=NAME        send: the variable's name for the one FILE\n"
    "      --raw            send: every byte as it is, a UTF-8 listing too\n"
    "  -o, --output=DIR     get: the folder for the files (the current one)\n"
    "  -f, --force          get: replace a file of the same name\n"
    "  -p, --print          get: print the fetched listing with qaxprint\n"
    "  -o, --output=FILE    print: into FILE.pdf, FILE.png (a file a page) or\n"
    "                       FILE.txt, the next printouts into FILE-2.pdf, ...\n"
    "      --to=PRINTER     print: on PRINTER, as LPT1 names it (without -o and\n"
    "                       --to: LPT1, else /dev/lp0)\n"
    "      --once           print: end after the first printout\n"
    "      --pause=SECONDS  print: the quiet that ends a printout (4)\n"
    "      --paper=PAPER    print: A4 or letter (the system's paper)\n"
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
    {"--to", 0, true},       {"--once", 0, false},    {"--pause", 0, true},
    {"--paper", 0, true},    {"--raw", 0, false},
};
static_assert(std::size(kOptions) == 14);

// The value of a number option, or -1 when it is none of `allowed`.
int numberIn(std::string_view text, std::initializer_list<int> allowed) {
  for (int n : allowed)
    if (text == std::to_string(n)) return n;
  return -1;
}

// An option as it stands in one argument, with its value when glued on ("--port=/dev/ttyS0",
// "-l/dev/ttyS0").
struct OptionUse {
  const OptionSpec* spec = nullptr;  // null for an unknown option
  bool hasValue = false;             // a value was glued on
  std::string value;                 // that value
};

OptionUse findOption(const std::string& arg) {
  OptionUse use;
  for (const OptionSpec& o : kOptions) {
    const std::string longName = o.longName;
    if (arg == longName || arg.starts_with(longName + "=")) {
      use.spec = &o;
      use.hasValue = arg.size() > longName.size();
      if (use.hasValue) use.value = arg.substr(longName.size() + 1);
    } else if (o.shortName && arg[0] == '-' && arg[1] == o.shortName) {
      use.spec = &o;
      use.hasValue = arg.size() > 2;
      if (use.hasValue) use.value = arg.substr(2);
    }
    if (use.spec) break;
  }
  return use;
}

// The command line read so far.
struct Reading {
  ParsedCommand parsed;     // the command, and the first mistake
  std::string verb;         // "send" or "get" once given
  bool sawAs = false;       // --as was given
  bool sawOutput = false;   // -o was given
  bool help = false;        // --help (or DOS's "/?" and its kin)
  bool version = false;     // --version
  bool optionsEnded = false;  // "--" came: every argument after it is a name
  bool sawPrintOption = false;  // --to, --once, --pause or --paper was given
};

// print's own options; what is wrong with one, or nothing when it is none of them.
std::optional<std::string> applyPrintOption(Reading& r, const OptionSpec& spec,
                                            const std::string& value) {
  calculator_print::PrintSettings& p = r.parsed.command.printing;
  const std::string_view name = spec.longName;
  if (name != "--to" && name != "--once" && name != "--pause" && name != "--paper")
    return std::nullopt;
  r.sawPrintOption = true;
  if (name == "--to") {
    if (value.empty()) return "the printer's name is empty";
    p.printer = value;
  } else if (name == "--once") {
    p.once = true;
  } else if (name == "--paper") {
    p.paper = pages::paperFromName(value);
    if (!p.paper) return "unknown paper '" + value + "' (A4 or letter)";
  } else {
    double seconds = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
    if (error != std::errc() || end != value.data() + value.size() || !(seconds >= 0.5) ||
        seconds > 60)
      return "the pause is 0.5 to 60 seconds, not '" + value + "'";
    p.pauseMs = static_cast<int>(std::lround(seconds * 1000));
  }
  return "";
}

// Takes one option's value into the command; what is wrong with it, or "".
std::string applyOption(Reading& r, const OptionSpec& spec, const std::string& value) {
  if (const std::optional<std::string> printing = applyPrintOption(r, spec, value))
    return *printing;
  LinkCommand& c = r.parsed.command;
  switch (spec.shortName ? spec.shortName : spec.longName[2]) {
    case 'l':
      if (value.empty()) return "the port's name is empty";
      c.port = value;
      break;
    case 'b':
      c.speed = numberIn(value, {1200, 2400, 4800, 9600});
      if (c.speed < 0)
        return "the calculator talks at 1200, 2400, 4800 or 9600 bps, not '" + value + "'";
      break;
    case 'c':
      c.checksum = numberIn(value, {1, 2, 3});
      if (c.checksum < 0) return "the checksum type is 1, 2 or 3, not '" + value + "'";
      break;
    case 'a':
      c.asName = value;
      r.sawAs = true;
      break;
    case 'o':
      if (value.empty()) return "the output folder's name is empty";
      c.outputDir = value;
      r.sawOutput = true;
      break;
    case 'f': c.force = true; break;
    case 'p': c.print = true; break;
    case 'r': c.raw = true; break;
    case 'h': r.help = true; break;
    case 'v': r.version = true; break;
  }
  return "";
}

// Takes the argument args[i], and the next one when it is the option's value (moving i past
// it); what is wrong, or "".
std::string takeArgument(Reading& r, const std::vector<std::string>& args, size_t& i) {
  const std::string& arg = args[i];
  // DOS's "/?" and its kin ask for help as the other programs take them, before a verb only.
  if (!r.optionsEnded && r.verb.empty() && os::isHelpOption(arg)) {
    r.help = true;
    return "";
  }
  if (r.optionsEnded || arg.size() < 2 || arg[0] != '-') {
    if (!r.verb.empty()) {
      r.parsed.command.operands.push_back(arg);
      return "";
    }
    r.verb = arg;
    return r.verb == "send" || r.verb == "get" || r.verb == "print"
               ? ""
               : "unknown command '" + r.verb + "': send, get or print, please";
  }
  if (arg == "--") {
    r.optionsEnded = true;
    return "";
  }
  OptionUse use = findOption(arg);
  if (!use.spec) return "unknown option '" + arg + "'";
  if (use.spec->takesValue && !use.hasValue) {
    if (i + 1 >= args.size()) return "option '" + arg + "' needs a value";
    use.value = args[++i];
  } else if (!use.spec->takesValue && use.hasValue) {
    return "option '" + std::string(use.spec->longName) + "' takes no value";
  }
  return applyOption(r, *use.spec, use.value);
}

// print: no names, the output a file of a kind it writes or a printer, the port and speed of the
// command; what is wrong, or "".
std::string finishPrint(Reading& r) {
  LinkCommand& c = r.parsed.command;
  calculator_print::PrintSettings& p = c.printing;
  if (!c.operands.empty()) return "print takes no names: it takes what the calculator prints";
  if (r.sawAs || c.raw || c.force || c.print)
    return "--as, --raw, --force and --print go with send and get";
  p.port = c.port;
  p.speed = c.speed;
  if (!r.sawOutput) return "";
  if (!p.printer.empty()) return "-o or --to: a file or a printer, not both";
  const std::optional<calculator_print::OutputKind> kind =
      calculator_print::outputKindOf(c.outputDir);
  if (!kind) return "the output file must end in .pdf, .png or .txt: " + c.outputDir;
  p.output = *kind;
  p.outputPath = c.outputDir;
  return "";
}

// The verb and the options that go with it, once every argument is read; what is wrong, or "".
std::string finish(Reading& r) {
  LinkCommand& c = r.parsed.command;
  if (r.help || r.version) {
    c.verb = r.help ? Verb::Help : Verb::Version;
    return "";
  }
  if (r.verb.empty()) return "send, get or print what?";
  if (r.verb == "print") {
    c.verb = Verb::Print;
    return finishPrint(r);
  }
  if (r.sawPrintOption) return "--to, --once, --pause and --paper go with print";
  c.verb = r.verb == "send" ? Verb::Send : Verb::Get;
  if (c.operands.empty())
    return c.verb == Verb::Send ? "send which file?" : "get which variable?";
  if (c.verb == Verb::Send && (r.sawOutput || c.force || c.print))
    return "-o, --force and --print go with get, not send";
  if (c.verb == Verb::Get && r.sawAs) return "--as goes with send, not get";
  if (c.verb == Verb::Get && c.raw) return "--raw goes with send, not get";
  if (r.sawAs && c.operands.size() != 1) return "--as names one file, not several";
  if (c.print && c.operands.size() != 1) return "--print prints one listing at a time";
  return "";
}

}  // namespace

ParsedCommand parseLinkCommand(const std::vector<std::string>& args, const char* portVariable) {
  Reading r;
  r.parsed.command.port = portVariable && *portVariable ? portVariable : kDefaultPort;
  for (size_t i = 0; i < args.size(); ++i) {
    r.parsed.error = takeArgument(r, args, i);
    if (!r.parsed.error.empty()) return r.parsed;
  }
  r.parsed.error = finish(r);
  return r.parsed;
}

}  // namespace calculator_link
