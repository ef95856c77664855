// Writes the pages as one PDF of text operators: a page's cells as runs of glyphs of DejaVu Sans
// Mono, the font embedded once as a subset (made by HarfBuzz) with a ToUnicode map, each page's
// content deflated. The PDF goes to a file or, piece by piece, to a stream; each page goes out
// when it ends, and the document's shared objects after the last.
#pragma once

#include <hb.h>
#include <zlib.h>

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "pages/page_font.h"
#include "pages/page_layout.h"

namespace pages {

// Where a PDF made as a stream goes, piece by piece.
using PdfStream = std::function<void(std::span<const unsigned char>)>;

struct PdfDocument {
  std::string path;          // the file, or the name of the stream in messages
  PageGeometry geometry;
  int fd;                    // the open PDF file; -1 for a stream
  PdfStream stream;          // where a PDF stream goes
  std::string creator;       // the document's Creator: the program's name
  std::string held;          // PDF bytes not yet handed out
  uint64_t written;          // bytes handed out before `held`
  std::vector<uint64_t> offsets;   // where each object starts, by its number less one
  std::vector<int> pages;    // the page objects' numbers, in page order
  hb_blob_t* fontFile;       // DejaVu Sans Mono, mapped
  hb_face_t* face;
  hb_font_t* font;           // its character map and metrics
  double fontWidth;          // the font's horizontal size in points: its advance is the pitch
  std::vector<char32_t> glyphText;  // by glyph: the character it was drawn for, 0 while unused
  std::vector<int32_t> glyphOf;     // by code point below U+2700: its glyph, -1 until looked up
  std::string content;       // the page being written, kept from page to page
  std::string packed;        // its deflated form, likewise
  z_stream deflater;         // one for every stream, reset between them
};

// Creates the PDF file and finds the font; ends the program on failure.
void openPdfFile(PdfDocument& pdf, const std::string& path, const PageGeometry& geometry);

// A PDF handed to `stream` as it is made instead of a file (`name` names it in messages).
void openPdfStream(PdfDocument& pdf, const std::string& name, const PageGeometry& geometry,
                   PdfStream stream);

void writePdfPage(PdfDocument& pdf, const Page& page);

// Writes the font, the page tree and the cross-reference table, and closes the file.
void closePdf(PdfDocument& pdf);

}  // namespace pages
