// --print's name for qaxprint: one that can only mean the fetched file, or a refusal before the
// fetch when there is none; checked against the listing core's own search, as qaxprint does it.
#include "calculator-link/listing_print.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/test_files.h"

namespace calculator_link {
namespace {

namespace fs = std::filesystem;

class ListingPrint : public support::InFreshDirectory {
 protected:
  ListingPrint() : InFreshDirectory("listing_print_test") {}
};

TEST_F(ListingPrint, NamesThatMeanTheFile) {
  // Columns: the fetched file, its name for qaxprint.
  const std::pair<const char*, const char*> cases[] = {
      {"./PROG.APP", "./PROG"}, {"out/PROG.APP", "out/PROG"}, {"-p/PROG.APP", "./-p/PROG"},
      {"+a/PROG.APP", "./+a/PROG"}, {"./prog.app", "./prog"}, {"/abs/X.App", "/abs/X"},
  };
  for (const auto& [path, name] : cases) EXPECT_EQ(qaxprintName(path), name) << path;
  fs::create_directory("-p");
  support::writeFile("-p/PROG.APP", "x");
  support::writeFile("prog.app", "x");
  for (const char* path : {"-p/PROG.APP", "./prog.app"}) {
    EXPECT_EQ(printRefusal(path), "") << path;
    EXPECT_TRUE(qaxprintFinds(path)) << path;
  }
}

// An old PROG.APP beside the PROG.app to come: qaxprint would print the old one.
TEST_F(ListingPrint, AnotherFileInTheWayIsRefusedBeforeTheFetch) {
  support::writeFile("PROG.APP", "old");
  const std::string refusal = printRefusal("./PROG.app");
  EXPECT_NE(refusal.find("./PROG.APP is there, which qaxprint would print for ./PROG.app"),
            std::string::npos)
      << refusal;
  support::writeFile("PROG.app", "new");
  EXPECT_FALSE(qaxprintFinds("./PROG.app"));
  // The exact name wins in qaxprint's search: PROG.APP itself has nothing in its way.
  EXPECT_EQ(printRefusal("./PROG.APP"), "");
  EXPECT_TRUE(qaxprintFinds("./PROG.APP"));
  // A name that is not there yet has nothing in its way either.
  EXPECT_EQ(printRefusal("./OTHER.APP"), "");
}

TEST_F(ListingPrint, ANameTooLongForQaxprint) {
  const std::string path = "./" + std::string(250, 'd') + "/PROG.APP";
  EXPECT_NE(printRefusal(path).find("at most 255 characters"), std::string::npos);
}

}  // namespace
}  // namespace calculator_link
