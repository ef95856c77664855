// The paper by its name, and the system's default paper from libpaper.
#include "pages/paper.h"

#include <paper.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "os/text.h"

namespace pages {

namespace {

constexpr int kSizeTolerance = 100;  // a millimetre: sizes rounded by another unit still match

// The names of the two sheets that give no size: a PPD's and old CUPS's, in any letter case.
// Columns: name, paper.
struct SheetName {
  std::string_view name;
  Paper paper;
};
constexpr SheetName kSheetNames[] = {
    {"a4", Paper::A4},
    {"iso-a4", Paper::A4},
    {"letter", Paper::Letter},
    {"na-letter", Paper::Letter},
};
static_assert(std::size(kSheetNames) == 4);

// The size that a self-describing media name of IPP gives ("iso_a4_210x297mm",
// "na_letter_8.5x11in": class, name, width x length and unit), in hundredths of a millimetre.
bool sizeOfMediaName(std::string_view name, int& width, int& length) {
  const size_t last = name.rfind('_');
  if (last == std::string_view::npos || name.find('_') == last) return false;
  std::string size(name.substr(last + 1));
  int unit = 0;
  if (size.ends_with("mm")) unit = 100;
  if (size.ends_with("in")) unit = 2540;
  if (unit == 0) return false;
  size.resize(size.size() - 2);
  const char* text = size.c_str();
  char* end = nullptr;
  const double w = std::strtod(text, &end);
  if (end == text || *end != 'x') return false;
  const char* lengthText = end + 1;
  const double l = std::strtod(lengthText, &end);
  if (end == lengthText || *end != '\0') return false;
  width = static_cast<int>(std::lround(w * unit));
  length = static_cast<int>(std::lround(l * unit));
  return true;
}

}  // namespace

std::string_view pwgMediaName(Paper paper) {
  for (const PaperSize& row : kPaperSizes)
    if (row.paper == paper) return row.pwgName;
  return kPaperSizes[0].pwgName;
}

std::optional<Paper> paperForMedia(std::string_view name) {
  int width = 0;
  int length = 0;
  if (sizeOfMediaName(name, width, length)) {
    for (const PaperSize& sheet : kPaperSizes) {
      if (std::abs(width - sheet.width) <= kSizeTolerance &&
          std::abs(length - sheet.length) <= kSizeTolerance)
        return sheet.paper;
    }
    return std::nullopt;
  }
  // A PPD's variants of a size ("A4.Fullbleed") are the same sheet.
  const std::string_view size = name.substr(0, name.find('.'));
  for (const SheetName& sheet : kSheetNames)
    if (os::equalsIgnoringCase(size, sheet.name)) return sheet.paper;
  return std::nullopt;
}

std::optional<Paper> paperFromName(std::string_view name) {
  if (os::equalsIgnoringCase(name, "a4")) return Paper::A4;
  if (os::equalsIgnoringCase(name, "letter")) return Paper::Letter;
  return std::nullopt;
}

std::optional<Paper> systemPaper() {
  // libpaper's set-up and clean-up cannot fail in a way that matters here: without it the
  // system paper is simply unknown.
  paperinit();
  std::optional<Paper> paper;
  if (char* name = systempapername()) {
    paper = paperFromName(name);
    std::free(name);
  }
  paperdone();
  return paper;
}

Paper defaultPaper() { return systemPaper().value_or(Paper::A4); }

}  // namespace pages
