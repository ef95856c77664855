// Finding the application file by its name, in any letter case, on relative and absolute paths.
#include "listing/listing_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "os/text.h"
#include "tests/support/test_files.h"

namespace {

namespace fs = std::filesystem;
using listing::resolveListingPath;

// A fresh directory that is the current one while the test runs, holding:
//   sub/CLOCK.APP  sub/inner/Alarm.app  twins/TWO.APP  twins/Two.APP  twins/two.app
class ListingPath : public support::InFreshDirectory {
 protected:
  ListingPath() : InFreshDirectory("listing_file_test") {}
  void SetUp() override {
    InFreshDirectory::SetUp();
    fs::create_directories("sub/inner");
    fs::create_directory("twins");
    for (const char* file : {"sub/CLOCK.APP", "sub/inner/Alarm.app", "twins/TWO.APP",
                             "twins/Two.APP", "twins/two.app"})
      support::writeFile(file, "@\r\n");
  }
};

// Every component is found as DOS found it, whatever its letter case; a component without any
// match leaves the name as it was given.
TEST_F(ListingPath, EveryComponentIgnoresLetterCase) {
  // Columns: the listing name, the path that is opened.
  struct Case {
    const char* name;
    const char* path;
  };
  constexpr Case kCases[] = {
      {"sub/CLOCK", "sub/CLOCK.APP"},
      {"sub/clock", "sub/CLOCK.APP"},
      {"SUB/clock", "sub/CLOCK.APP"},
      {"Sub/Clock", "sub/CLOCK.APP"},
      {"SUB/INNER/alarm", "sub/inner/Alarm.app"},
      {"./SUB/../sub/clock", "./sub/../sub/CLOCK.APP"},
      {"Sub//clock", "sub//CLOCK.APP"},
      {"Sub/Clock.app", "Sub/Clock.app.APP"},      // the extension is always added
      {"nosuch/clock", "nosuch/clock.APP"},        // a missing directory
      {"SUB/nosuch", "SUB/nosuch.APP"},            // a missing file
      {"sub/clock.app/x", "sub/clock.app/x.APP"},  // a file is no directory
      {"twins/Two", "twins/Two.APP"},              // the exact name first
      {"twins/two", "twins/TWO.APP"},              // else the first in byte order
  };
  static_assert(std::size(kCases) == 13);
  for (const Case& c : kCases) EXPECT_EQ(resolveListingPath(c.name), c.path) << c.name;
}

// The name and the extension in any letter case, from the folder or by an absolute path: the
// exact spelling first, else the first in byte order.
TEST_F(ListingPath, NameAndExtensionInAnyLetterCase) {
  // Columns: the entries of the folder, the listing name asked for, the file opened.
  struct Row {
    std::vector<std::string> files;
    std::string name;
    std::string resolved;
  };
  const Row rows[] = {
      {{"TEST.APP"}, "TEST", "TEST.APP"},
      {{"test.app"}, "TEST", "test.app"},
      {{"Test.App"}, "test", "Test.App"},
      {{"test.APP", "TEST.APP", "Test.app"}, "TEST", "TEST.APP"},
      {{"tEST.aPP", "Test.App"}, "test", "Test.App"},
      {{"sub/Prog.app"}, "sub/PROG", "sub/Prog.app"},
      {{"sub/prog.app"}, "SUB/prog", "sub/prog.app"},
      {{"TEST.APP.APP"}, "test.app", "TEST.APP.APP"},
      {{"other.app"}, "TEST", "TEST.APP"},
  };
  int rowNumber = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string directory = (dir_ / ("names" + std::to_string(rowNumber++))).string();
    ASSERT_TRUE(fs::create_directory(directory));
    for (const std::string& file : row.files) {
      if (file.find('/') != std::string::npos) fs::create_directory(directory + "/sub");
      support::writeFile(directory + "/" + file, file);
    }
    EXPECT_EQ(resolveListingPath(directory + "/" + row.name), directory + "/" + row.resolved);
    fs::current_path(directory);
    EXPECT_EQ(resolveListingPath(row.name), row.resolved);
  }
}

// An absolute path is found from the root, even written all in capitals.
TEST_F(ListingPath, AbsolutePaths) {
  const std::string root = fs::current_path().string();
  std::string capitals = root + "/SUB/CLOCK";
  std::ranges::transform(capitals, capitals.begin(), os::asciiUpper);
  EXPECT_EQ(resolveListingPath(root + "/Sub/clock"), root + "/sub/CLOCK.APP");
  EXPECT_EQ(resolveListingPath(capitals), root + "/sub/CLOCK.APP");
  EXPECT_EQ(resolveListingPath(root + "/NOSUCH/clock"), root + "/NOSUCH/clock.APP");
}

}  // namespace
