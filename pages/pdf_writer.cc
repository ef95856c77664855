// Writes laid-out pages as PDF text operators with one embedded font subset and its ToUnicode map.
#include "pages/pdf_writer.h"

#include <fontconfig/fontconfig.h>
#include <hb-ot.h>
#include <hb-subset.h>
#include <hb.h>
#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "os/fatal.h"
#include "os/files.h"
#include "pages/cell_reading.h"
#include "pages/marks_drawing.h"
#include "pages/output_files.h"
#include "pages/page_font.h"
#include "pages/text_view.h"

namespace pages {

struct PdfWriter::Document {
  Document() = default;
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;
  ~Document() {
    deflateEnd(&deflater);
    hb_font_destroy(font);
    hb_face_destroy(face);
    hb_blob_destroy(fontFile);
  }

  std::string path;          // the file, or the name of the stream in messages
  PageGeometry geometry;     // the sheet of every page
  int fd = -1;               // the open PDF file; -1 for a stream
  PdfStream stream;          // where a PDF stream goes
  std::string creator;       // the document's Creator
  std::string held;          // PDF bytes not yet handed out
  uint64_t written = 0;      // bytes handed out before `held`
  std::vector<uint64_t> offsets;   // where each object starts, by its number less one
  std::vector<int> pages;    // the page objects' numbers, in page order
  hb_blob_t* fontFile = nullptr;  // DejaVu Sans Mono, mapped
  hb_face_t* face = nullptr;      // its face, which the subset is made from
  hb_font_t* font = nullptr;      // its character map and metrics
  double fontWidth = 0;      // the font's horizontal size in points: its advance is the pitch
  Look look = Look::Calculator;    // what the cells are drawn as
  std::unique_ptr<GlyphInk> ink;   // the glyphs' ink, for the cells' fit in the calculator's look
  std::vector<char32_t> glyphText;  // by glyph: the character it was drawn for, 0 while unused
  std::vector<int32_t> glyphOf;     // by code point below U+2700: its glyph, -1 until looked up
  std::vector<CellFit> fitOf;       // likewise: its fit in a cell alone, scale 0 until worked out
  std::vector<int8_t> asPrinted;    // likewise: 1 where it is drawn as printed alone in a cell
                                    // (mayStandIn is false), 0 where not, -1 until looked up
  std::string content;       // the page being written, kept from page to page
  std::string packed;        // its deflated form, likewise
  z_stream deflater{};       // one for every stream, reset between them
};

namespace {

using PdfDocument = PdfWriter::Document;

// Every glyph's advance in thousandths of the text space, whose width is the font's horizontal
// size: the pitch and its reach, 0.602 em, as `pitchWidth` makes the size.
constexpr double kAdvance = 602;

// The streams' deflate level, by measurement (pclpreview, 300 pages): level 1 makes a listing's
// pages 6 % larger than the default level 6 in the same time, and a page of overprinted cells
// 31 % larger in two thirds of the time (0.09 s against 0.14 s for the whole run).
constexpr int kDeflateLevel = 1;

// A file is written in pieces of about this size; a stream gets a piece a page.
constexpr size_t kPdfWriteSize = 64 * 1024;

// The objects every document has, by number; the pages follow, each with its content.
enum Object : int {
  kCatalog = 1,
  kPageTree,
  kType0Font,
  kCidFont,
  kFontDescriptor,
  kFontFile,
  kToUnicode,
  kInfo,
  kFirstPage,
};

void append(std::string& out, uint64_t value) {
  char text[24];
  auto end = std::to_chars(text, text + sizeof text, value).ptr;
  out.append(text, end);
}

// A number to `decimals` places, without trailing zeros ("1.5", "-601.4", "0"): its digits worked
// out from a whole number of thousandths, many times faster than a floating-point format.
void append(std::string& out, double value, int decimals = 3) {
  constexpr int64_t kScales[] = {1, 10, 100, 1000, 10000, 100000};
  static_assert(std::size(kScales) == 6);
  const double scaled = value * static_cast<double>(kScales[decimals]);
  int64_t units = static_cast<int64_t>(scaled < 0 ? scaled - 0.5 : scaled + 0.5);
  const bool negative = units < 0;
  if (negative) units = -units;
  char text[32];
  char* end = text + sizeof text;
  char* at = end;
  // The fraction's digits from the last, trailing zeros left out, then the whole part's.
  bool fraction = false;
  for (int place = 0; place < decimals; ++place, units /= 10) {
    const int digit = static_cast<int>(units % 10);
    if (digit == 0 && !fraction) continue;
    fraction = true;
    *--at = static_cast<char>('0' + digit);
  }
  if (fraction) *--at = '.';
  do {
    *--at = static_cast<char>('0' + units % 10);
    units /= 10;
  } while (units > 0);
  if (negative) *--at = '-';
  out.append(at, end);
}

void appendHex4(std::string& out, unsigned value) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  char text[4] = {kDigits[(value >> 12) & 15], kDigits[(value >> 8) & 15],
                  kDigits[(value >> 4) & 15], kDigits[value & 15]};
  out.append(text, 4);
}

// The code point as UTF-16BE hex digits, as a PDF text string holds it.
void appendUtf16Hex(std::string& out, char32_t c) {
  if (c < 0x10000) {
    appendHex4(out, static_cast<unsigned>(c));
  } else {
    c -= 0x10000;
    appendHex4(out, 0xD800 + static_cast<unsigned>(c >> 10));
    appendHex4(out, 0xDC00 + static_cast<unsigned>(c & 0x3FF));
  }
}

// The code points of UTF-8 text that the text view made, hence well formed.
std::vector<char32_t> codePoints(std::string_view utf8) {
  std::vector<char32_t> out;
  for (size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (int k = 1; k < length && i + k < utf8.size(); ++k)
      c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    out.push_back(c);
    i += length;
  }
  return out;
}

void handOut(PdfDocument& pdf) {
  if (pdf.held.empty()) return;
  if (pdf.stream)
    pdf.stream({reinterpret_cast<const unsigned char*>(pdf.held.data()), pdf.held.size()});
  else
    os::writeAll(pdf.fd, pdf.held.data(), pdf.held.size(), os::IoKind::Write, pdf.path);
  pdf.written += pdf.held.size();
  pdf.held.clear();
}

void startObject(PdfDocument& pdf, int number) {
  if (pdf.offsets.size() < static_cast<size_t>(number)) pdf.offsets.resize(number);
  pdf.offsets[number - 1] = pdf.written + pdf.held.size();
  append(pdf.held, static_cast<uint64_t>(number));
  pdf.held += " 0 obj\n";
}

// A stream object of `data` deflated; `extra` goes into its dictionary.
void writeStream(PdfDocument& pdf, int number, std::string_view data, std::string_view extra) {
  z_stream& z = pdf.deflater;
  if (deflateReset(&z) != Z_OK) os::fatalError(1, "zlib cannot start a stream");
  pdf.packed.resize(deflateBound(&z, data.size()));
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(pdf.packed.data());
  z.avail_out = static_cast<uInt>(pdf.packed.size());
  if (deflate(&z, Z_FINISH) != Z_STREAM_END) os::fatalError(1, "zlib cannot pack a stream");
  pdf.packed.resize(z.total_out);
  startObject(pdf, number);
  pdf.held += "<</Length ";
  append(pdf.held, static_cast<uint64_t>(pdf.packed.size()));
  pdf.held += "/Filter/FlateDecode";
  pdf.held += extra;
  pdf.held += ">>stream\n";
  pdf.held += pdf.packed;
  pdf.held += "\nendstream\nendobj\n";
}

// The font's horizontal size for the column pitch, as the pages drawn with cairo have it: the
// advance of the digit 0 as a PDF records it (in whole thousandths of an em) reaching
// `kAdvanceReach` past the pitch.
double pitchWidth(hb_font_t* font, hb_face_t* face) {
  hb_codepoint_t zero = 0;
  hb_font_get_nominal_glyph(font, U'0', &zero);
  const double em = static_cast<double>(hb_font_get_glyph_h_advance(font, zero)) /
                    hb_face_get_upem(face);
  const double recorded = std::round(em * 1000) / 1000;
  return (kColumnPitch + kAdvanceReach) / std::min(em, recorded);
}

void openFont(PdfDocument& pdf) {
  // DejaVu Sans Mono: the file the build found, else the one fontconfig knows.
  pdf.fontFile = loadPageFont(PCLPREVIEW_FONT_FILE);
  pdf.face = hb_face_create(pdf.fontFile, 0);
  pdf.font = hb_font_create(pdf.face);
  if (hb_face_get_glyph_count(pdf.face) == 0)
    os::fatalError(1, std::string("the font ") + kFontFamily + " cannot be read");
  pdf.fontWidth = pitchWidth(pdf.font, pdf.face);
  pdf.glyphText.assign(hb_face_get_glyph_count(pdf.face), 0);
  pdf.glyphOf.assign(0x2700, -1);
  pdf.fitOf.assign(0x2700, {0, 0});
  pdf.asPrinted.assign(0x2700, -1);
  pdf.ink = std::make_unique<GlyphInk>(pdf.font);
}


// The font's glyph for `c`, or for its fallback where the font lacks it; 0 (its "missing" box)
// where it has neither. Every character drawn lies below U+2700: those are looked up once.
hb_codepoint_t glyphFor(PdfDocument& pdf, char32_t c) {
  if (c < pdf.glyphOf.size() && pdf.glyphOf[c] >= 0)
    return static_cast<hb_codepoint_t>(pdf.glyphOf[c]);
  hb_codepoint_t index = 0;
  if (!hb_font_get_nominal_glyph(pdf.font, c, &index) && fallbackOf(c) != 0)
    hb_font_get_nominal_glyph(pdf.font, fallbackOf(c), &index);
  if (c < pdf.glyphOf.size()) pdf.glyphOf[c] = static_cast<int32_t>(index);
  return index;
}

// The page's cells as PDF text operators, in a text space of one column's font width by one
// line: a line moves down with "0 -n Td", a run of cells is one array of glyphs, and a cell whose
// text is not its one glyph's (glyphs printed one over another, the DeskJet's stand-in of a
// character, one two cells wide) is its glyphs with a step back between them, marked with its text
// for extraction. Each glyph advances `kAdvanceReach` past its cell, as the PDF records it; the pen
// is brought back onto the cells at each gap and every few glyphs, as cairo does. A cell drawn
// smaller to stay in its line is drawn at a smaller font size, moved onto its place, and marked
// with its text too: a text extractor takes a glyph of another size for a word of its own.
class PageText {
 public:
  PageText(PdfDocument& pdf, std::string& out)
      : pdf_(pdf), out_(out), cell_(1000 * kColumnPitch / pdf.fontWidth) {}

  void line(const Page& page, int line) {
    pen_ = 0;
    for (int column = 0; column < page.columns; ++column) {
      const Cell& cell = cellAt(page, line, column);
      if (cell.count == 0) continue;
      // Most cells hold one glyph that is drawn as printed: that is known without a call.
      const DrawnCell drawn = cell.count == 1 && drawnAsPrinted(cell.glyphs[0])
                                  ? DrawnCell{cell.glyphs, 1, false, false}
                                  : drawnCell(page, line, column, pdf_.look);
      if (drawn.count == 0) continue;
      if (cell.style & kWideLeft) {
        wide(page, line, column, drawn);
        continue;
      }
      const CellFit fit = fitOf(drawn);
      if (!drawn.ownText && !drawn.withNext && fit.scale == 1) {
        glyph(drawn.glyphs[0], column, fit);
        continue;
      }
      marked(page, line, column, drawn, fit);
      if (drawn.withNext) ++column;
    }
    endArray();
  }

 private:
  enum class State : uint8_t { Outside, Array, Hex };

  // How far the pen may run ahead of the cells, in thousandths of the text space: four glyphs'
  // reach, 0.03 points.
  static constexpr double kDrift = 2.5;

  // A cell's glyphs in a span marked with its text, and those of the next cell where its text
  // takes them in. A text extractor places the span's text from its first glyph to its last, at
  // the size of its last: a cell drawn smaller is framed by blanks at the line's size, and a blank
  // stands in the next cell where that draws nothing.
  void marked(const Page& page, int line, int column, const DrawnCell& drawn, const CellFit& fit) {
    const bool framed = fit.scale != 1;
    // One glyph stands where it would unmarked; glyphs printed one over another stand exactly.
    moveTo(column, framed ? CellFit{1, 0} : fit, drawn.count > 1 ? 0 : kDrift);
    endArray();
    out_ += "/Span<</ActualText<FEFF";
    for (char32_t c : codePoints(cellText(page, line, column))) appendUtf16Hex(out_, c);
    out_ += ">>>BDC\n";
    if (framed) glyph(U' ', column, {1, 0});
    for (int i = 0; i < drawn.count; ++i) glyph(drawn.glyphs[i], column, fit);
    if (drawn.withNext) {
      const DrawnCell next = drawnCell(page, line, column + 1, pdf_.look);
      for (int i = 0; i < next.count; ++i) glyph(next.glyphs[i], column + 1, {1, 0});
      if (next.count == 0) glyph(U' ', column + 1, {1, 0});
    } else if (framed) {
      glyph(U' ', column, {1, 0});
    }
    endArray();
    out_ += "EMC\n";
  }

  bool drawnAsPrinted(char32_t c) {
    if (c >= pdf_.asPrinted.size()) return !mayStandIn(c);
    if (pdf_.asPrinted[c] < 0) pdf_.asPrinted[c] = mayStandIn(c) ? 0 : 1;
    return pdf_.asPrinted[c] == 1;
  }

  // The calculator's look draws a cell that reaches out of its line smaller; the DeskJet's not.
  CellFit fitOf(const DrawnCell& drawn) {
    if (pdf_.look == Look::DeskJet) return {1, 0};
    const char32_t first = drawn.glyphs[0];
    const bool alone = drawn.count == 1 && first < pdf_.fitOf.size();
    if (alone && pdf_.fitOf[first].scale != 0) return pdf_.fitOf[first];
    InkBox ink = pdf_.ink->of(glyphFor(pdf_, first), first);
    for (int i = 1; i < drawn.count; ++i)
      ink = unite(ink, pdf_.ink->of(glyphFor(pdf_, drawn.glyphs[i]), drawn.glyphs[i]));
    const CellFit fit = fitInCell(ink);
    if (alone) pdf_.fitOf[first] = fit;
    return fit;
  }

  void glyph(char32_t c, int column, const CellFit& fit) {
    const double raise = raiseOf(c);
    // In the text space's height.
    const double rise = raise == 0 ? 0 : fit.scale * raise / kFontSize;
    if (rise != rise_) {
      endArray();
      append(out_, rise);
      out_ += " Ts\n";
      rise_ = rise;
    }
    size(fit.scale);
    moveTo(column, fit, kDrift);
    const hb_codepoint_t index = glyphFor(pdf_, c);
    if (pdf_.glyphText[index] == 0) pdf_.glyphText[index] = c;
    if (state_ == State::Outside) out_ += '[';
    if (state_ != State::Hex) out_ += '<';
    appendHex4(out_, index);
    state_ = State::Hex;
    pen_ += kAdvance * size_;
  }

  // A cell printed twice as wide, over two: its glyphs at the line's size and twice the horizontal
  // scale, marked with its text; the glyph array's steps back between them scale with it.
  void wide(const Page& page, int line, int column, const DrawnCell& drawn) {
    size(1);
    moveTo(column, {1, 0}, 0);
    endArray();
    out_ += "/Span<</ActualText<FEFF";
    for (char32_t c : codePoints(cellText(page, line, column))) appendUtf16Hex(out_, c);
    out_ += ">>>BDC\n200 Tz\n";
    for (int i = 0; i < drawn.count; ++i) {
      const char32_t c = drawn.glyphs[i];
      const double rise = raiseOf(c) / kFontSize;
      if (rise != rise_) {
        endArray();
        append(out_, rise);
        out_ += " Ts\n";
        rise_ = rise;
      }
      const hb_codepoint_t index = glyphFor(pdf_, c);
      if (pdf_.glyphText[index] == 0) pdf_.glyphText[index] = c;
      out_ += state_ == State::Outside ? "[<" : " <";
      appendHex4(out_, index);
      out_ += '>';
      if (i + 1 < drawn.count) {
        out_ += ' ';
        append(out_, kAdvance);
      }
      state_ = State::Array;
    }
    endArray();
    out_ += "100 Tz\nEMC\n";
    pen_ = column * cell_ + 2 * kAdvance;
  }

  // The font size for the glyphs that follow, in the text space's units.
  void size(double scale) {
    if (scale == size_) return;
    endArray();
    out_ += "/F1 ";
    append(out_, scale, 5);
    out_ += " Tf\n";
    size_ = scale;
  }

  // Puts the pen on `column`'s cell, at the fit's offset, where it stands more than `slack` away
  // from it. A step in a glyph array is scaled by the font size.
  void moveTo(int column, const CellFit& fit, double slack) {
    const double shift = fit.offset == 0 ? 0 : 1000 * fit.offset / pdf_.fontWidth;
    const double target = column * cell_ + shift;
    const double off = pen_ - target;
    if (std::abs(off) <= slack) return;
    if (state_ == State::Hex) out_ += '>';
    if (state_ == State::Outside) out_ += '[';
    else if (state_ == State::Array) out_ += ' ';
    append(out_, off / size_);
    state_ = State::Array;
    pen_ = target;
  }

  void endArray() {
    if (state_ == State::Hex) out_ += '>';
    if (state_ != State::Outside) out_ += "]TJ\n";
    state_ = State::Outside;
  }

  PdfDocument& pdf_;
  std::string& out_;
  double cell_;                   // the column pitch in thousandths of the text space
  double pen_ = 0;                // where the pen stands on the line, likewise
  double rise_ = 0;               // the text rise in force
  double size_ = 1;               // the font size in force, in the text space's units
  State state_ = State::Outside;  // inside a glyph array, and inside its hex string
};

// A subset tag of six capitals made from the glyphs the subset holds, as PDF names a subset font.
std::string subsetTag(const std::vector<char32_t>& glyphText) {
  uint32_t hash = 2166136261u;
  for (size_t i = 0; i < glyphText.size(); ++i)
    if (glyphText[i] != 0) hash = (hash ^ static_cast<uint32_t>(i)) * 16777619u;
  std::string tag;
  for (int i = 0; i < 6; ++i, hash /= 26) tag += static_cast<char>('A' + hash % 26);
  return tag;
}

// The glyphs used, with the glyph numbers kept, so that the pages written already stay right.
std::string fontSubset(PdfDocument& pdf) {
  hb_subset_input_t* input = hb_subset_input_create_or_fail();
  if (!input) os::fatalError(1, "HarfBuzz cannot subset the font");
  hb_set_t* glyphs = hb_subset_input_glyph_set(input);
  hb_set_add(glyphs, 0);
  for (size_t i = 0; i < pdf.glyphText.size(); ++i)
    if (pdf.glyphText[i] != 0) hb_set_add(glyphs, static_cast<hb_codepoint_t>(i));
  hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_RETAIN_GIDS);
  // A PDF reader draws glyphs by number: the layout tables only make the file bigger.
  hb_set_t* dropped = hb_subset_input_set(input, HB_SUBSET_SETS_DROP_TABLE_TAG);
  for (hb_tag_t tag : {HB_TAG('G', 'S', 'U', 'B'), HB_TAG('G', 'P', 'O', 'S'),
                       HB_TAG('G', 'D', 'E', 'F'), HB_TAG('k', 'e', 'r', 'n')})
    hb_set_add(dropped, tag);
  hb_face_t* subset = hb_subset_or_fail(pdf.face, input);
  hb_subset_input_destroy(input);
  if (!subset) os::fatalError(1, "HarfBuzz cannot subset the font");
  hb_blob_t* blob = hb_face_reference_blob(subset);
  unsigned int length = 0;
  const char* data = hb_blob_get_data(blob, &length);
  std::string bytes(data, length);
  hb_blob_destroy(blob);
  hb_face_destroy(subset);
  return bytes;
}

// The glyphs' characters, for text extraction.
std::string toUnicode(const std::vector<char32_t>& glyphText) {
  std::string map =
      "/CIDInit/ProcSet findresource begin\n12 dict begin\nbegincmap\n"
      "/CIDSystemInfo<</Registry(Adobe)/Ordering(UCS)/Supplement 0>>def\n"
      "/CMapName/Adobe-Identity-UCS def\n/CMapType 2 def\n"
      "1 begincodespacerange\n<0000><FFFF>\nendcodespacerange\n";
  std::vector<size_t> used;
  for (size_t i = 0; i < glyphText.size(); ++i)
    if (glyphText[i] != 0) used.push_back(i);
  // A block holds at most 100 entries.
  for (size_t first = 0; first < used.size(); first += 100) {
    const size_t count = std::min<size_t>(100, used.size() - first);
    append(map, static_cast<uint64_t>(count));
    map += " beginbfchar\n";
    for (size_t k = first; k < first + count; ++k) {
      map += '<';
      appendHex4(map, static_cast<unsigned>(used[k]));
      map += "><";
      appendUtf16Hex(map, glyphText[used[k]]);
      map += ">\n";
    }
    map += "endbfchar\n";
  }
  map += "endcmap\nCMapName currentdict/CMap defineresource pop\nend\nend\n";
  return map;
}

int16_t readInt16(const char* data) {
  return static_cast<int16_t>((static_cast<uint8_t>(data[0]) << 8) | static_cast<uint8_t>(data[1]));
}

void writeFont(PdfDocument& pdf) {
  const std::string name = "/" + subsetTag(pdf.glyphText) + "+DejaVuSansMono";
  const double scale = 1000.0 / hb_face_get_upem(pdf.face);
  std::string& h = pdf.held;

  startObject(pdf, kType0Font);
  h += "<</Type/Font/Subtype/Type0/BaseFont" + name + "/Encoding/Identity-H/DescendantFonts[";
  append(h, static_cast<uint64_t>(kCidFont));
  h += " 0 R]/ToUnicode ";
  append(h, static_cast<uint64_t>(kToUnicode));
  h += " 0 R>>\nendobj\n";

  // Every glyph advances one cell.
  startObject(pdf, kCidFont);
  h += "<</Type/Font/Subtype/CIDFontType2/BaseFont" + name +
       "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>/FontDescriptor ";
  append(h, static_cast<uint64_t>(kFontDescriptor));
  // A default width in whole numbers alone, as poppler reads it: the glyphs' own range instead.
  h += " 0 R/CIDToGIDMap/Identity/W[0 ";
  append(h, static_cast<uint64_t>(pdf.glyphText.size() - 1));
  h += ' ';
  append(h, kAdvance);
  h += "]>>\nendobj\n";

  hb_font_extents_t extents{};
  hb_font_get_h_extents(pdf.font, &extents);
  hb_position_t capHeight = 0;
  hb_ot_metrics_get_position(pdf.font, HB_OT_METRICS_TAG_CAP_HEIGHT, &capHeight);
  int16_t box[4] = {};  // the head table's xMin, yMin, xMax, yMax
  hb_blob_t* head = hb_face_reference_table(pdf.face, HB_TAG('h', 'e', 'a', 'd'));
  unsigned int headLength = 0;
  const char* headData = hb_blob_get_data(head, &headLength);
  if (headLength >= 44)
    for (int i = 0; i < 4; ++i) box[i] = readInt16(headData + 36 + 2 * i);
  hb_blob_destroy(head);
  startObject(pdf, kFontDescriptor);
  // Flags: fixed pitch (1) and symbolic (4), as a font with glyphs beyond Latin text is.
  h += "<</Type/FontDescriptor/FontName" + name + "/Flags 5/FontBBox[";
  for (int i = 0; i < 4; ++i) {
    if (i > 0) h += ' ';
    append(h, std::round(box[i] * scale), 0);
  }
  h += "]/ItalicAngle 0/Ascent ";
  append(h, std::round(extents.ascender * scale), 0);
  h += "/Descent ";
  append(h, std::round(extents.descender * scale), 0);
  h += "/CapHeight ";
  append(h, std::round(capHeight * scale), 0);
  h += "/StemV 80/FontFile2 ";
  append(h, static_cast<uint64_t>(kFontFile));
  h += " 0 R>>\nendobj\n";

  const std::string subset = fontSubset(pdf);
  writeStream(pdf, kFontFile, subset, "/Length1 " + std::to_string(subset.size()));
  writeStream(pdf, kToUnicode, toUnicode(pdf.glyphText), "");
}

// A PDF literal string: parentheses and backslashes escaped.
std::string literal(std::string_view text) {
  std::string out = "(";
  for (char c : text) {
    if (c == '(' || c == ')' || c == '\\') out += '\\';
    out += c;
  }
  return out + ")";
}

}  // namespace

PdfWriter::PdfWriter(const PageGeometry& geometry, PdfOptions options)
    : document_(std::make_unique<Document>()) {
  Document& pdf = *document_;
  pdf.path = std::move(options.path);
  pdf.geometry = geometry;
  pdf.stream = std::move(options.stream);
  pdf.creator = std::move(options.creator);
  pdf.look = options.look;
  pdf.offsets.assign(kFirstPage - 1, 0);
  openFont(pdf);
  if (deflateInit(&pdf.deflater, kDeflateLevel) != Z_OK)
    os::fatalError(1, "zlib cannot start");
  // The binary comment tells transfer programs that the file is no text.
  pdf.held += "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  if (!pdf.stream) pdf.fd = createOutputFile(pdf.path);
}

PdfWriter::~PdfWriter() = default;

void PdfWriter::page(const Page& page) {
  Document& pdf = *document_;
  const PageGeometry& g = pdf.geometry;
  std::string& c = pdf.content;
  c = "BT\n/F1 1 Tf\n";
  append(c, pdf.fontWidth, 5);
  c += " 0 0 ";
  append(c, kFontSize);
  c += ' ';
  append(c, g.leftEdge);
  c += ' ';
  append(c, g.height - g.topMargin - kBaseline);
  c += " Tm\n";
  PageText text(pdf, c);
  int pen = 0;  // the line the pen stands on
  for (int line = 0; line < page.lines; ++line) {
    bool inked = false;
    for (int column = 0; column < page.columns && !inked; ++column)
      inked = cellAt(page, line, column).count > 0;
    if (!inked) continue;
    if (line > pen) {
      c += "0 -";
      append(c, static_cast<uint64_t>(line - pen));
      c += " Td\n";
      pen = line;
    }
    text.line(page, line);
  }
  c += "ET\n";
  appendPdfMarks(c, page, g);

  const int number = kFirstPage + 2 * static_cast<int>(pdf.pages.size());
  pdf.pages.push_back(number);
  startObject(pdf, number);
  std::string& h = pdf.held;
  h += "<</Type/Page/Parent ";
  append(h, static_cast<uint64_t>(kPageTree));
  h += " 0 R/MediaBox[0 0 ";
  append(h, g.width);
  h += ' ';
  append(h, g.height);
  h += "]/Resources<</Font<</F1 ";
  append(h, static_cast<uint64_t>(kType0Font));
  h += " 0 R>>>>/Contents ";
  append(h, static_cast<uint64_t>(number + 1));
  h += " 0 R>>\nendobj\n";
  writeStream(pdf, number + 1, c, "");
  if (pdf.stream || pdf.held.size() >= kPdfWriteSize) handOut(pdf);
}

void PdfWriter::finish() {
  Document& pdf = *document_;
  std::string& h = pdf.held;
  writeFont(pdf);

  startObject(pdf, kPageTree);
  h += "<</Type/Pages/Count ";
  append(h, static_cast<uint64_t>(pdf.pages.size()));
  h += "/Kids[";
  for (size_t i = 0; i < pdf.pages.size(); ++i) {
    if (i > 0) h += ' ';
    append(h, static_cast<uint64_t>(pdf.pages[i]));
    h += " 0 R";
  }
  h += "]>>\nendobj\n";
  startObject(pdf, kCatalog);
  h += "<</Type/Catalog/Pages ";
  append(h, static_cast<uint64_t>(kPageTree));
  h += " 0 R>>\nendobj\n";
  startObject(pdf, kInfo);
  h += "<</Creator" + literal(pdf.creator) + ">>\nendobj\n";

  const uint64_t xref = pdf.written + h.size();
  h += "xref\n0 ";
  append(h, static_cast<uint64_t>(pdf.offsets.size() + 1));
  h += "\n0000000000 65535 f \n";
  for (uint64_t offset : pdf.offsets) {
    char entry[24];
    std::snprintf(entry, sizeof entry, "%010llu 00000 n \n",
                  static_cast<unsigned long long>(offset));
    h += entry;
  }
  h += "trailer\n<</Size ";
  append(h, static_cast<uint64_t>(pdf.offsets.size() + 1));
  h += "/Root ";
  append(h, static_cast<uint64_t>(kCatalog));
  h += " 0 R/Info ";
  append(h, static_cast<uint64_t>(kInfo));
  h += " 0 R>>\nstartxref\n";
  append(h, xref);
  h += "\n%%EOF\n";
  handOut(pdf);
  if (pdf.fd >= 0) closeOutputFile(pdf.fd, pdf.path);
}

}  // namespace pages
