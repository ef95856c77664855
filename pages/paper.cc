// The papers' table read by paper, by size and by name, and the system's default paper from
// libpaper.
#include "pages/paper.h"

#include <paper.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "os/text.h"

namespace pages {

namespace {

constexpr int kSizeTolerance = 100;  // a millimetre: sizes rounded by another unit still match
constexpr int kHundredthsPerInch = 2540;  // hundredths of a millimetre

// A length of the table in hundredths of a millimetre, the unit the sizes of media names are
// compared in.
int hundredthsOfMillimetre(double points) {
  return static_cast<int>(std::lround(points / 72 * kHundredthsPerInch));
}

const PaperEntry& paperEntry(Paper paper) {
  for (const PaperEntry& row : kPaperEntries)
    if (row.paper == paper) return row;
  return kPaperEntries[0];
}

// The size that a self-describing media name of IPP gives ("iso_a4_210x297mm",
// "na_letter_8.5x11in": class, name, width x length and unit), in hundredths of a millimetre.
bool sizeOfMediaName(std::string_view name, int& width, int& length) {
  const size_t last = name.rfind('_');
  if (last == std::string_view::npos || name.find('_') == last) return false;
  std::string size(name.substr(last + 1));
  int unit = 0;
  if (size.ends_with("mm")) unit = 100;
  if (size.ends_with("in")) unit = kHundredthsPerInch;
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

PageGeometry geometryFor(Paper paper) { return paperEntry(paper).geometry; }

std::string_view pwgMediaName(Paper paper) { return paperEntry(paper).pwgName; }

std::optional<Paper> paperForMedia(std::string_view name) {
  int width = 0;
  int length = 0;
  if (sizeOfMediaName(name, width, length)) {
    for (const PaperEntry& row : kPaperEntries) {
      if (std::abs(width - hundredthsOfMillimetre(row.geometry.width)) <= kSizeTolerance &&
          std::abs(length - hundredthsOfMillimetre(row.geometry.height)) <= kSizeTolerance)
        return row.paper;
    }
    return std::nullopt;
  }
  // A PPD's variants of a size ("A4.Fullbleed") are the same sheet.
  const std::string_view size = name.substr(0, name.find('.'));
  for (const PaperEntry& row : kPaperEntries) {
    if (os::equalsIgnoringCase(size, row.ppdName) ||
        os::equalsIgnoringCase(size, row.oldCupsName))
      return row.paper;
  }
  return std::nullopt;
}

std::optional<Paper> paperFromName(std::string_view name) {
  for (const PaperEntry& row : kPaperEntries)
    if (os::equalsIgnoringCase(name, row.ppdName)) return row.paper;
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
