// The help and version options as every program takes them, with the project's one version, and
// the front end of the programs that read their options with getopt_long: their own options come
// back one at a time, while help, version and a malformed command line end the program alike.
#pragma once

#include <getopt.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace os {

// The project's version, as "--version" shows it ("2.1").
std::string_view version();

// What "--version" prints: the program's name and the version on one line ("hp48topcl 2.1\n").
std::string versionLine(std::string_view program);

// The help text on standard output, then the program's end with 0.
[[noreturn]] void showHelp(std::string_view help);
// The version line on standard output, then the program's end with 0.
[[noreturn]] void showVersion(std::string_view program);

// The exit code of a command line that cannot be followed.
constexpr int kUsageExitCode = 2;

// The message and the hint to the help on standard error, then the program's end with
// kUsageExitCode ("unknown option '-x'", then "Try 'hp48topcl --help' for more information.").
[[noreturn]] void usageError(std::string_view program, const std::string& message);

// A program that reads its options with getopt_long. Its own options are its short ones
// ("ako:") and its long ones, whose values stay below kFrontEndOptions; "-h", "--help",
// "--version" and DOS's help spellings are the front end's.
struct GetoptProgram {
  std::string_view name;                // "hp48topcl", as the version line and usage errors say
  std::string_view help;                // the "--help" text
  std::string_view shortOptions;        // the program's own, as getopt takes them
  std::span<const option> longOptions;  // the program's own, with no closing row of zeros
};

// The long options' values from here up are the front end's.
constexpr int kFrontEndOptions = 0x10000;

// One step through a command line.
struct OptionStep {
  enum class Kind { Option, Help, Version, UsageError, End };
  Kind kind = Kind::End;
  int option = 0;        // Option: the program's value for it ('o')
  std::string argument;  // Option: its argument, when it takes one; UsageError: the message
};

// Reads a program's command line with getopt_long, which it starts afresh; one reader at a time.
// DOS's help spellings ("/?", "/h", "/help" ...) anywhere before "--" ask for the help before any
// option is looked at, even where one would be an option's argument, as the DOS programs took them.
class OptionReader {
 public:
  OptionReader(const GetoptProgram& program, int argc, char** argv);
  // The next step; after End, operands() gives what stands after the options.
  OptionStep next();
  std::vector<std::string> operands() const;
  const GetoptProgram& program() const { return program_; }

 private:
  GetoptProgram program_;        // the program whose command line this is
  int argc_;                     // the arguments, which getopt_long puts in its order
  char** argv_;
  std::string shortOptions_;     // the program's, with the front end's, as getopt_long takes them
  std::vector<option> longOptions_;  // the same for the long ones, closed by a row of zeros
  bool started_ = false;         // the DOS help spellings have been looked for
};

// The program's next option, its argument in `argument`, or -1 after the last. The help and the
// version are shown and end the program with 0; a malformed command line is a usageError.
int nextOption(OptionReader& reader, std::string& argument);

// After the options of a program that takes one file at the most: the file, "" for none; more
// than one is a usageError.
std::string onlyOperand(const OptionReader& reader);

}  // namespace os
