#include "os/cmdline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(CommandLine, WordsAreRunsOfBytesAbove32) {
  struct Row {
    std::vector<const char*> args;
    std::vector<std::string> words;
  };
  const Row rows[] = {
      {{}, {}},
      {{"NAME", "+a", "+k"}, {"NAME", "+a", "+k"}},
      {{"two words"}, {"two", "words"}},
      {{"tab\there"}, {"tab", "here"}},
      {{"  lead", "trail  "}, {"lead", "trail"}},
      {{""}, {}},
      {{"a\x01\x1f" "b"}, {"a", "b"}},
      {{"\xfc" "ber"}, {"\xfc" "ber"}},
  };
  for (const Row& row : rows) {
    std::vector<const char*> argv{"/usr/bin/prog"};
    argv.insert(argv.end(), row.args.begin(), row.args.end());
    os::CommandLine line = os::parseCommandLine(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(line.params, row.words);
  }
}

TEST(CommandLine, ArgumentZeroIsTheProgramsOwnFullPath) {
  const char* argv[] = {"prog"};
  os::CommandLine line = os::parseCommandLine(1, argv);
  ASSERT_FALSE(line.programPath.empty());
  EXPECT_EQ(line.programPath.front(), '/');
}

}  // namespace
