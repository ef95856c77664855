// The help, version and usage error of every program, and getopt_long read for the programs that
// take their options so.
#include "os/program_options.h"

#include <cstdio>
#include <utility>

#include "os/cmdline.h"
#include "os/fatal.h"

namespace os {

std::string_view version() { return HP48TOOLS_VERSION; }

std::string versionLine(std::string_view program) {
  return std::string(program) + " " + std::string(version()) + "\n";
}

void showHelp(std::string_view help) {
  std::fwrite(help.data(), 1, help.size(), stdout);
  exitProgram(0);
}

void showVersion(std::string_view program) {
  const std::string line = versionLine(program);
  std::fputs(line.c_str(), stdout);
  exitProgram(0);
}

void usageError(std::string_view program, const std::string& message) {
  fatalError(kUsageExitCode,
             message + "\nTry '" + std::string(program) + " --help' for more information.");
}

namespace {

constexpr int kVersionOption = kFrontEndOptions;

OptionStep step(OptionStep::Kind kind, int option = 0, std::string argument = "") {
  return {kind, option, std::move(argument)};
}

}  // namespace

OptionReader::OptionReader(const GetoptProgram& program, int argc, char** argv)
    : program_(program), argc_(argc), argv_(argv) {
  // A leading ':' makes getopt_long tell a missing argument from an unknown option, and keeps it
  // quiet: the messages are the front end's.
  shortOptions_ = ":" + std::string(program.shortOptions) + "h";
  longOptions_.assign(program.longOptions.begin(), program.longOptions.end());
  longOptions_.push_back({"help", no_argument, nullptr, 'h'});
  longOptions_.push_back({"version", no_argument, nullptr, kVersionOption});
  longOptions_.push_back({nullptr, 0, nullptr, 0});
  opterr = 0;
  optind = 0;  // glibc's getopt starts afresh
}

OptionStep OptionReader::next() {
  using Kind = OptionStep::Kind;
  if (!started_) {
    started_ = true;
    for (int i = 1; i < argc_ && std::string_view(argv_[i]) != "--"; ++i)
      if (isDosHelpOption(argv_[i])) return step(Kind::Help);
  }
  const int c = getopt_long(argc_, argv_, shortOptions_.c_str(), longOptions_.data(), nullptr);
  switch (c) {
    case -1: return step(Kind::End);
    case 'h': return step(Kind::Help);
    case kVersionOption: return step(Kind::Version);
    // getopt_long has gone past the argument that is wrong.
    case ':':
      return step(Kind::UsageError, 0,
                  "option '" + std::string(argv_[optind - 1]) + "' needs an argument");
    case '?':
      return step(Kind::UsageError, 0, "unknown option '" + std::string(argv_[optind - 1]) + "'");
    default: return step(Kind::Option, c, optarg != nullptr ? optarg : "");
  }
}

std::vector<std::string> OptionReader::operands() const {
  return std::vector<std::string>(argv_ + optind, argv_ + argc_);
}

int nextOption(OptionReader& reader, std::string& argument) {
  OptionStep step = reader.next();
  switch (step.kind) {
    case OptionStep::Kind::Help: showHelp(reader.program().help);
    case OptionStep::Kind::Version: showVersion(reader.program().name);
    case OptionStep::Kind::UsageError: usageError(reader.program().name, step.argument);
    case OptionStep::Kind::End: return -1;
    case OptionStep::Kind::Option: break;
  }
  argument = std::move(step.argument);
  return step.option;
}

std::string onlyOperand(const OptionReader& reader) {
  const std::vector<std::string> operands = reader.operands();
  if (operands.size() > 1) usageError(reader.program().name, "only one input file, please");
  return operands.empty() ? "" : operands.front();
}

}  // namespace os
