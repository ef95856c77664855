// Tests of the filter's function called in-process: a listing in a file or on a pipe, the PDF in a
// file read back by pdftotext, the log's lines as the function gave them, and the status.
#include "cups-filter/listing_filter.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/pdf_text.h"
#include "tests/support/test_files.h"

namespace {

namespace fs = std::filesystem;
using cups_filter::LogLevel;
using support::readFile;

using LogLine = std::pair<LogLevel, std::string>;

constexpr const char* kNoHeadMarker = "no head marker /V found: the whole file was printed";
constexpr const char* kBinaryObject = "the document is a binary calculator object, not a listing";

enum class Input { File, Pipe };

class ListingFilter : public ::testing::Test {
 protected:
  // The filter's run on `listing`, given in a file or on a pipe, with the job's `options`; the PDF
  // in out.pdf, the log's lines in log_.
  int filter(const std::string& listing, Input how, const std::string& options) {
    cups_filter::FilterData data;
    data.job = cups_filter::readJobOptions(options, "");
    data.paper = pages::Paper::A4;
    data.log = [this](LogLevel level, std::string_view words) {
      log_.emplace_back(level, std::string(words));
    };
    const int out = open(pdfPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    EXPECT_GE(out, 0);
    int in = -1;
    if (how == Input::File) {
      support::writeFile(dir_ / "IN.APP", listing);
      in = open((dir_ / "IN.APP").c_str(), O_RDONLY | O_CLOEXEC);
      data.inputName = "IN.APP";
    } else {
      // The pipe holds the whole listing (far less than its capacity) and its writer is gone.
      EXPECT_EQ(pipe2(pipe_, O_CLOEXEC), 0);
      EXPECT_EQ(write(pipe_[1], listing.data(), listing.size()),
                static_cast<ssize_t>(listing.size()));
      EXPECT_EQ(close(pipe_[1]), 0);
      pipe_[1] = -1;
      in = pipe_[0];
    }
    EXPECT_GE(in, 0);
    const int status = cups_filter::filterListing(in, out, data);
    EXPECT_EQ(close(out), 0);
    if (how == Input::File) {
      EXPECT_EQ(close(in), 0);
    }
    return status;
  }

  std::string pdfText() {
    return support::commandOutput("pdftotext -enc UTF-8 -fixed 7.2 " + pdfPath_ + " -");
  }

  void SetUp() override {
    const char* before = std::getenv("TMPDIR");
    if (before != nullptr) tmpdirBefore_ = before;
    fs::create_directory(tmp_);
    ASSERT_EQ(setenv("TMPDIR", tmp_.c_str(), 1), 0);
  }
  void TearDown() override {
    for (int fd : pipe_)
      if (fd >= 0) close(fd);
    // A listing kept from a pipe leaves no file behind.
    EXPECT_TRUE(support::directoryEntries(tmp_).empty());
    if (tmpdirBefore_.empty()) unsetenv("TMPDIR");
    else setenv("TMPDIR", tmpdirBefore_.c_str(), 1);
  }

  support::TempDir tempDir_{"listing_filter"};
  fs::path dir_ = tempDir_.path();
  fs::path tmp_ = dir_ / "tmp";             // the test's TMPDIR
  std::string pdfPath_ = dir_ / "out.pdf";  // the filter's output
  std::string tmpdirBefore_;                // TMPDIR as the test found it
  int pipe_[2] = {-1, -1};                  // the pipe of a listing given on one
  std::vector<LogLine> log_;                // the lines the filter logged
};

// A good job: the page as the calculator shows the listing, the job's notes and its page count.
TEST_F(ListingFilter, PrintsAListingWithItsNotes) {
  struct Row {
    const char* form;  // the listing in tests/data/forms, beside its text on paper
    Input how;
    std::vector<LogLine> log;
  };
  const Row rows[] = {
      {"LFENDS", Input::File, {{LogLevel::Warning, kNoHeadMarker}, {LogLevel::Info, "1 page"}}},
      {"UTF8", Input::Pipe,
       {{LogLevel::Warning, kNoHeadMarker},
        {LogLevel::Info, "1 character not in the calculator's set printed as ?"},
        {LogLevel::Info, "1 page"}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.form);
    log_.clear();
    const fs::path forms = fs::path(DATA_DIR) / "forms";
    const std::string listing = readFile(forms / (std::string(row.form) + ".APP"));
    ASSERT_EQ(filter(listing, row.how, ""), cups_filter::kFilterDone);
    EXPECT_EQ(log_, row.log);
    // FORM.txt is qaxprint's page, which begins with the blank of its printer's presence probe.
    const std::string page = readFile(forms / (std::string(row.form) + ".txt"));
    ASSERT_TRUE(page.starts_with(" "));
    EXPECT_EQ(pdfText(), support::asPdfToText(page.substr(1)));
  }
}

// A listing with nothing to print uses no sheet, as in qaxprint: the job ends with no PDF at all,
// one INFO line saying why, and the status of a job done.
TEST_F(ListingFilter, MakesNoPageOfAListingWithNothingToPrint) {
  for (const Input how : {Input::File, Input::Pipe}) {
    for (const std::string& listing : {std::string(), std::string(" \r\n\t\r\n\f\x1a")}) {
      log_.clear();
      EXPECT_EQ(filter(listing, how, "hp48-author"), cups_filter::kFilterDone);
      EXPECT_EQ(log_, (std::vector<LogLine>{
                          {LogLevel::Info,
                           "the document is empty: nothing to print, no sheet used"}}));
      EXPECT_EQ(readFile(pdfPath_), "");
    }
  }
}

// The characters the PDF's font draws, as its ToUnicode map lists them ("0393 " for Γ).
std::string drawnCharacters(const std::string& pdf) {
  return support::commandOutput(
      "qpdf --qdf --object-streams=disable " + pdf +
      " - | sed -n '/beginbfchar/,/endbfchar/s/^<[0-9A-F]*><\\([0-9A-F]*\\)>$/\\1/p'"
      " | tr '\\n' ' '");
}

// The calculator's γ, which the DeskJet prints as Γ, drawn as itself, and with hp48-deskjet as
// the DeskJet's Γ; the text reads γ either way.
TEST_F(ListingFilter, DrawsTheCalculatorsCharactersOrTheDeskJetsGlyphs) {
  for (const char* options : {"", "hp48-deskjet"}) {
    SCOPED_TRACE(options);
    ASSERT_EQ(filter("/V G\r\n\\Gg\r\n", Input::File, options), cups_filter::kFilterDone);
    const std::string drawn = drawnCharacters(pdfPath_);
    EXPECT_EQ(drawn.find("03B3 ") != std::string::npos, *options == '\0') << drawn;
    EXPECT_EQ(drawn.find("0393 ") != std::string::npos, *options != '\0') << drawn;
    EXPECT_NE(pdfText().find(" /V G\n γ\n"), std::string::npos) << pdfText();
  }
}

// What is no job to print is refused with one ERROR line before a byte is written; options that
// cannot be followed are refused before the listing is read.
TEST_F(ListingFilter, RefusesWithAnErrorLine) {
  struct Row {
    std::string listing;
    Input how;
    const char* options;
    std::string said;  // how the one line begins
  };
  const Row rows[] = {
      {readFile(fs::path(DATA_DIR) / "forms/BINARY.APP"), Input::File, "", kBinaryObject},
      {readFile(fs::path(DATA_DIR) / "forms/BINARY.APP"), Input::Pipe, "", kBinaryObject},
      {"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj\n<< >>\nendobj\n", Input::File, "",
       "the document is a PDF document, not an HP48 listing"},
      {std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), Input::Pipe, "",
       "the document is a PNG image, not an HP48 listing"},
      {"/V SELF\r\n", Input::Pipe, "hp48-keep-head=perhaps",
       "the job option hp48-keep-head takes true or false, not \"perhaps\""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.said);
    log_.clear();
    EXPECT_EQ(filter(row.listing, row.how, row.options), cups_filter::kFilterFailed);
    ASSERT_EQ(log_.size(), 1u);
    EXPECT_EQ(log_[0].first, LogLevel::Error);
    EXPECT_TRUE(log_[0].second.starts_with(row.said)) << log_[0].second;
    EXPECT_EQ(readFile(pdfPath_), "");
    if (pipe_[0] < 0) continue;
    // What is left on the pipe: all of the listing when the options were refused.
    char left[64];
    const ssize_t n = read(pipe_[0], left, sizeof left);
    EXPECT_EQ(n, *row.options != '\0' ? static_cast<ssize_t>(row.listing.size()) : 0);
    close(pipe_[0]);
    pipe_[0] = -1;
  }
}

}  // namespace
