// One rule for media names: the filter's job option and an IPP printer's default media choose the
// same paper for every name, the system's paper where the name is none the layout knows.
#include <cups/ipp.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "cups-filter/job_options.h"
#include "destinations/ipp_destination.h"
#include "pages/paper.h"

namespace {

using pages::Paper;

// Columns: the media name, the paper it stands for (none: the system's paper).
struct MediaRow {
  const char* name;
  std::optional<Paper> paper;
};
const MediaRow mediaRows[] = {
    {"iso_a4_210x297mm", Paper::A4},
    {"na_letter_8.5x11in", Paper::Letter},
    {"custom_mine_8.27x11.69in", Paper::A4},  // A4 in inches, within a millimetre
    {"A4", Paper::A4},
    {"Letter.Fullbleed", Paper::Letter},
    {"na-letter", Paper::Letter},
    {"na_legal_8.5x14in", std::nullopt},
    {"iso_a5_148x210mm", std::nullopt},
    {"tray-1", std::nullopt},
};
static_assert(std::size(mediaRows) == 9);

TEST(MediaNames, TheFilterAndAnIppPrinterChooseTheSamePaper) {
  // Letter is the system's paper, so that a name that is not known shows.
  ASSERT_EQ(setenv("PAPERSIZE", "letter", 1), 0);
  for (const MediaRow& row : mediaRows) {
    SCOPED_TRACE(row.name);
    const Paper expected = row.paper.value_or(Paper::Letter);
    const cups_filter::FilterJob job =
        cups_filter::readJobOptions(std::string("media=") + row.name, "");
    EXPECT_EQ(job.paper.value_or(pages::defaultPaper()), expected);
    ipp_t* attrs = ippNew();
    ippAddString(attrs, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "media-default", nullptr, row.name);
    EXPECT_EQ(destinations::paperOfPrinter(attrs), expected);
    ippDelete(attrs);
  }
}

}  // namespace
