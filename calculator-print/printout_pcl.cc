// A printout written as the DeskJet's PCL: text line by line, raster pictures between and within.
#include "calculator-print/printout_pcl.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "calculator-print/dot_geometry.h"
#include "listing/deskjet_page.h"
#include "listing/glyph_tables.h"
#include "listing/translate.h"

namespace calculator_print {
namespace {

// A line longer than the page goes on in the next printed line, which begins with └ and a blank
// (PC-8, the set in force between two characters), as a listing's does.
constexpr std::string_view kContinuation = "\xc0 ";
constexpr int kContinuationColumn = 2;

constexpr uint8_t kControlGlyph = 0xfe;  // PC-8's ■: the calculator's box for the codes 0 to 30
constexpr uint8_t kBlank = ' ';

// PCL puts a line's baseline 3/4 of the line below its top: a picture between lines begins this
// many pixels above the baseline, at the line's top.
constexpr int kLineTop = kLinePixels * 3 / 4;

// The most dot columns the page's 80 columns hold.
const int kPageDots = [] {
  int dots = 0;
  while (pixelsAcross(dots + 1) <= listing::kPageColumns * kColumnPixels) ++dots;
  return dots;
}();

// Dots to draw as raster graphics, row by row, 1 for ink.
struct DotPicture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> dots;

  DotPicture(int w, int h) : width(w), height(h), dots(static_cast<size_t>(w * h)) {}
  uint8_t& at(int x, int y) { return dots[static_cast<size_t>(y * width + x)]; }
};

// A row in TIFF PackBits (PCL's compression mode 2): runs of two to 128 equal bytes as 257 less
// their length and the byte, the bytes between as one less their count and themselves.
std::string packBits(const std::string& row) {
  std::string out;
  for (size_t i = 0; i < row.size();) {
    size_t run = 1;
    while (i + run < row.size() && run < 128 && row[i + run] == row[i]) ++run;
    if (run >= 2) {
      out += static_cast<char>(257 - run);
      out += row[i];
      i += run;
      continue;
    }
    const size_t start = i;
    while (i < row.size() && i - start < 128 && !(i + 1 < row.size() && row[i] == row[i + 1])) ++i;
    out += static_cast<char>(i - start - 1);
    out.append(row, start, i - start);
  }
  return out;
}

// One dot row as the raster's pixel row: each dot over the pixels it spans, trailing blank bytes
// left out (the printer fills a short row with white).
std::string pixelRow(DotPicture& picture, int y) {
  const int pixels = pixelsAcross(picture.width);
  std::string row(static_cast<size_t>((pixels + 7) / 8), '\0');
  for (int x = 0; x < picture.width; ++x) {
    if (!picture.at(x, y)) continue;
    for (int px = pixelsAcross(x); px < pixelsAcross(x + 1); ++px)
      row[static_cast<size_t>(px / 8)] |= static_cast<char>(0x80 >> (px % 8));
  }
  while (!row.empty() && row.back() == '\0') row.pop_back();
  return row;
}

// The picture as raster graphics from the cursor: 300 dpi, each dot row as the pixel rows it
// spans, TIFF rows. The cursor ends at the picture's left edge below its last row.
std::string rasterGraphics(DotPicture& picture) {
  std::string out = "\x1b*t300R\x1b*r1A\x1b*b2M";
  for (int y = 0; y < picture.height; ++y) {
    const std::string row = packBits(pixelRow(picture, y));
    const std::string transfer = "\x1b*b" + std::to_string(row.size()) + "W" + row;
    for (int py = pixelsDown(y); py < pixelsDown(y + 1); ++py) out += transfer;
  }
  return out + "\x1b*rB";
}

// A vertical or horizontal move of the cursor by `pixels`, up or left when negative.
std::string move(int pixels, char axis) {
  return "\x1b*p" + std::string(pixels < 0 ? "-" : "+") + std::to_string(std::abs(pixels)) + axis;
}

// The page's lines a picture of `pixels` rows takes from a line's top: the next text line begins
// below its last row.
int linesTaken(int pixels) { return pixels / kLinePixels + 1; }

int bandLines(size_t bands) { return linesTaken(pixelsDown(static_cast<int>(bands) * kDotRows)); }

class DeskJetWriter {
 public:
  DeskJetWriter(listing::ByteSink& out, int pageLines) : out_(out), pageLines_(pageLines) {}

  void write(const Printout& printout) {
    sets_.selectPc8(out_);
    const std::vector<PrintLine>& lines = printout.lines;
    for (size_t i = 0; i < lines.size();) {
      if (lines[i].isBand()) {
        i = picture(lines, i);
        continue;
      }
      textLine(lines[i++].items);
    }
    if (pictureCut_) ownLine("a picture wider than the page was cut at its right edge");
    for (const std::string& problem : printout.problems) ownLine(problem);
    setStyle(false, false);
    sets_.selectPc8(out_);
    if (pageStarted_) out_.write("\f");
  }

 private:
  void ownLine(const std::string& words) {
    std::vector<PrintItem> items;
    for (char c : kOwnLineMark + words)
      items.push_back({static_cast<uint8_t>(c), false, false, false});
    textLine(items);
  }

  void textLine(const std::vector<PrintItem>& items) {
    // Blanks after the line's last ink that would start a line of their own are dropped there.
    size_t ink = items.size();
    while (ink > 0 && !items[ink - 1].graphics && items[ink - 1].value == kBlank &&
           !items[ink - 1].underlined)
      --ink;
    for (size_t i = 0; i < items.size();) {
      if (!items[i].graphics) {
        character(items[i], i >= ink);
        ++i;
        continue;
      }
      size_t end = i;
      while (end < items.size() && items[end].graphics && end - i < kPrinterColumns) ++end;
      graphicsInLine(items, i, end);
      i = end;
    }
    lineEnd();
  }

  // The printer's bytes of a character: the set that has it or its stand-in, back to PC-8.
  void character(const PrintItem& item, bool trailingBlank) {
    listing::HeldCharacter held;
    if (item.value < 31) {
      held.writeByte(kControlGlyph);
    } else {
      held.writeByte(sets_.translateCode(held, item.value));
      if (!sets_.pc8Active()) sets_.selectPc8(held);
    }
    const int columns = held.printedFrom(0).column * (item.wide ? 2 : 1);
    if (!makeRoom(columns, trailingBlank)) return;
    setStyle(item.underlined, item.wide);
    held.sendTo(out_);
    column_ += columns;
  }

  // Graphics within a line of text: a picture one band high whose dots stand as a character's
  // stand, its bottom row below the baseline; the text goes on at the next whole column.
  void graphicsInLine(const std::vector<PrintItem>& items, size_t first, size_t end) {
    const auto width = static_cast<int>(end - first);
    const int columns = columnsTaken(width);
    if (!makeRoom(columns, false)) return;
    setStyle(false, wide_);
    DotPicture dots(width, kDotRows);
    for (int x = 0; x < width; ++x)
      for (int y = 0; y < kDotRows; ++y)
        dots.at(x, y) = (items[first + static_cast<size_t>(x)].value >> y) & 1;
    const int above = pixelsDown(kDotRows - 1);
    out_.write(move(-above, 'Y') + rasterGraphics(dots) + move(above - pixelsDown(kDotRows), 'Y') +
               move(columns * kColumnPixels, 'X'));
    column_ += columns;
  }

  // The bands from `first` on, as one picture, on the next page where that holds it and this one
  // does not; a picture longer than a page goes on over the next. The index after the bands.
  size_t picture(const std::vector<PrintLine>& lines, size_t first) {
    size_t end = first;
    while (end < lines.size() && lines[end].isBand()) ++end;
    if (line_ > 0 && line_ + bandLines(end - first) > pageLines_ &&
        bandLines(end - first) <= pageLines_)
      newPage();
    for (size_t band = first; band < end;) {
      size_t count = 0;
      while (band + count < end && line_ + bandLines(count + 1) <= pageLines_) ++count;
      if (count == 0) {
        newPage();
        continue;
      }
      bands(lines, band, band + count);
      band += count;
    }
    return end;
  }

  // Bands as one picture from the top of the cursor's line, which is at the left margin; the
  // cursor ends on the first line below it.
  void bands(const std::vector<PrintLine>& lines, size_t first, size_t end) {
    int width = 0;
    for (size_t band = first; band < end; ++band)
      width = std::max(width, static_cast<int>(lines[band].items.size()));
    pictureCut_ = pictureCut_ || width > kPageDots;
    width = std::min(width, kPageDots);
    DotPicture dots(width, static_cast<int>(end - first) * kDotRows);
    for (size_t band = first; band < end; ++band) {
      const std::vector<PrintItem>& columns = lines[band].items;
      for (int x = 0; x < std::min(width, static_cast<int>(columns.size())); ++x)
        for (int y = 0; y < kDotRows; ++y)
          dots.at(x, static_cast<int>(band - first) * kDotRows + y) =
              (columns[static_cast<size_t>(x)].value >> y) & 1;
    }
    const int pixels = pixelsDown(dots.height);
    const int taken = linesTaken(pixels);
    out_.write(move(-kLineTop, 'Y') + rasterGraphics(dots));
    pageStarted_ = true;
    if (line_ + taken == pageLines_) {
      newPage();
      return;
    }
    out_.write(move(taken * kLinePixels + kLineTop - pixels, 'Y'));
    line_ += taken;
  }

  // A character or graphics of `columns` fits the line, else the line goes on in the next one:
  // false for a blank after the line's last ink, which is left out instead.
  bool makeRoom(int columns, bool trailingBlank) {
    if (column_ + columns <= listing::kPageColumns || column_ <= kContinuationColumn) return true;
    if (trailingBlank) return false;
    setStyle(false, false);
    lineEnd();
    out_.write(kContinuation);
    column_ = kContinuationColumn;
    return true;
  }

  void setStyle(bool underline, bool wide) {
    if (underline != underline_) out_.write(underline ? "\x1b&d0D" : "\x1b&d@");
    if (wide != wide_) out_.write(wide ? "\x1b(s5H" : "\x1b(s10H");
    underline_ = underline;
    wide_ = wide;
  }

  // CR LF, or CR FF at the page's last line: the printer's own page break would come a line later
  // on a longer paper.
  void lineEnd() {
    const bool lastLine = line_ + 1 >= pageLines_;
    out_.write(lastLine ? "\r\f" : "\r\n");
    column_ = 0;
    line_ = lastLine ? 0 : line_ + 1;
    pageStarted_ = !lastLine;
  }

  void newPage() {
    out_.write("\f");
    line_ = 0;
    pageStarted_ = false;
  }

  listing::ByteSink& out_;    // where the job goes
  int pageLines_;             // the paper's text length
  listing::SymbolSets sets_;  // the printer's symbol set
  int line_ = 0;              // the cursor's line on the page
  int column_ = 0;            // its column
  bool underline_ = false;    // the printer underlines
  bool wide_ = false;         // the printer prints 5 characters an inch
  bool pageStarted_ = false;  // the page holds something: the end of the job ejects it
  bool pictureCut_ = false;   // a picture was wider than the page
};

}  // namespace

void writeDeskJetPrintout(listing::ByteSink& out, const Printout& printout, int pageLines) {
  DeskJetWriter(out, pageLines).write(printout);
}

}  // namespace calculator_print
