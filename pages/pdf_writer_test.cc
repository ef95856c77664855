// The PDF writer's pages against cairo's, read back by poppler's and qpdf's tools.
#include "pages/pdf_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pages/page_output.h"
#include "pages/preview.h"
#include "pages/text_view.h"
#include "tests/support/pdf_text.h"
#include "tests/support/test_files.h"

namespace pages {
namespace {

using support::asPdfToText;
using support::commandOutput;

// A listing page as qaxprint prints it, many times over: PC-8's « » α →, a PC-850 ©, a
// Roman-8 glyph, underscores (drawn raised), an overprinted carriage-return glyph, ≠ and ∠
// built by overprinting, a glyph printed twice over itself, tabs, and blank lines between runs.
std::string listingStream(int lines) {
  const std::string line =
      " \xae PROG \xe0 2 * \x1a X \x1b(12U\xb8\x1b(10U IF DUP_THEN SWAP END <\x08\xc4\xd9 \xaf"
      " 1234567890 /\x08= )\x08< x\x08x\tA\x1b(8U\xb0\x1b(10U\r\n";
  std::string stream;
  for (int i = 0; i < lines; ++i) stream += i % 7 == 3 ? std::string("\r\n") : line;
  return stream;
}

// Text with the marks beside it: an underlined run, letters at 5 characters an inch, overprinted
// ones among them, and raster pictures at 75 dpi: one from the left edge between lines of text,
// one at the cursor within a line.
std::string marksStream() {
  std::string stream =
      "ab \x1b&d0Dunder lined\x1b&d@ cd \x1b(s5HWIDE /\x08=\x1b(s10H ef\r\n\x1b*r0A";
  for (int row = 0; row < 20; ++row)
    stream += row % 4 < 2 ? "\x1b*b2W\xf0\x0f" : "\x1b*b2W\x0f\xf0";
  stream += "\x1b*rB\x1b*p+40Ygh \x1b*r1A";
  for (int row = 0; row < 8; ++row) stream += "\x1b*b1W\xf0";
  stream += "\x1b*rB\x1b*p-32Y\x1b*p+30X ij\r\n\f";
  return stream;
}

// A checkerboard of dots at 300 dpi, 300 dots below the top margin: on letter a dot is a pixel of
// the page at 300 dpi.
std::string checkerboardStream() {
  std::string stream = "\x1b*p300Y\x1b*t300R\x1b*r1A";
  for (int row = 0; row < 40; ++row)
    stream += row % 2 ? "\x1b*b2W\x55\x55" : "\x1b*b2W\xaa\xaa";
  return stream + "\x1b*rB\f";
}

class PdfWriter : public testing::Test {
 protected:
  // Writes `stream` as a PDF at `path` through the writer, or through cairo.
  void write(std::string_view stream, const std::string& path, PageFile kind,
             Paper paper = Paper::A4) {
    std::unique_ptr<PageOutput> out = openPageFile(kind, path, geometryFor(paper));
    layoutBytes({reinterpret_cast<const uint8_t*>(stream.data()), stream.size()},
                geometryFor(paper), [&out](const Page& page) { out->page(page); });
    out->finish();
  }

  std::string textView(std::string_view stream, Paper paper = Paper::A4) {
    return pages::textView({reinterpret_cast<const uint8_t*>(stream.data()), stream.size()},
                                paper);
  }

  support::TempDir tempDir_{"pdf_writer_test"};
  std::string dir_ = tempDir_.path();
};

// A binary PGM's pixels (pdftoppm -gray: "P5\nW H\n255\n" and a byte a pixel).
std::string pixels(const std::string& pgm, int& width, int& height) {
  int maxValue = 0;
  int consumed = 0;
  EXPECT_EQ(std::sscanf(pgm.c_str(), "P5 %d %d %d%n", &width, &height, &maxValue, &consumed), 3);
  return pgm.substr(static_cast<size_t>(consumed) + 1);
}

// The largest difference between a pixel of `after` and the pixel of `before` at its place or up
// to `shift` pixels beside it, above it or below it. With `shift`, a seam is no difference: a pixel
// of `after` lighter than both pixels beside it and than `before`'s at its place, which is
// anti-aliasing's shading where two glyphs meet across one pixel column.
int largestDifference(const std::string& before, const std::string& after, int width, int shift) {
  const int height = static_cast<int>(after.size() / static_cast<size_t>(width));
  const auto at = [width](const std::string& image, int x, int y) {
    return static_cast<int>(static_cast<uint8_t>(image[static_cast<size_t>(y * width + x)]));
  };
  int largest = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int pixel = at(after, x, y);
      if (shift > 0 && x > 0 && x + 1 < width && pixel > at(after, x - 1, y) &&
          pixel > at(after, x + 1, y) && pixel > at(before, x, y))
        continue;
      int nearest = 255;
      for (int dy = -shift; dy <= shift; ++dy) {
        for (int dx = -shift; dx <= shift; ++dx) {
          if (x + dx < 0 || x + dx >= width || y + dy < 0 || y + dy >= height) continue;
          nearest = std::min(nearest, std::abs(pixel - at(before, x + dx, y + dy)));
        }
      }
      largest = std::max(largest, nearest);
    }
  }
  return largest;
}

// The two draw every glyph in the same font at the same size, at the same place within 0.03
// points: cairo brings a run of glyphs back onto its cells only every few glyphs, as the writer
// does, but each at its own glyphs. Anti-aliasing then shades an edge pixel a few levels apart,
// at most 16 of 255. At 300 dpi poppler puts a glyph of 12 points on whole pixels, and letter's
// cells begin on pixel edges (a quarter inch and 0.1 inch a column, 1/6 inch a line), where those
// hundredths of a point decide which pixel an edge falls in: there a glyph's edge may stand one
// pixel beside, above or below cairo's, and a junction of two glyphs may fall across one pixel
// column, shaded as a seam in one page and not in the other (Debian 13's poppler, between the
// cells of ─┘).
constexpr int kMaxPixelDifference = 16;  // of 255, at 300 dpi
// Columns: the paper, how many pixels a glyph may stand beside cairo's (seams allowed with it).
struct PaperRow {
  Paper paper;
  int shift;
};
constexpr PaperRow kPapers[] = {{Paper::A4, 0}, {Paper::Letter, 1}};
static_assert(std::size(kPapers) == 2);

TEST_F(PdfWriter, PagesMatchCairosPixelForPixel) {
  for (const auto [paper, shift] : kPapers) {
    const std::string stream = listingStream(70);
    write(stream, dir_ + "/cairo.pdf", PageFile::CairoPdf, paper);
    write(stream, dir_ + "/direct.pdf", PageFile::Pdf, paper);
    for (int page = 1; page <= 2; ++page) {
      const std::string range = " -f " + std::to_string(page) + " -l " + std::to_string(page);
      int width = 0, height = 0, otherWidth = 0, otherHeight = 0;
      const std::string before = pixels(
          commandOutput("pdftoppm -gray -r 300" + range + " " + dir_ + "/cairo.pdf"), width,
          height);
      const std::string after = pixels(
          commandOutput("pdftoppm -gray -r 300" + range + " " + dir_ + "/direct.pdf"),
          otherWidth, otherHeight);
      ASSERT_EQ(otherWidth, width);
      ASSERT_EQ(otherHeight, height);
      ASSERT_EQ(before.size(), after.size());
      EXPECT_LE(largestDifference(before, after, width, shift), kMaxPixelDifference)
          << "paper " << static_cast<int>(paper) << ", page " << page;
      // The page holds its text.
      EXPECT_GT(std::count_if(after.begin(), after.end(),
                              [](char pixel) { return static_cast<uint8_t>(pixel) < 128; }),
                10000)
          << "page " << page;
    }
  }
}

// Where a picture's dots meet cells that do not begin on pixel edges, either may shade an edge
// pixel: a pixel beside counts as in place.
TEST_F(PdfWriter, MarksMatchCairosPixelForPixel) {
  for (const auto [paper, glyphShift] : kPapers) {
    const int shift = std::max(glyphShift, 1);
    write(marksStream(), dir_ + "/cairo.pdf", PageFile::CairoPdf, paper);
    write(marksStream(), dir_ + "/direct.pdf", PageFile::Pdf, paper);
    int width = 0, height = 0, otherWidth = 0, otherHeight = 0;
    const std::string before =
        pixels(commandOutput("pdftoppm -gray -r 300 " + dir_ + "/cairo.pdf"), width, height);
    const std::string after = pixels(commandOutput("pdftoppm -gray -r 300 " + dir_ + "/direct.pdf"),
                                     otherWidth, otherHeight);
    ASSERT_EQ(otherWidth, width);
    ASSERT_EQ(before.size(), after.size());
    EXPECT_LE(largestDifference(before, after, width, shift), kMaxPixelDifference)
        << "paper " << static_cast<int>(paper);
  }
}

// On letter a picture's dot at 300 dpi is a pixel of the page at 300 dpi: the checkerboard reads
// back pixel for pixel, from the left edge of column 0 and 300 dots below the top margin.
TEST_F(PdfWriter, PictureDotsAreThePagesPixels) {
  const std::string pdf = dir_ + "/dots.pdf";
  write(checkerboardStream(), pdf, PageFile::Pdf, Paper::Letter);
  int width = 0, height = 0;
  const std::string image = pixels(commandOutput("pdftoppm -gray -r 300 " + pdf), width, height);
  const PageGeometry letter = geometryFor(Paper::Letter);
  const auto left = static_cast<int>(letter.leftEdge / 72 * 300);
  const auto top = static_cast<int>(letter.topMargin / 72 * 300) + 300;
  for (int row = 0; row < 40; ++row) {
    for (int column = 0; column < 16; ++column) {
      const auto pixel = static_cast<uint8_t>(
          image[static_cast<size_t>((top + row) * width + left + column)]);
      if ((row + column) % 2 == 0)
        EXPECT_LT(pixel, 64) << row << ", " << column;
      else
        EXPECT_GT(pixel, 192) << row << ", " << column;
    }
  }
}

// The text beside the pictures reads as the text view, the wide letters as letters (pdftotext's
// layout would give a wide blank two).
TEST_F(PdfWriter, TextBesideMarksReadsAsTheTextView) {
  const std::string pdf = dir_ + "/marks.pdf";
  write(marksStream(), pdf, PageFile::Pdf);
  EXPECT_EQ(textView(marksStream()), "ab under lined cd WIDE \u2260 ef\n\n\ngh   ij\n");
  EXPECT_EQ(commandOutput("pdftotext -enc UTF-8 -raw " + pdf + " -"),
            "ab under lined cd WIDE \u2260 ef\ngh ij\n\f");
}

TEST_F(PdfWriter, TextReadsAsTheTextView) {
  const std::string stream = listingStream(70) + "\fpage three\r\n   _x_\r\n\f";
  const std::string view = textView(stream);
  ASSERT_EQ(std::count(view.begin(), view.end(), '\f'), 2);
  const std::string pdf = dir_ + "/listing.pdf";
  write(stream, pdf, PageFile::Pdf);
  EXPECT_EQ(commandOutput("pdftotext -enc UTF-8 -fixed 7.2 " + pdf + " -"), asPdfToText(view));
}

// pdftotext's layout mode places a line by the glyphs of the lines before it: a glyph that ends
// short of the next cell, by however little, puts a blank of its own between them.
TEST_F(PdfWriter, LayoutKeepsIndentsBesideShortLines) {
  const std::string stream = " /V DEMO\r\n\xaf\r\n  \xae x\r\n\xaf\f";
  const std::string pdf = dir_ + "/layout.pdf";
  write(stream, pdf, PageFile::Pdf);
  EXPECT_EQ(commandOutput("pdftotext -enc UTF-8 -layout " + pdf + " -"), textView(stream) + "\f");
}

// Each overprinted cell reads as the one character it depicts, in either printing order.
TEST_F(PdfWriter, OverprintedCellsExtractAsTheirCharacter) {
  // Columns: the PC-8 bytes printed, the character they show.
  struct Row {
    std::string_view bytes;
    std::string_view shown;
  };
  constexpr Row kRows[] = {
      {"<\x08\xc4", "\u2190"},  // < and ─: ←
      {"\xc4\x08<", "\u2190"},
      {"/\x08=", "\u2260"},     // ≠
      {")\x08<", "\u2220"},     // ∠
      {",\x08\\", "\u03bb"},    // λ
      {"p\x08o", "\u03c1"},     // ρ
      {"x\x08x", "x"},          // bold: the letter once
  };
  static_assert(std::size(kRows) == 7);
  for (const Row& row : kRows) {
    const std::string pdf = dir_ + "/over.pdf";
    write("ab " + std::string(row.bytes) + " cd\f", pdf, PageFile::Pdf);
    EXPECT_EQ(commandOutput("pdftotext -enc UTF-8 -raw " + pdf + " -"),
              "ab " + std::string(row.shown) + " cd\n\f")
        << row.shown;
  }
}

// qpdf finds the file sound, and the document holds one font: the embedded subset, with the map
// back to its characters.
TEST_F(PdfWriter, IsSoundWithOneEmbeddedSubsetFont) {
  const std::string pdf = dir_ + "/sound.pdf";
  write(listingStream(200), pdf, PageFile::Pdf);
  EXPECT_NE(commandOutput("qpdf --check " + pdf).find("No syntax or stream encoding errors"),
            std::string::npos);
  const std::vector<std::string> fonts =
      support::splitLines(commandOutput("pdffonts " + pdf), "\n");
  ASSERT_EQ(fonts.size(), 3u);  // the heading, its rule and one font
  EXPECT_NE(fonts[2].find("+DejaVuSansMono"), std::string::npos) << fonts[2];
  EXPECT_NE(fonts[2].find("CID TrueType      Identity-H       yes yes yes"), std::string::npos)
      << fonts[2];
  const std::string info = commandOutput("pdfinfo " + pdf);
  EXPECT_NE(info.find("\nPages:           4\n"), std::string::npos) << info;
}

// A PDF handed out as a stream is the file's, a piece as each page ends and one for the tail; the
// Creator is the one asked for, parentheses and backslash and all.
TEST_F(PdfWriter, StreamIsTheFileAPieceAPage) {
  const std::string stream = listingStream(70);  // two pages
  const std::string file = dir_ + "/file.pdf";
  const std::string creator = "hp48 (filter) \\ test";
  const PageGeometry geometry = geometryFor(Paper::A4);
  std::vector<std::string> pieces;
  const PdfStream collect = [&pieces](std::span<const unsigned char> piece) {
    pieces.emplace_back(reinterpret_cast<const char*>(piece.data()), piece.size());
  };
  ::pages::PdfWriter toFile(geometry, {.path = file, .creator = creator});
  ::pages::PdfWriter toStream(geometry,
                              {.path = "the stream", .stream = collect, .creator = creator});
  layoutBytes({reinterpret_cast<const uint8_t*>(stream.data()), stream.size()}, geometry,
              [&](const Page& page) {
                toFile.page(page);
                toStream.page(page);
                EXPECT_EQ(pieces.size(), static_cast<size_t>(page.number));
              });
  toFile.finish();
  toStream.finish();
  ASSERT_EQ(pieces.size(), 3u);
  std::string whole;
  for (const std::string& piece : pieces) whole += piece;
  EXPECT_EQ(whole, support::readFile(file));
  const std::string info = "\n" + commandOutput("pdfinfo " + file);
  EXPECT_NE(info.find("\nCreator:         " + creator + "\n"), std::string::npos) << info;
}

}  // namespace
}  // namespace pages
