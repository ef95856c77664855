// HP48 listings, printed by qaxprint with the author line and the trailer into a file that stands
// in for LPT1, then laid out by pclpreview: the text view shows the calculator's characters where
// the listing has its escapes.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "os/text.h"
#include "tests/e2e/harness.h"
#include "tests/support/qaxprint_screen.h"
#include "tests/support/test_files.h"

namespace fs = std::filesystem;

namespace {

using testsupport::readFile;
using testsupport::splitLines;

constexpr std::chrono::seconds kLong(30);

// What the page shows for each escape the listings hold, as Unicode has it: the calculator's own
// character (\133 is Σ, as the calculator's mnemonic \GS), but for the calculator's β, which the
// printer prints as PC-8's ß. \v/ is a root sign with the bar beside it.
// Columns: escape in the transfer form, the text on paper.
struct Escape {
  const char* escape;
  const char* shown;
};
constexpr Escape kEscapes[] = {
    {"\\<<", "«"},
    {"\\>>", "»"},
    {"\\->", "→"},
    {"\\>=", "≥"},
    {"\\=/", "≠"},
    {"\\GD", "Δ"},
    {"\\v/", "√¯"},
    {"\\^o", "°"},
    {"\\Gm", "µ"},
    {"\\.x", "×"},
    {"\\:-", "÷"},
    {"\\169", "©"},
    {"\\133", "Σ"},
    {"\\pi", "π"},
    {"\\Ga", "α"},
    {"\\Gb", "ß"},
    {"\\<=", "≤"},
};
static_assert(std::size(kEscapes) == 17);

// The line as the page shows it, escapes read from left to right as the printer's job takes them.
std::string onPaper(const std::string& line) {
  std::string shown;
  for (size_t at = 0; at < line.size();) {
    const Escape* found = nullptr;
    for (const Escape& e : kEscapes)
      if (line.compare(at, std::strlen(e.escape), e.escape) == 0) found = &e;
    if (line[at] == '\\') {
      EXPECT_NE(found, nullptr) << "an escape this test does not know: " << line.substr(at, 4);
      if (found == nullptr) return line;
    }
    if (found != nullptr) {
      shown += found->shown;
      at += std::strlen(found->escape);
    } else {
      shown += line[at++];
    }
  }
  // Blanks at a line's end leave no trace on paper.
  shown.erase(shown.find_last_not_of(' ') + 1);
  return shown;
}

class Listings : public testing::Test {
 protected:
  void expectOnPaper(const fs::path& file);

  testsupport::TempDir tempDir_{"listings_on_paper"};
  fs::path dir_ = tempDir_.path();
};

// The listing printed with "+k" and "+a": the author line, every line of the listing as the
// calculator shows it, the trailer, on one page.
void Listings::expectOnPaper(const fs::path& file) {
  SCOPED_TRACE(file.string());
  const std::string source = readFile(file);
  ASSERT_FALSE(source.empty());
  const std::string lower = os::asciiLowered(file.stem().string());
  const fs::path printed = dir_ / (lower + ".pcl");

  e2e::RunOptions print;
  print.argv = {e2e::programPath("qaxprint"), lower, "+k", "+a"};
  print.env = {"LPT1=" + printed.string()};
  print.cwd = file.parent_path().string();
  e2e::Session s(print);
  ASSERT_EQ(s.waitExit(kLong), 0) << s.screenText() << s.stderrText();

  e2e::RunOptions preview;
  preview.argv = {e2e::programPath("pclpreview"), "--text", "--paper", "A4"};
  preview.stdinPath = printed.string();
  e2e::DetachedResult r = e2e::runWithoutTerminal(preview, kLong);
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(r.stderrText, "");
  ASSERT_EQ(r.stdoutText.find('\f'), std::string::npos) << "one page";

  std::vector<std::string> lines = splitLines(r.stdoutText, "\n");
  std::vector<std::string> listing = splitLines(source, "\r\n");
  ASSERT_GE(lines.size(), 3 + listing.size() + 4);
  // The probe's blank, then the author line in PC-850 with its © sign.
  EXPECT_EQ(lines[0].rfind(" Ausdruck wurde erstellt mit  QAX-Druck V2.1   written by ", 0), 0u);
  EXPECT_NE(lines[0].find("©"), std::string::npos) << lines[0];
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2], "");
  for (size_t i = 0; i < listing.size(); ++i)
    EXPECT_EQ(lines[3 + i], onPaper(listing[i])) << "listing line " << i + 1;
  // The trailer: the carriage-return glyph ("<" under ─, then ┘), ü of PC-8, the date line.
  size_t legend = lines.size() - 3;
  EXPECT_EQ(lines[legend], "   Das Zeichen ←┘ steht für Carriage Return !");
  EXPECT_EQ(lines[legend + 1], "");
  EXPECT_EQ(lines[legend + 2].rfind("   Das Dokument wurde am ", 0), 0u) << lines[legend + 2];
  EXPECT_TRUE(lines[legend + 2].ends_with(" Uhr erstellt.")) << lines[legend + 2];
}

TEST_F(Listings, ProjectListingsOnPaper) {
  const std::vector<fs::path> listings = testsupport::listingsIn(DATA_DIR);
  ASSERT_GE(listings.size(), 3u) << DATA_DIR;
  for (const fs::path& file : listings) expectOnPaper(file);
}

// The listings the README's examples print, as they ship.
TEST_F(Listings, ExampleListingsOnPaper) {
  const std::vector<fs::path> listings = testsupport::listingsIn(EXAMPLES_DIR);
  ASSERT_GE(listings.size(), 2u) << EXAMPLES_DIR;
  for (const fs::path& file : listings) expectOnPaper(file);
}

// The README's first example as it is written, "qaxprint clock" in the examples' folder: the
// listing from its head marker on.
TEST_F(Listings, ReadmeExampleAsWritten) {
  const fs::path printed = dir_ / "listing.pcl";
  e2e::RunOptions print;
  print.argv = {e2e::programPath("qaxprint"), "clock"};
  print.env = {"LPT1=" + printed.string()};
  print.cwd = EXAMPLES_DIR;
  e2e::Session s(print);
  ASSERT_EQ(s.waitExit(kLong), 0) << s.screenText() << s.stderrText();
  e2e::RunOptions preview;
  preview.argv = {e2e::programPath("pclpreview"), "--text", "--paper", "A4"};
  preview.stdinPath = printed.string();
  e2e::DetachedResult r = e2e::runWithoutTerminal(preview, kLong);
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  EXPECT_EQ(r.stdoutText.rfind(" /V CLOCK 1.0\n", 0), 0u) << r.stdoutText;
}

// Listings in each form users have them (LF line ends, raw transfers with T(0) and T(2), UTF-8
// from a PC editor, numeric escapes of the calculator's mnemonic characters), none with a head
// marker, printed by qaxprint without +k: the page shows the whole listing as the calculator shows
// the program. FORM.txt holds that text, written by hand in Unicode; pclpreview reads the
// printer's bytes back through glibc's tables for the symbol set in force.
TEST_F(Listings, ListingsOfEveryFormOnPaper) {
  // Columns: the listing, the count of characters the calculator lacks (printed as "?").
  const std::pair<const char*, int> rows[] = {
      {"LFENDS", 0}, {"RAW0", 0}, {"RAW2", 0}, {"UTF8", 1}, {"NUMERIC", 0},
  };
  for (const auto& [name, unprintable] : rows) {
    SCOPED_TRACE(name);
    const fs::path printed = dir_ / (std::string(name) + ".pcl");
    e2e::RunOptions print;
    print.argv = {e2e::programPath("qaxprint"), os::asciiLowered(name)};
    print.env = {"LPT1=" + printed.string()};
    print.cwd = DATA_DIR "/forms";
    e2e::Session s(print);
    ASSERT_EQ(s.waitExit(kLong), 0) << s.screenText() << s.stderrText();
    EXPECT_EQ(s.rowText(11), testsupport::rowWith(
                                 26, "No head marker /V found: the whole file was printed !"));
    const std::string count = std::to_string(unprintable) +
                              " character not in the calculator's set printed as ? !";
    EXPECT_EQ(s.rowText(12), unprintable == 0 ? std::string(80, ' ')
                                              : testsupport::rowWith(19, count));

    e2e::RunOptions preview;
    preview.argv = {e2e::programPath("pclpreview"), "--text", "--paper", "A4"};
    preview.stdinPath = printed.string();
    e2e::DetachedResult r = e2e::runWithoutTerminal(preview, kLong);
    ASSERT_EQ(r.exitCode, 0) << r.stderrText;
    // The probe's blank stands before the first line.
    EXPECT_EQ(r.stdoutText, readFile(fs::path(DATA_DIR) / "forms" / (std::string(name) + ".txt")));
  }
}

// Listings as users keep them, from public collections, where they lie beside the project.
TEST_F(Listings, SharedSampleListingsOnPaper) {
  testsupport::checkSharedSamples(SAMPLES_DIR,
                                  [this](const fs::path& file) { expectOnPaper(file); });
}

}  // namespace
