// Tests of the pages cairo draws: where the glyphs land and that none reaches the next line.
#include "pages/cairo_render.h"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pages/page_font.h"
#include "pages/page_output.h"
#include "pages/png_pages.h"
#include "pages/preview.h"
#include "pages/symbol_sets.h"
#include "pages/text_view.h"
#include "listing/calculator_characters.h"
#include "tests/support/png_reader.h"
#include "tests/support/pdf_text.h"
#include "tests/support/printed_codes.h"
#include "tests/support/test_files.h"

namespace pages {
namespace {

class CairoRender : public testing::Test {
 protected:
  // Renders `stream` on A4 into `path` (".pdf" or ".png") in `look`.
  void render(std::string_view stream, const std::string& path, Look look = Look::Calculator) {
    std::unique_ptr<PageOutput> out =
        openPageFile(path.ends_with(".pdf") ? PageFile::Pdf : PageFile::Png, path,
                     geometryFor(Paper::A4), look);
    layoutBytes({reinterpret_cast<const uint8_t*>(stream.data()), stream.size()},
                geometryFor(Paper::A4), [&out](const Page& page) { out->page(page); });
    out->finish();
  }

  support::TempDir tempDir_{"cairo_render_test"};
  std::string dir_ = tempDir_.path();
};

using support::asPdfToText;
using support::commandOutput;

TEST_F(CairoRender, PdfTextReadsAsTheTextView) {
  const std::string stream =
      " \xae \xe0 2 * \xaf\r\n\r\n    IF x \x1b(12U\xb8\x1b(10U THEN\r\n\tA\tB\r\n"
      "<\x08\xc4\xd9 \x1b(8U\xb0\x08x\x1b(10U \xf5\x08\xf4 )\x08< \x1a\x10\x18\x19\x15\x14\f"
      "\fpage three\r" + std::string(64, '\n') + "page four\f";
  std::string view = textView({reinterpret_cast<const uint8_t*>(stream.data()), stream.size()},
                              Paper::A4);
  ASSERT_EQ(std::count(view.begin(), view.end(), '\f'), 3);
  std::string pdf = dir_ + "/listing.pdf";
  render(stream, pdf);
  EXPECT_EQ(commandOutput("pdftotext -enc UTF-8 -fixed 7.2 " + pdf + " -"), asPdfToText(view));
}

// pdftotext's layout mode places a line by the glyphs of the lines before it: a glyph that ends
// short of the next cell, by however little, puts a blank of its own between them.
TEST_F(CairoRender, PdfLayoutKeepsIndentsBesideShortLines) {
  const std::string stream = " /V DEMO\r\n\xaf\r\n  \xae x\r\n\xaf\f";
  std::string view = textView({reinterpret_cast<const uint8_t*>(stream.data()), stream.size()},
                              Paper::A4);
  std::string pdf = dir_ + "/layout.pdf";
  render(stream, pdf);
  EXPECT_EQ(commandOutput("pdftotext -enc UTF-8 -layout " + pdf + " -"), view + "\f");
}

// Dark pixels in the cell at `line`, `column` of a 150 dpi A4 page image.
int inkInCell(const std::string& png, int line, int column) {
  cairo_surface_t* image = cairo_image_surface_create_from_png(png.c_str());
  EXPECT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS) << png;
  PageGeometry g = geometryFor(Paper::A4);
  double scale = kPngDotsPerInch / 72;
  int x0 = static_cast<int>(std::lround((g.leftEdge + column * kColumnPitch) * scale));
  int y0 = static_cast<int>(std::lround((g.topMargin + line * kLinePitch) * scale));
  int width = static_cast<int>(kColumnPitch * scale);
  int height = static_cast<int>(kLinePitch * scale);
  const unsigned char* data = cairo_image_surface_get_data(image);
  int stride = cairo_image_surface_get_stride(image);
  int ink = 0;
  for (int y = y0; y < y0 + height; ++y)
    for (int x = x0; x < x0 + width; ++x) {
      uint32_t pixel = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
      if ((pixel & 0xFF) < 128) ++ink;  // the blue channel: dark on white
    }
  cairo_surface_destroy(image);
  return ink;
}

// The DeskJet's look draws an overprinted cell as printed.
TEST_F(CairoRender, PngHasInkWhereTheOverstruckCellStands) {
  // Line 2, column 5: "<" alone, ─ alone, and "<" overprinted with ─.
  render("\r\n\r\n     <", dir_ + "/less.png", Look::DeskJet);
  render("\r\n\r\n     \xc4", dir_ + "/bar.png", Look::DeskJet);
  render("\r\n\r\n     <\x08\xc4", dir_ + "/both.png", Look::DeskJet);
  int less = inkInCell(dir_ + "/less-1.png", 2, 5);
  int bar = inkInCell(dir_ + "/bar-1.png", 2, 5);
  int both = inkInCell(dir_ + "/both-1.png", 2, 5);
  EXPECT_GT(less, 0);
  EXPECT_GT(bar, 0);
  EXPECT_GT(both, less);
  EXPECT_GT(both, bar);
  // The backspace put ─ into the same cell, not the next one.
  EXPECT_EQ(inkInCell(dir_ + "/both-1.png", 2, 6), 0);
  EXPECT_EQ(inkInCell(dir_ + "/both-1.png", 2, 4), 0);
}

// A wide glyph inks both its cells; an underline inks every underlined cell, blanks included, and
// no other.
TEST_F(CairoRender, PngInksWideAndUnderlinedCells) {
  render("W\r\n\x1b(s5HW\x1b(s10H\r\n\x1b&d0D   \x1b&d@ ", dir_ + "/marks.png");
  const std::string png = dir_ + "/marks-1.png";
  EXPECT_GT(inkInCell(png, 0, 0), 0);
  EXPECT_EQ(inkInCell(png, 0, 1), 0);
  EXPECT_GT(inkInCell(png, 1, 0), 0);
  EXPECT_GT(inkInCell(png, 1, 1), 0);
  EXPECT_GT(inkInCell(png, 1, 0) + inkInCell(png, 1, 1), 3 * inkInCell(png, 0, 0) / 2);
  for (int column = 0; column < 3; ++column) EXPECT_GT(inkInCell(png, 2, column), 0) << column;
  EXPECT_EQ(inkInCell(png, 2, 3), 0);
}

// A picture at 75 dpi, a checkerboard of dots, reads back dot for dot at their centres: each dot
// is two pixels of the page at 150 dpi, sharp.
TEST_F(CairoRender, PngPictureHasEachDotInPlace) {
  constexpr int kRows = 16, kColumns = 16;
  std::string stream = "\r\n\r\nab\x1b*r1A";
  for (int row = 0; row < kRows; ++row)
    stream += row % 2 ? "\x1b*b2W\x55\x55" : "\x1b*b2W\xaa\xaa";
  stream += "\x1b*rB\f";
  render(stream, dir_ + "/dots.png");
  const support::PngFile png = support::readPng(dir_ + "/dots-1.png");
  ASSERT_EQ(png.error, "");
  const PageGeometry g = geometryFor(Paper::A4);
  const double left = g.leftEdge + 2 * kColumnPitch;
  const double top = g.topMargin + 2 * kLinePitch + 0.75 * kLinePitch;
  const double dot = 72.0 / 75, scale = kPngDotsPerInch / 72;
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      const bool ink = (row + column) % 2 == 0;
      const auto x = static_cast<int>((left + (column + 0.5) * dot) * scale);
      const auto y = static_cast<int>((top + (row + 0.5) * dot) * scale);
      if (ink)
        EXPECT_LT(png.at(x, y), 64) << row << ", " << column;
      else
        EXPECT_GT(png.at(x, y), 192) << row << ", " << column;
    }
  }
}

// Fontconfig's own account of the font: it has a glyph for every character the three sets print
// and for every character of the calculator's but those with a fallback, so that no page shows
// the font's box for a missing one.
TEST(CairoFont, CoversEveryGlyphDrawn) {
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("DejaVu Sans Mono"));
  ASSERT_NE(pattern, nullptr);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  ASSERT_NE(match, nullptr);
  FcCharSet* charset = nullptr;
  ASSERT_EQ(FcPatternGetCharSet(match, FC_CHARSET, 0, &charset), FcResultMatch);
  for (SymbolSet set : {SymbolSet::Pc8, SymbolSet::Pc850, SymbolSet::Roman8})
    for (int byte = 0; byte < 256; ++byte) {
      char32_t glyph = glyphOf(set, static_cast<uint8_t>(byte));
      if (glyph == 0) continue;
      EXPECT_TRUE(FcCharSetHasChar(charset, glyph))
          << "set " << static_cast<int>(set) << ", byte " << byte << ": U+" << std::hex
          << static_cast<uint32_t>(glyph);
    }
  // The calculator's characters that the calculator's look draws, but those drawn as a fallback
  // the font has.
  for (int code = 1; code <= 255; ++code) {
    const listing::CalculatorCharacter& c =
        listing::calculatorCharacter(static_cast<uint8_t>(code));
    if (!support::printsACharacter(static_cast<uint8_t>(code))) continue;
    for (char32_t drawn : {c.character, c.mark}) {
      if (drawn == 0) continue;
      const bool has = FcCharSetHasChar(charset, drawn);
      EXPECT_TRUE(has || (fallbackOf(drawn) != 0 && FcCharSetHasChar(charset, fallbackOf(drawn))))
          << "code " << code << ": U+" << std::hex << static_cast<uint32_t>(drawn);
      // A fallback is kept only while the font lacks its character.
      EXPECT_TRUE(!has || fallbackOf(drawn) == 0) << "code " << code;
    }
  }
  FcPatternDestroy(match);
}

// Read by libpng, a page is an 8-bit grey image of the whole A4 sheet at 150 dpi: black ink in the
// one cell that holds a letter, white paper everywhere else.
TEST_F(CairoRender, PngPageIsGreyInkOnWhitePaper) {
  render("\r\n\r\n     X", dir_ + "/x.png");
  support::PngFile png = support::readPng(dir_ + "/x-1.png");
  ASSERT_EQ(png.error, "");
  EXPECT_EQ(png.colourType, 0);  // grey
  EXPECT_EQ(png.bitDepth, 8);
  PageGeometry g = geometryFor(Paper::A4);
  double scale = kPngDotsPerInch / 72;
  ASSERT_EQ(png.width, static_cast<int>(std::ceil(g.width * scale)));
  ASSERT_EQ(png.height, static_cast<int>(std::ceil(g.height * scale)));
  int x0 = static_cast<int>(std::lround((g.leftEdge + 5 * kColumnPitch) * scale));
  int y0 = static_cast<int>(std::lround((g.topMargin + 2 * kLinePitch) * scale));
  int x1 = x0 + static_cast<int>(kColumnPitch * scale);
  int y1 = y0 + static_cast<int>(kLinePitch * scale);
  int darkest = 255;
  int inkOutside = 0;
  for (int y = 0; y < png.height; ++y)
    for (int x = 0; x < png.width; ++x) {
      bool inCell = x >= x0 && x < x1 && y >= y0 && y < y1;
      if (inCell) darkest = std::min(darkest, static_cast<int>(png.at(x, y)));
      if (!inCell && png.at(x, y) != 255) ++inkOutside;
    }
  EXPECT_LT(darkest, 32);
  EXPECT_EQ(inkOutside, 0);
}

// The dot rows of a 150 dpi PNG page, from `top` to `bottom` (excluded), that hold ink between
// columns `first` and `last` (included) of the page.
std::vector<int> inkRows(const support::PngFile& png, int top, int bottom, int first,
                         int last) {
  const PageGeometry g = geometryFor(Paper::A4);
  const double scale = kPngDotsPerInch / 72;
  const int x0 = static_cast<int>(std::lround((g.leftEdge + first * kColumnPitch) * scale));
  const int x1 = static_cast<int>(std::lround((g.leftEdge + (last + 1) * kColumnPitch) * scale));
  std::vector<int> rows;
  for (int y = std::max(top, 0); y < std::min(bottom, png.height); ++y)
    for (int x = x0; x < x1; ++x)
      if (png.at(x, y) < 128) {
        rows.push_back(y);
        break;
      }
  return rows;
}

// The dot row at which line `line` of a 150 dpi page begins.
int lineTop(int line) {
  return static_cast<int>(
      std::lround((geometryFor(Paper::A4).topMargin + line * kLinePitch) * kPngDotsPerInch / 72));
}

// An underscore above a capital must not read as the capital's overline: at least 2 points of
// white paper (4 dots at 150 dpi) between them, as the DeskJet's Courier leaves about 3.
TEST_F(CairoRender, UnderscoreLeavesWhiteAboveTheCapitalsBelow) {
  render("\r\n\r\n{\"F_2n\" _____\r\n{\"E_21\" EFHTZ\f", dir_ + "/under.png");
  support::PngFile png = support::readPng(dir_ + "/under-1.png");
  ASSERT_EQ(png.error, "");
  // Columns: the underscore's column on line 2, the column of the capital below it on line 3.
  const std::pair<int, int> pairs[] = {{3, 2}, {8, 8}, {9, 9}, {10, 10}, {11, 11}, {12, 12}};
  for (const auto& [above, below] : pairs) {
    SCOPED_TRACE(std::to_string(above) + " over " + std::to_string(below));
    const std::vector<int> underscore = inkRows(png, lineTop(2), lineTop(3), above, above);
    const std::vector<int> capital = inkRows(png, lineTop(3), lineTop(4), below, below);
    ASSERT_FALSE(underscore.empty());
    ASSERT_FALSE(capital.empty());
    const int white = capital.front() - underscore.back() - 1;
    EXPECT_GE(white, 4) << "underscore down to dot row " << underscore.back()
                        << ", capital from " << capital.front();
  }
}

// No glyph of the three sets reaches down into the next line: the glyphs are drawn on line 2, and
// line 3 stays white.
TEST_F(CairoRender, NoGlyphReachesIntoTheNextLine) {
  const std::pair<std::string_view, SymbolSet> sets[] = {
      {"\x1b(10U", SymbolSet::Pc8},
      {"\x1b(12U", SymbolSet::Pc850},
      {"\x1b(8U", SymbolSet::Roman8},
  };
  std::string stream;
  for (const auto& [selection, set] : sets)
    for (int first = 0; first < 256; first += 64) {
      stream += std::string(selection) + "\r\n\r\n";
      for (int byte = first; byte < first + 64; ++byte)
        if (std::string_view("\b\t\n\f\r\x1b").find(static_cast<char>(byte)) ==
                std::string_view::npos &&
            glyphOf(set, static_cast<uint8_t>(byte)) != 0)
          stream += static_cast<char>(byte);
      stream += "\f";
    }
  render(stream, dir_ + "/glyphs.png");
  for (int page = 1; page <= 12; ++page) {
    SCOPED_TRACE("page " + std::to_string(page));
    support::PngFile png =
        support::readPng(dir_ + "/glyphs-" + std::to_string(page) + ".png");
    ASSERT_EQ(png.error, "");
    EXPECT_EQ(inkRows(png, lineTop(3), lineTop(4), 0, 79), std::vector<int>{});
    EXPECT_FALSE(inkRows(png, lineTop(2), lineTop(3), 0, 79).empty());
  }
}

// In the calculator's look every code's cell keeps its ink inside its line and its column: each
// code that prints a character is drawn alone at the start of every other line, and no dot of
// 150 dpi that lies wholly outside its cell (1/6 inch by 1/10 inch) is darker than half ink.
TEST_F(CairoRender, EveryCodeInksOnlyItsCell) {
  std::string stream;
  std::vector<int> codes;  // in the order they are drawn, on lines 0, 2, 4 ... on from page to page
  for (int code = 1; code <= 255; ++code) {
    if (!support::printsACharacter(static_cast<uint8_t>(code))) continue;
    stream += support::printedCode(static_cast<uint8_t>(code)) + "\r\n\r\n";
    codes.push_back(code);
  }
  render(stream, dir_ + "/codes.png");
  const PageGeometry g = geometryFor(Paper::A4);
  const double scale = kPngDotsPerInch / 72;
  const double left = g.leftEdge * scale;  // column 0, in dots
  const double right = (g.leftEdge + kColumnPitch) * scale;
  const int pages = (2 * static_cast<int>(codes.size()) + g.lines - 1) / g.lines;
  for (int page = 0; page < pages; ++page) {
    const support::PngFile png =
        support::readPng(dir_ + "/codes-" + std::to_string(page + 1) + ".png");
    ASSERT_EQ(png.error, "");
    // The code drawn on a line of the page, 0 for none.
    const auto codeOn = [&](int line) {
      const size_t drawn = static_cast<size_t>(page * g.lines + line);
      return line < 0 || line >= g.lines || drawn % 2 != 0 || drawn / 2 >= codes.size()
                 ? 0
                 : codes[drawn / 2];
    };
    std::vector<int> inkOn(static_cast<size_t>(g.lines), 0);
    for (int y = 0; y < png.height; ++y) {
      // The lines the dot row reaches into, from its top edge to its bottom one.
      const int top = static_cast<int>(std::floor((y / scale - g.topMargin) / kLinePitch));
      const int bottom =
          static_cast<int>(std::ceil(((y + 1) / scale - g.topMargin) / kLinePitch)) - 1;
      for (int x = 0; x < png.width; ++x) {
        if (png.at(x, y) >= 128) continue;
        bool inCell = false;
        for (int line = top; line <= bottom; ++line)
          if (codeOn(line) != 0 && x + 1 > left && x < right) {
            inCell = true;
            ++inkOn[static_cast<size_t>(line)];
          }
        EXPECT_TRUE(inCell) << "page " << page + 1 << ": ink at dot " << x << ", " << y
                            << " beside the codes " << codeOn(top - 1) << " " << codeOn(top)
                            << " " << codeOn(top + 1) << ", grey " << int{png.at(x, y)};
        if (!inCell) return;
      }
    }
    for (int line = 0; line < g.lines; ++line) {
      const int code = codeOn(line);
      if (code != 0 && support::shownCharacter(static_cast<uint8_t>(code)) != " ") {
        EXPECT_GT(inkOn[static_cast<size_t>(line)], 0) << "code " << code;
      }
    }
  }
}

TEST_F(CairoRender, PngPagesAreNumberedFiles) {
  render("one\ftwo\fthree", dir_ + "/out.png");
  for (const char* name : {"out-1.png", "out-2.png", "out-3.png"})
    EXPECT_TRUE(std::filesystem::exists(dir_ + "/" + name)) << name;
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/out-4.png"));
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/out.png"));
  EXPECT_GT(inkInCell(dir_ + "/out-3.png", 0, 6), 0);  // FF keeps the column: "three" at 6
}

}  // namespace
}  // namespace pages
