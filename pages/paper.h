// Which paper the pages are laid out on: the papers with their sizes and media names in one table,
// the --paper option, a media name by one rule, and the system's default paper.
#pragma once

#include <iterator>
#include <optional>
#include <string_view>

#include "pages/page_layout.h"

namespace pages {

// The papers the layout knows. Columns: paper, its PWG media name (IPP), the sheet's width and
// length in hundredths of a millimetre.
struct PaperSize {
  Paper paper;
  std::string_view pwgName;
  int width;
  int length;
};
inline constexpr PaperSize kPaperSizes[] = {
    {Paper::A4, "iso_a4_210x297mm", 21000, 29700},
    {Paper::Letter, "na_letter_8.5x11in", 21590, 27940},
};
static_assert(std::size(kPaperSizes) == 2);

// The paper's PWG media name.
std::string_view pwgMediaName(Paper paper);

// A4 or letter for a media name of IPP (iso_a4_210x297mm, or any other whose size is within a
// millimetre of one), of a PPD (A4, Letter, A4.Fullbleed) or of old CUPS (a4, letter, iso-a4);
// nothing for other sizes and names. The one rule for media names, on the IPP path and in the
// filter.
std::optional<Paper> paperForMedia(std::string_view name);

// "A4" or "letter", in any letter case; nothing for other names.
std::optional<Paper> paperFromName(std::string_view name);

// The system's default paper as libpaper reports it (PAPERSIZE, PAPERCONF, /etc/papersize), when
// it is A4 or letter; nothing otherwise.
std::optional<Paper> systemPaper();

// The system's default paper, else A4.
Paper defaultPaper();

}  // namespace pages
