// HP48 listings, printed by qaxprint with the author line and the trailer into a file that stands
// in for LPT1, then laid out by pclpreview: the text view shows the calculator's characters where
// the listing has its escapes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "os/text.h"
#include "tests/e2e/harness.h"
#include "tests/support/qaxprint_screen.h"
#include "tests/support/test_files.h"

namespace fs = std::filesystem;

namespace {

using support::readFile;
using support::splitLines;

constexpr std::chrono::seconds kLong(30);

// What the page shows for each escape the listings hold, as Unicode has it: the calculator's own
// character (\133 is Σ, as the calculator's mnemonic \GS), but for the calculator's β, which the
// printer prints as PC-8's ß.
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
    {"\\v/", "√"},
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

  // Runs qaxprint with `params` in `folder`, LPT1 the file `printed`; `checkScreen` looks at its
  // screen once it has printed.
  static void print(const std::string& folder, const std::vector<std::string>& params,
                    const fs::path& printed,
                    const std::function<void(const e2e::Session&)>& checkScreen = {}) {
    e2e::RunOptions o;
    o.argv = {e2e::programPath("qaxprint")};
    o.argv.insert(o.argv.end(), params.begin(), params.end());
    o.env = {"LPT1=" + printed.string()};
    o.cwd = folder;
    e2e::Session s(o);
    ASSERT_EQ(s.waitExit(kLong), 0) << s.screenText() << s.stderrText();
    if (checkScreen) checkScreen(s);
  }

  // What pclpreview's text view on A4 shows of a printer file.
  static e2e::DetachedResult textView(const fs::path& printed) {
    e2e::RunOptions o;
    o.argv = {e2e::programPath("pclpreview"), "--text", "--paper", "A4"};
    o.stdinPath = printed.string();
    e2e::DetachedResult r = e2e::runWithoutTerminal(o, kLong);
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
    return r;
  }

  support::TempDir tempDir_{"listings_on_paper"};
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

  print(file.parent_path().string(), {lower, "+k", "+a"}, printed);
  if (HasFatalFailure()) return;
  e2e::DetachedResult r = textView(printed);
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
  const std::vector<fs::path> listings = support::listingsIn(DATA_DIR);
  ASSERT_GE(listings.size(), 3u) << DATA_DIR;
  for (const fs::path& file : listings) expectOnPaper(file);
}

// The listings the README's examples print, as they ship.
TEST_F(Listings, ExampleListingsOnPaper) {
  const std::vector<fs::path> listings = support::listingsIn(EXAMPLES_DIR);
  ASSERT_GE(listings.size(), 2u) << EXAMPLES_DIR;
  for (const fs::path& file : listings) expectOnPaper(file);
}

// The README's first example as it is written, "qaxprint clock" in the examples' folder: the
// listing from its head marker on.
TEST_F(Listings, ReadmeExampleAsWritten) {
  const fs::path printed = dir_ / "listing.pcl";
  print(EXAMPLES_DIR, {"clock"}, printed);
  if (HasFatalFailure()) return;
  e2e::DetachedResult r = textView(printed);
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
    print(DATA_DIR "/forms", {os::asciiLowered(name)}, printed, [&](const e2e::Session& s) {
      EXPECT_EQ(s.rowText(11), support::rowWith(
                                   26, "No head marker /V found: the whole file was printed !"));
      const std::string count = std::to_string(unprintable) +
                                " character not in the calculator's set printed as ? !";
      EXPECT_EQ(s.rowText(12), unprintable == 0 ? std::string(80, ' ')
                                                : support::rowWith(19, count));
    });
    if (HasFatalFailure()) return;
    // The probe's blank stands before the first line.
    EXPECT_EQ(textView(printed).stdoutText,
              readFile(fs::path(DATA_DIR) / "forms" / (std::string(name) + ".txt")));
  }
}

// What the page shows for a character of the text that it does not show as that character: β is
// the calculator's ß.
// Columns: the character, the text on paper.
constexpr Escape kStandIns[] = {{"β", "ß"}};
static_assert(std::size(kStandIns) == 1);

// The printed cells a line of the text view stands for: its characters, but for combining marks
// (U+0300 to U+036F, CC 80 to CD AF in UTF-8), which share the cell before them, and the root
// sign, whose bar the DeskJet prints in the cell after it.
size_t cellsOf(std::string_view line) {
  size_t cells = 0;
  for (size_t at = line.find("√"); at != std::string_view::npos; at = line.find("√", at + 1))
    ++cells;
  for (size_t i = 0; i < line.size(); ++i) {
    const auto byte = static_cast<unsigned char>(line[i]);
    const bool combining = (byte == 0xCC || byte == 0xCD) && i + 1 < line.size() &&
                           !(byte == 0xCD && static_cast<unsigned char>(line[i + 1]) > 0xAF);
    if ((byte & 0xC0) != 0x80 && !combining) ++cells;
  }
  return cells;
}

// The text view's lines with each continuation ("└ " in its first two columns) joined to the line
// it continues, which fills the page's 80 columns (blanks at a line's end leave no trace in the
// text view); `continued` counts the continuations.
std::vector<std::string> joinedLines(const std::string& view, size_t* continued) {
  constexpr std::string_view kMark = "└ ";
  std::vector<std::string> lines;
  *continued = 0;
  size_t lastCells = 0;  // of the printed line before
  for (const std::string& line : splitLines(view, "\n")) {
    EXPECT_LE(cellsOf(line), 80u) << line;
    if (!lines.empty() && line.starts_with(kMark)) {
      lines.back().append(80 - std::min<size_t>(80, lastCells), ' ');
      lines.back() += line.substr(kMark.size());
      ++*continued;
    } else {
      lines.push_back(line);
    }
    lastCells = cellsOf(line);
  }
  return lines;
}

// Every run of blanks and tabs as one blank, none at the end: where a tab stops depends on where
// its line was continued.
std::string blanksFolded(std::string_view text) {
  std::string out;
  for (char c : text) {
    const bool blank = c == ' ' || c == '\t';
    if (!blank || out.empty() || out.back() != ' ') out += blank ? ' ' : c;
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// The calculator's text as the page shows it.
std::string withStandIns(std::string text) {
  for (const Escape& s : kStandIns)
    for (size_t at = 0; (at = text.find(s.escape, at)) != std::string::npos;
         at += std::strlen(s.shown))
      text.replace(at, std::strlen(s.escape), s.shown);
  return text;
}

// Listings that a calculator owner prints and finds something missing or wrong on paper: lines
// longer than the page, raw bytes of Latin-1 text or of the calculator, γ ρ ω, CR line ends,
// UTF-8 with a stray byte. Printed by qaxprint with "+k", every character of NAME.txt, the text the
// calculator shows for the listing (written by hand in Unicode), must be on the page, in order,
// as that character; a continued line counts as one with the line it continues.
TEST_F(Listings, EveryCharacterTheCalculatorShowsOnPaper) {
  // Columns: the listing, whether a line goes on in the next, the bytes that are not UTF-8.
  struct Row {
    const char* name;
    bool continues;
    int strays;
  };
  constexpr Row rows[] = {
      {"LONG81", true, 0}, {"LONGER", true, 0}, {"TABS", true, 0},   {"OVER80", true, 0},
      {"LATIN1", false, 0}, {"T3RAW", false, 0}, {"GREEK", false, 0}, {"GREEKU8", false, 0},
      {"CRONLY", false, 0}, {"STRAY", false, 1}, {"BOMRAW", false, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const fs::path printed = dir_ / (std::string(row.name) + ".pcl");
    print(DATA_DIR "/paper", {os::asciiLowered(row.name), "+k"}, printed,
          [&](const e2e::Session& s) {
            const std::string strays = std::to_string(row.strays) +
                                       " byte not UTF-8 printed as the calculator's characters !";
            EXPECT_EQ(s.rowText(11), row.strays == 0 ? std::string(80, ' ')
                                                     : support::rowWith(19, strays));
          });
    if (HasFatalFailure()) return;
    size_t continued = 0;
    const std::vector<std::string> lines = joinedLines(textView(printed).stdoutText, &continued);
    EXPECT_EQ(continued > 0, row.continues);
    // The probe's blank stands before the first line.
    const std::vector<std::string> expected = splitLines(
        " " + withStandIns(readFile(fs::path(DATA_DIR) / "paper" / (std::string(row.name) + ".txt"))),
        "\n");
    ASSERT_EQ(lines.size(), expected.size()) << textView(printed).stdoutText;
    for (size_t i = 0; i < lines.size(); ++i)
      EXPECT_EQ(blanksFolded(lines[i]), blanksFolded(expected[i])) << "line " << i + 1;
  }
}

// Listings as users keep them, from public collections, where they lie beside the project.
TEST_F(Listings, SharedSampleListingsOnPaper) {
  support::checkSharedSamples(SAMPLES_DIR,
                                  [this](const fs::path& file) { expectOnPaper(file); });
}

}  // namespace
