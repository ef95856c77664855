// Writes the pages as one PDF of text operators: a page's cells as runs of glyphs of DejaVu Sans
// Mono, the font embedded once as a subset (made by HarfBuzz) with a ToUnicode map, each page's
// content deflated. The PDF goes to a file or, piece by piece, to a stream; each page goes out
// when it ends, and the document's shared objects after the last.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>

#include "os/fatal.h"
#include "pages/cell_reading.h"
#include "pages/page_layout.h"
#include "pages/page_output.h"

namespace pages {

// Where a PDF made as a stream goes, piece by piece.
using PdfStream = std::function<void(std::span<const unsigned char>)>;

// Where a PDF goes and what it says of itself.
struct PdfOptions {
  std::string path;    // the file to create; with `stream`, the stream's name in messages
  PdfStream stream{};  // where the PDF goes, a piece a page, instead of a file; empty for the file
  std::string creator = os::programName();  // the document's Creator
  Look look = Look::Calculator;              // what the cells are drawn as
};

class PdfWriter final : public PageOutput {
 public:
  // Finds the font and creates the file (or starts the stream); ends the program on failure.
  PdfWriter(const PageGeometry& geometry, PdfOptions options);
  ~PdfWriter() override;
  PdfWriter(const PdfWriter&) = delete;
  PdfWriter& operator=(const PdfWriter&) = delete;

  void page(const Page& page) override;
  // Writes the font, the page tree and the cross-reference table, and closes the file.
  void finish() override;

  // The PDF being written, with its font and its deflater: pdf_writer.cc's own.
  struct Document;

 private:
  std::unique_ptr<Document> document_;  // never null
};

}  // namespace pages
