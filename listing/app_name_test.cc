// The ".APP" rule: a listing name and its file's name each way, in any letter case.
#include "listing/app_name.h"

#include <gtest/gtest.h>

namespace listing {
namespace {

TEST(AppName, EachWayInAnyLetterCase) {
  // Columns: a file name, whether it has the extension, its listing name.
  struct Case {
    const char* file;
    bool hasExtension;
    const char* listingName;
  };
  const Case cases[] = {
      {"DEMO.APP", true, "DEMO"},
      {"demo.app", true, "demo"},
      {"Demo.aPp", true, "Demo"},
      {"dir/CLOCK.APP", true, "dir/CLOCK"},
      {"A.APP.APP", true, "A.APP"},
      {"x.APP", true, "x"},
      {".APP", false, ".APP"},  // a hidden file's name, with no name before the extension
      {"APP", false, "APP"},
      {"DEMO.APPX", false, "DEMO.APPX"},
      {"DEMO_APP", false, "DEMO_APP"},
      {"", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(hasAppExtension(c.file), c.hasExtension);
    EXPECT_EQ(listingNameOf(c.file), c.listingName);
  }
  EXPECT_EQ(appFileName("CLOCK"), "CLOCK.APP");
  EXPECT_EQ(appFileName("dir/prog"), "dir/prog.APP");
  // A listing name and its file come back to each other.
  for (const char* name : {"CLOCK", "a.b", "dir/x"}) EXPECT_EQ(listingNameOf(appFileName(name)), name);
}

}  // namespace
}  // namespace listing
