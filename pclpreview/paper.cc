#include "pclpreview/paper.h"

#include <paper.h>

#include <cstdlib>
#include <string>

namespace pclpreview {

std::optional<Paper> paperFromName(std::string_view name) {
  std::string lower(name);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (lower == "a4") return Paper::A4;
  if (lower == "letter") return Paper::Letter;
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

}  // namespace pclpreview
