// The real HP48 listings, printed by qaxprint with the author line and the trailer into a file
// that stands in for LPT1, then laid out by pclpreview: the text view shows the calculator's
// characters where the listing has its escapes.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/support/test_files.h"

namespace fs = std::filesystem;

namespace {

using testsupport::readFile;

constexpr std::chrono::seconds kLong(30);

std::vector<std::string> splitLines(const std::string& text, const std::string& end) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t at; (at = text.find(end, start)) != std::string::npos; start = at + end.size())
    lines.push_back(text.substr(start, at - start));
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// What the calculator shows for the escapes these listings hold.
// Columns: escape in the transfer form, the character.
struct Escape {
  const char* escape;
  const char* shown;
};
constexpr Escape kEscapes[] = {
    {"\\<<", "«"},
    {"\\>>", "»"},
    {"\\->", "→"},
    {"\\>=", "≥"},
};
static_assert(std::size(kEscapes) == 4);

std::string asCalculatorShows(std::string line) {
  for (const Escape& e : kEscapes)
    for (size_t at; (at = line.find(e.escape)) != std::string::npos;)
      line.replace(at, std::string(e.escape).size(), e.shown);
  // Blanks at a line's end leave no trace on paper.
  line.erase(line.find_last_not_of(' ') + 1);
  return line;
}

class RealListings : public testing::Test {
 protected:
  testsupport::TempDir tempDir_{"pclpreview_samples"};
  fs::path dir_ = tempDir_.path();
};

TEST_F(RealListings, TextViewShowsTheCalculatorsCharacters) {
  for (const char* name : {"CLOCK", "TAPIS", "DECOMP"}) {
    SCOPED_TRACE(name);
    std::string source = readFile(fs::path(SAMPLES_DIR) / (std::string(name) + ".APP"));
    ASSERT_FALSE(source.empty());
    std::string lower(name);
    for (char& c : lower) c = static_cast<char>(c - 'A' + 'a');
    fs::path printed = dir_ / (lower + ".pcl");

    e2e::RunOptions print;
    print.argv = {e2e::programPath("qaxprint"), lower, "+k", "+a"};
    print.env = {"LPT1=" + printed.string()};
    print.cwd = SAMPLES_DIR;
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
      EXPECT_EQ(lines[3 + i], asCalculatorShows(listing[i])) << "listing line " << i + 1;
    // The trailer: the carriage-return glyph ("<" under ─, then ┘), ü of PC-8, the date line.
    size_t legend = lines.size() - 3;
    EXPECT_EQ(lines[legend], "   Das Zeichen ←┘ steht für Carriage Return !");
    EXPECT_EQ(lines[legend + 1], "");
    EXPECT_EQ(lines[legend + 2].rfind("   Das Dokument wurde am ", 0), 0u) << lines[legend + 2];
    EXPECT_TRUE(lines[legend + 2].ends_with(" Uhr erstellt.")) << lines[legend + 2];
  }
}

}  // namespace
