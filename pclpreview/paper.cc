// The paper by its name, and the system's default paper from libpaper.
#include "pclpreview/paper.h"

#include <paper.h>

#include <cstdlib>

#include "os/text.h"

namespace pclpreview {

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

}  // namespace pclpreview
