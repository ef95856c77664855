// The PDF writer's pages against cairo's, read back by poppler's and qpdf's tools.
#include "pages/pdf_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <regex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "os/text.h"
#include "pages/page_output.h"
#include "pages/preview.h"
#include "pages/text_view.h"
#include "tests/support/pdf_text.h"
#include "tests/support/printed_codes.h"
#include "tests/support/test_files.h"

namespace pages {
namespace {

using support::asPdfToText;
using support::commandOutput;

// A listing page as qaxprint prints it, many times over: PC-8's « » α →, a PC-850 ©, a
// Roman-8 glyph, underscores (drawn raised), an overprinted carriage-return glyph, stand-ins (∡
// drawn as ∠, ∫ and É drawn smaller, γ, √ and its bar), "/" over "=", a glyph printed twice over
// itself, tabs, and blank lines between runs. The root sign, whose text takes in its bar's cell,
// ends the line: pdftotext places the words after it by their cells, not by the text before them.
std::string listingStream(int lines) {
  const std::string line =
      " \xae PROG \xe0 2 * \x1a X \x1b(12U\xb8\x1b(10U IF DUP_THEN SWAP END <\x08\xc4\xd9 \xaf"
      " 12345 /\x08= )\x08< \xf5\x08\xf4\x90\xe2 x\x08x\tA\x1b(8U\xb0\x1b(10U "
      "\xfb\x1b(8U\xb0\x1b(10U\r\n";
  std::string stream;
  for (int i = 0; i < lines; ++i) stream += i % 7 == 3 ? std::string("\r\n") : line;
  return stream;
}

// Text with the marks beside it: an underlined run, letters at 5 characters an inch, overprinted
// ones among them, and raster pictures at 75 dpi: one from the left edge between lines of text,
// one at the cursor within a line.
std::string marksStream() {
  std::string stream =
      "ab \x1b&d0Dunder lined\x1b&d@ cd \x1b(s5HWIDE /\x08\xcd\x1b(s10H ef\r\n\x1b*r0A";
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
  // Writes `stream` as a PDF at `path` through the writer, or through cairo, in `look`.
  void write(std::string_view stream, const std::string& path, PageFile kind,
             Paper paper = Paper::A4, Look look = Look::Calculator) {
    std::unique_ptr<PageOutput> out = openPageFile(kind, path, geometryFor(paper), look);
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
  for (const Look look : {Look::Calculator, Look::DeskJet})
  for (const auto [paper, shift] : kPapers) {
    SCOPED_TRACE("look " + std::to_string(static_cast<int>(look)));
    const std::string stream = listingStream(70);
    write(stream, dir_ + "/cairo.pdf", PageFile::CairoPdf, paper, look);
    write(stream, dir_ + "/direct.pdf", PageFile::Pdf, paper, look);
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

// Each stand-in reads as the calculator's character it depicts, in either printing order and in
// either look; a glyph printed over itself once.
TEST_F(PdfWriter, StandInsExtractAsTheirCharacter) {
  // Columns: the bytes printed, the character they show.
  struct Row {
    std::string_view bytes;
    std::string_view shown;
  };
  constexpr Row kRows[] = {
      {"<\x08\xc4", "\u2190"},  // < and ─: ←
      {"\xc4\x08<", "\u2190"},
      {"/\x08\xcd", "\u2260"},  // / and ═: ≠
      {")\x08<", "\u2221"},      // ∡, drawn as ∠
      {",\x08\\", "\u03bb"},    // λ
      {"p\x08o", "\u03c1"},      // ρ
      {"\xe2", "\u03b3"},        // PC-8's Γ: γ
      {"\xf5\x08\xf4", "\u222b"},  // ⌡ and ⌠: ∫, drawn smaller
      {"x\x08x", "x"},           // bold: the letter once
  };
  static_assert(std::size(kRows) == 9);
  for (const Look look : {Look::Calculator, Look::DeskJet}) {
    for (const Row& row : kRows) {
      const std::string pdf = dir_ + "/over.pdf";
      write("ab " + std::string(row.bytes) + " cd\f", pdf, PageFile::Pdf, Paper::A4, look);
      EXPECT_EQ(commandOutput("pdftotext -enc UTF-8 -raw " + pdf + " -"),
                "ab " + std::string(row.shown) + " cd\n\f")
          << row.shown << " in look " << static_cast<int>(look);
    }
  }
}

// The glyphs a PDF of the writer's draws, line by line of its pages (lines counted on from page to
// page, `linesPerPage` each), read from its content streams as qpdf decodes them and mapped through
// the font's ToUnicode map, not through the marked spans' text; blanks, which draw nothing, are
// left out.
std::map<int, std::string> drawnGlyphs(const std::string& pdf, int linesPerPage) {
  const std::string qdf =
      commandOutput("qpdf --qdf --normalize-content=n --object-streams=disable " + pdf + " -");
  std::map<std::string, std::string> toUnicode;
  static const std::regex entry("<([0-9A-F]{4})><([0-9A-F]+)>\n");
  for (std::sregex_iterator at(qdf.begin(), qdf.end(), entry), end; at != end; ++at) {
    std::string text;
    const std::string utf16 = (*at)[2];
    for (size_t i = 0; i + 4 <= utf16.size(); i += 4)
      os::appendUtf8(text, static_cast<char32_t>(std::stoul(utf16.substr(i, 4), nullptr, 16)));
    toUnicode[(*at)[1]] = text;
  }
  std::map<int, std::string> lines;
  // Each page's text object: a move down some lines, or a string of glyphs that is no span's text.
  static const std::regex token("0 -([0-9]+) Td|(/ActualText)?<([0-9A-F]*)>");
  int page = 0;
  for (size_t at = qdf.find("\nBT\n"); at != std::string::npos;
       at = qdf.find("\nBT\n", at), ++page) {
    const size_t end = qdf.find("\nET\n", at);
    int line = 0;
    for (std::sregex_iterator t(qdf.begin() + static_cast<std::ptrdiff_t>(at),
                                qdf.begin() + static_cast<std::ptrdiff_t>(end), token), last;
         t != last; ++t) {
      const std::smatch& m = *t;
      if (m[1].matched) line += std::stoi(m[1]);
      if (!m[3].matched || m[2].matched) continue;
      const std::string hex = m[3];
      for (size_t i = 0; i + 4 <= hex.size(); i += 4) {
        const std::string text = toUnicode[hex.substr(i, 4)];
        if (text != " ") lines[page * linesPerPage + line] += text;
      }
    }
    at = end;
  }
  return lines;
}

// Each line of `drawn` is that of `expected`, no line missing and none more.
void expectSameLines(std::map<int, std::string> drawn, std::map<int, std::string> expected) {
  for (const auto& [line, text] : expected) EXPECT_EQ(drawn[line], text) << "line " << line;
  for (const auto& [line, text] : drawn) EXPECT_EQ(text, expected[line]) << "line " << line;
}

// qaxprint's bytes for every code that prints a character, one code a line.
std::string everyCode() {
  std::string stream;
  for (int code = 1; code <= 255; ++code)
    if (support::printsACharacter(static_cast<uint8_t>(code)))
      stream += support::printedCode(static_cast<uint8_t>(code)) + "\r\n";
  return stream;
}

// In the calculator's look each code's cell draws the calculator's character as its own glyph
// (x̄ as x and its combining macron, ∡ as the plain angle mapped back to ∡); the DeskJet's look
// draws the glyphs the layout put in each cell, its stand-ins.
TEST_F(PdfWriter, EveryCodeDrawsItsOwnGlyph) {
  const std::string stream = everyCode();
  const std::string pdf = dir_ + "/codes.pdf";
  write(stream, pdf, PageFile::Pdf);
  const int linesPerPage = geometryFor(Paper::A4).lines;
  const std::map<int, std::string> drawn = drawnGlyphs(pdf, linesPerPage);
  std::map<int, std::string> expected;
  std::map<int, int> lineOf;  // by code
  int line = 0;
  for (int code = 1; code <= 255; ++code) {
    if (!support::printsACharacter(static_cast<uint8_t>(code))) continue;
    const std::string shown = support::shownCharacter(static_cast<uint8_t>(code));
    if (shown != " ") expected[line] = shown;
    lineOf[code] = line++;
  }
  expectSameLines(drawn, expected);

  write(stream, pdf, PageFile::Pdf, Paper::A4, Look::DeskJet);
  std::map<int, std::string> printed;
  int pageLine = 0;
  layoutBytes({reinterpret_cast<const uint8_t*>(stream.data()), stream.size()},
              geometryFor(Paper::A4), [&](const Page& page) {
                for (int l = 0; l < page.lines; ++l, ++pageLine)
                  for (int column = 0; column < page.columns; ++column) {
                    const Cell& cell = cellAt(page, l, column);
                    for (int i = 0; i < cell.count; ++i)
                      os::appendUtf8(printed[pageLine], cell.glyphs[i]);
                  }
              });
  std::erase_if(printed, [](const auto& row) { return row.second.empty(); });
  expectSameLines(drawnGlyphs(pdf, linesPerPage), printed);
  EXPECT_EQ(printed[lineOf[145]], "Γ");          // γ
  EXPECT_EQ(printed[lineOf[132]], "⌡⌠");         // ∫
  EXPECT_EQ(printed[lineOf[131]], "√¯");         // √ and its bar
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
