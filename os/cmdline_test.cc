// Tests of the command line's parameters and the help and version options.
#include "os/cmdline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each argument is one parameter as the shell gave it: a name in quotes keeps its blanks.
TEST(CommandLine, EachArgumentIsOneParameter) {
  struct Row {
    std::vector<const char*> args;
    std::vector<std::string> params;
  };
  const Row rows[] = {
      {{}, {}},
      {{"NAME", "+a", "+k"}, {"NAME", "+a", "+k"}},
      {{"My Prog"}, {"My Prog"}},
      {{"tab\there"}, {"tab\there"}},
      {{"  lead", "trail  "}, {"  lead", "trail  "}},
      {{""}, {}},
      {{"", "NAME"}, {"NAME"}},
      {{"\xfc" "ber"}, {"\xfc" "ber"}},
  };
  for (const Row& row : rows) {
    std::vector<const char*> argv{"/usr/bin/prog"};
    argv.insert(argv.end(), row.args.begin(), row.args.end());
    os::CommandLine line = os::parseCommandLine(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(line.params, row.params);
  }
}

TEST(CommandLine, HelpVersionAndOptions) {
  struct Row {
    const char* param;
    bool help, dosHelp, version, dashOption, plusOption;
  };
  constexpr Row rows[] = {
      {"--help", true, false, false, true, false},   {"-h", true, false, false, true, false},
      {"/?", true, true, false, false, false},       {"/h", true, true, false, false, false},
      {"/HELP", true, true, false, false, false},    {"--version", false, false, true, true, false},
      {"-a", false, false, false, true, false},      {"+x", false, false, false, false, true},
      {"-", false, false, false, false, false},      {"./-h", false, false, false, false, false},
      {"/Help", false, false, false, false, false},  {"-H", false, false, false, true, false},
      {"CLOCK", false, false, false, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.param);
    EXPECT_EQ(os::isHelpOption(row.param), row.help);
    EXPECT_EQ(os::isDosHelpOption(row.param), row.dosHelp);
    EXPECT_EQ(os::isVersionOption(row.param), row.version);
    EXPECT_EQ(os::looksLikeOption(row.param, '-'), row.dashOption);
    EXPECT_EQ(os::looksLikeOption(row.param, '+'), row.plusOption);
  }
}

TEST(CommandLine, ArgumentZeroIsTheProgramsOwnFullPath) {
  const char* argv[] = {"prog"};
  os::CommandLine line = os::parseCommandLine(1, argv);
  ASSERT_FALSE(line.programPath.empty());
  EXPECT_EQ(line.programPath.front(), '/');
}

}  // namespace
