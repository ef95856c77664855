// Tests of the programs' front end: a command line read as a program of its own reads it, with
// what it prints on standard output and standard error and the exit code it ends with.
#include "os/program_options.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "os/fatal.h"
#include "tests/support/test_files.h"

namespace {

constexpr int kRan = 10;  // the test program's exit code once its options are read

// A program with a flag, an option with an argument in short and long form, and a long option
// only.
constexpr option kLongOptions[] = {
    {"author", no_argument, nullptr, 'a'},
    {"output", required_argument, nullptr, 'o'},
    {"paper", required_argument, nullptr, 256},
};
const os::GetoptProgram kProgram = {"prog", "Usage: prog [-a] [-o FILE] [FILE]\n", "ao:",
                                    kLongOptions};

// The test program: each option it gets on a line of standard output ("o=FILE"), then its one
// file ("[IN]").
[[noreturn]] void runProgram(const std::vector<std::string>& args) {
  std::vector<std::string> storage = {"prog"};
  storage.insert(storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : storage) argv.push_back(arg.data());
  argv.push_back(nullptr);
  os::OptionReader reader(kProgram, static_cast<int>(storage.size()), argv.data());
  std::string argument;
  for (int c; (c = os::nextOption(reader, argument)) != -1;)
    std::printf("%s=%s\n", c < 256 ? std::string(1, static_cast<char>(c)).c_str()
                                   : std::to_string(c).c_str(), argument.c_str());
  const std::string file = os::onlyOperand(reader);
  if (!file.empty()) std::printf("[%s]\n", file.c_str());
  os::exitProgram(kRan);
}

TEST(ProgramOptions, ReadsTheProgramsOptionsAndEndsOnHelpVersionAndUsageErrors) {
  const std::string help = std::string(kProgram.help);
  const std::string version = "prog " + std::string(os::version()) + "\n";
  const std::string hint = "\nTry 'prog --help' for more information.\n";
  struct Row {
    std::vector<std::string> args;
    int exitCode;
    std::string out;  // standard output
    std::string err;  // standard error
  };
  const Row rows[] = {
      {{}, kRan, "", ""},
      {{"IN", "-a"}, kRan, "a=\n[IN]\n", ""},
      {{"-ao", "FILE", "--paper", "A4"}, kRan, "a=\no=FILE\n256=A4\n", ""},
      {{"--output=X", "--out", "Y"}, kRan, "o=X\no=Y\n", ""},
      {{"--", "/?"}, kRan, "[/?]\n", ""},
      {{"--", "-a"}, kRan, "[-a]\n", ""},
      {{"/Help"}, kRan, "[/Help]\n", ""},
      {{"./-h"}, kRan, "[./-h]\n", ""},
      {{"--help"}, 0, help, ""},
      {{"-h"}, 0, help, ""},
      {{"--he"}, 0, help, ""},
      {{"-ah"}, 0, "a=\n" + help, ""},
      {{"/?"}, 0, help, ""},
      {{"/h"}, 0, help, ""},
      {{"/H"}, 0, help, ""},
      {{"/help"}, 0, help, ""},
      {{"/HELP"}, 0, help, ""},
      // DOS's spellings come first, even as an option's argument or after a wrong option.
      {{"-o", "/h"}, 0, help, ""},
      {{"--bogus", "IN", "/?"}, 0, help, ""},
      {{"--version"}, 0, version, ""},
      {{"--vers"}, 0, version, ""},
      {{"-a", "--version", "--bogus"}, 0, "a=\n" + version, ""},
      {{"--bogus", "--version"}, 2, "", "prog: unknown option '--bogus'" + hint},
      {{"-x"}, 2, "", "prog: unknown option '-x'" + hint},
      {{"--author=yes"}, 2, "", "prog: unknown option '--author=yes'" + hint},
      {{"--version=2"}, 2, "", "prog: unknown option '--version=2'" + hint},
      {{"IN", "-o"}, 2, "", "prog: option '-o' needs an argument" + hint},
      {{"--output"}, 2, "", "prog: option '--output' needs an argument" + hint},
      {{"IN", "-a", "OUT"}, 2, "a=\n", "prog: only one input file, please" + hint},
  };
  support::TempDir dir("program_options_test");
  const std::string outPath = (dir.path() / "stdout").string();
  const std::string errPath = (dir.path() / "stderr").string();
  for (const Row& row : rows) {
    std::string shown;
    for (const std::string& arg : row.args) shown += " " + arg;
    SCOPED_TRACE("prog" + shown);
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(out, 0);
    ASSERT_GE(err, 0);
    EXPECT_EXIT(
        {
          if (dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(99);
          os::setProgramName("prog");
          runProgram(row.args);
        },
        testing::ExitedWithCode(row.exitCode), "");
    close(out);
    close(err);
    EXPECT_EQ(support::readFile(outPath), row.out);
    EXPECT_EQ(support::readFile(errPath), row.err);
  }
}

// One version for every program: the project's, as CMake has it.
TEST(ProgramOptions, TheVersionIsTheProjects) {
  EXPECT_EQ(os::version(), PROJECT_VERSION_TEXT);
  EXPECT_EQ(os::versionLine("hp48topcl"), "hp48topcl " PROJECT_VERSION_TEXT "\n");
}

}  // namespace
