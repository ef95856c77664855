// Which paper the pages are laid out on: the papers with their names, sizes, margins and lines in
// one table, the --paper option, a media name by one rule, and the system's default paper.
#pragma once

#include <cstdint>
#include <iterator>
#include <optional>
#include <string_view>

namespace pages {

enum class Paper : uint8_t { A4, Letter };

// The printer's defaults for a paper size, in PostScript points (1/72 inch).
struct PageGeometry {
  double width;      // of the sheet
  double height;
  double leftEdge;   // from the sheet's left edge to column 0 (the printable area's edge)
  double topMargin;  // from the sheet's top edge to the top of the first line
  int lines;         // lines of the text length
};

// The DeskJet 500C's defaults for a portrait page, as it applies them after ESC E:
// - the printable area (HP's DeskJet 500 series technical reference, black cartridge): 1/4 inch
//   left and right on letter, 3.1 mm left and 3.6 mm right on A4, 0.1 inch at the top and
//   0.4 inch at the bottom. Either paper leaves 8 inches across: the 80 columns at 10 cpi of
//   listing/deskjet_page.h.
// - column 0, the default left margin (ESC & a 0 L), is the left edge of the logical page; we put
//   that edge at the printable area's left edge: 1/4 inch on letter. On A4 the 3.2 mm is an
//   estimate (1/8 inch, as other HP notes give the left margin): it ends column 79 at the
//   printable area's right edge, and the truth lies within a few tenths of a millimetre of it.
// - the default right margin is the logical page's right edge; with end-of-line wrap off
//   (ESC & s 1 C, the default) text past it is lost.
// - the default top margin (ESC & l # E) is 1/2 inch below the sheet's top edge with perforation
//   skip on (ESC & l 1 L, the default): 3 lines at 6 lpi (ESC & l 6 D). The first baseline is
//   3/4 of a line below that.
// - the default text length (ESC & l # F) is the page length in whole lines (HP: letter 66, A4 70
//   at 6 lpi) less the top margin, less 1/2 inch more: letter 66 - 3 - 3 = 60 lines, A4
//   70 - 3 - 3 = 64. Both leave more than the 0.4 inch at the bottom that the printer cannot reach.
// A4's sheet is 210 x 297 mm to a thousandth of a point.
// Columns: paper, its PWG media name (IPP), its PPD name (also --paper's, in any letter case), its
// name in old CUPS; the sheet's width and height, the left edge of column 0 and the top margin
// (points), the lines of the text length.
struct PaperEntry {
  Paper paper;
  std::string_view pwgName;
  std::string_view ppdName;
  std::string_view oldCupsName;
  PageGeometry geometry;
};
inline constexpr PaperEntry kPaperEntries[] = {
    {Paper::A4, "iso_a4_210x297mm", "A4", "iso-a4", {595.276, 841.890, 3.2 / 25.4 * 72, 36.0, 64}},
    {Paper::Letter, "na_letter_8.5x11in", "Letter", "na-letter", {612.0, 792.0, 18.0, 36.0, 60}},
};
static_assert(std::size(kPaperEntries) == 2);

// The paper's sheet, margins and lines.
PageGeometry geometryFor(Paper paper);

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
