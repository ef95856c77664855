// Programs run as an ordinary user, to whom file permissions apply: the user nobody (through
// util-linux's setpriv) when the tests run as root, who may read and write anywhere; the tests' own
// user otherwise.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/test_files.h"

namespace support {

class OrdinaryUser {
 public:
  // Changes `argv` (argv[0] a program's path) to run the program as the ordinary user. False when
  // that user cannot run it or read `readable`: the case cannot be tried here.
  bool take(std::vector<std::string>& argv, const std::string& readable) {
    // 65534 is nobody, and the group nogroup.
    std::vector<std::string> prefix;
    if (geteuid() == 0) {
      prefix = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
      argv.front() = copyOf(argv.front());
    }
    std::string probe;
    for (const std::string& word : prefix) probe += word + " ";
    probe += "test -x " + argv.front() + " -a -r " + readable;
    argv.insert(argv.begin(), prefix.begin(), prefix.end());
    return std::system(probe.c_str()) == 0;
  }

 private:
  // The build may lie in a folder closed to other users: the program runs from a copy in a folder
  // open to all, made once.
  std::string copyOf(const std::filesystem::path& program) {
    if (!copies_) {
      copies_.emplace("ordinary_user");
      EXPECT_EQ(chmod(copies_->path().c_str(), 0755), 0);
    }
    const std::filesystem::path copy = copies_->path() / program.filename();
    if (!std::filesystem::exists(copy)) std::filesystem::copy_file(program, copy);
    return copy.string();
  }

  std::optional<TempDir> copies_;  // the folder of the copies, made at the first one
};

}  // namespace support
