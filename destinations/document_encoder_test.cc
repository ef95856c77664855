// The IPP documents as the encoders make them, on a channel in memory, read back by poppler and by
// libcups's raster reader.
#include "destinations/document_encoder.h"

#include <cups/raster.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/test_files.h"

namespace {

using pages::Paper;
using support::commandOutput;

// What the printer would be sent: each piece, and the flushes between them.
class MemoryChannel : public destinations::DocumentChannel {
 public:
  void writePiece(const void* data, size_t length, os::CodeLocation) override {
    pieces.emplace_back(static_cast<const char*>(data), length);
  }
  void flush(os::CodeLocation) override { ++flushes; }
  [[noreturn]] void fail(const std::string& what, os::CodeLocation) override {
    throw std::runtime_error(what);
  }
  std::string document() const {
    std::string all;
    for (const std::string& piece : pieces) all += piece;
    return all;
  }

  std::vector<std::string> pieces;  // every piece, whole, in order
  int flushes = 0;                  // how often it was passed on
};

// Two pages of text: HELLO on the first, WORLD on the second.
const std::vector<std::string> kTwoPages = {"HELLO", "\r\n", "\f", "WORLD", "\r\n"};

void encode(destinations::DocumentEncoder& encoder, const std::vector<std::string>& writes) {
  encoder.start();
  for (const std::string& w : writes) encoder.feedPcl(w, os::codeLocation());
  encoder.end();
}

TEST(DocumentEncoder, PclIsTheStreamItselfOneWriteAPiece) {
  MemoryChannel channel;
  auto encoder = destinations::makePclEncoder({}, channel);
  EXPECT_STREQ(encoder->documentFormat(), "application/vnd.hp-PCL");
  const std::vector<std::string> writes = {"\x1b(10U", "A", "\r\n", std::string(1, '\0'), "\f"};
  encode(*encoder, writes);
  EXPECT_EQ(channel.pieces, writes);
  EXPECT_EQ(channel.flushes, 0);  // the connection's own buffer decides
}

TEST(DocumentEncoder, PdfHasEachPageAndPassesItOnAsItEnds) {
  MemoryChannel channel;
  auto encoder = destinations::makePdfEncoder({"LISTING", Paper::A4, 300, "sgray_8"}, channel);
  EXPECT_STREQ(encoder->documentFormat(), "application/pdf");
  encode(*encoder, kTwoPages);
  EXPECT_EQ(channel.flushes, 2);
  support::TempDir dir("document_encoder_test");
  std::string pdf = (dir.path() / "job.pdf").string();
  support::writeFile(pdf, channel.document());
  EXPECT_NE(commandOutput("pdfinfo " + pdf).find("Pages:           2\n"), std::string::npos);
  EXPECT_NE(commandOutput("pdftotext -f 1 -l 1 " + pdf + " -").find("HELLO"), std::string::npos);
  EXPECT_NE(commandOutput("pdftotext -f 2 -l 2 " + pdf + " -").find("WORLD"), std::string::npos);
}

// The raster document read back a page at a time by libcups.
struct RasterPage {
  cups_page_header2_t header;
  long darkDots = 0;       // dots darker than half grey
  bool greyOnly = true;    // every RGB dot has three equal channels
};

struct Reader {
  const std::string& bytes;
  size_t at = 0;
};

ssize_t readPiece(void* ctx, unsigned char* data, size_t length) {
  auto* reader = static_cast<Reader*>(ctx);
  size_t n = std::min(length, reader->bytes.size() - reader->at);
  std::copy_n(reader->bytes.data() + reader->at, n, data);
  reader->at += n;
  return static_cast<ssize_t>(n);
}

std::vector<RasterPage> readRaster(const std::string& bytes) {
  Reader reader{bytes};
  cups_raster_t* raster = cupsRasterOpenIO(readPiece, &reader, CUPS_RASTER_READ);
  std::vector<RasterPage> pages;
  RasterPage page;
  while (cupsRasterReadHeader2(raster, &page.header)) {
    std::vector<unsigned char> line(page.header.cupsBytesPerLine);
    unsigned channels = page.header.cupsBitsPerPixel / 8;
    page.darkDots = 0;
    page.greyOnly = true;
    for (unsigned y = 0; y < page.header.cupsHeight; ++y) {
      EXPECT_EQ(cupsRasterReadPixels(raster, line.data(), page.header.cupsBytesPerLine),
                page.header.cupsBytesPerLine);
      for (unsigned x = 0; x < page.header.cupsWidth; ++x) {
        const unsigned char* dot = &line[x * channels];
        if (dot[0] < 128) ++page.darkDots;
        if (channels == 3 && (dot[1] != dot[0] || dot[2] != dot[0])) page.greyOnly = false;
      }
    }
    pages.push_back(page);
  }
  cupsRasterClose(raster);
  return pages;
}

TEST(DocumentEncoder, RasterPagesOnThePrintersPaperResolutionAndColours) {
  // Columns: paper, dots per inch, raster type, page width and height in dots (the sheet at the
  // resolution, cut to whole dots as PWG does), bits per dot.
  struct Row {
    Paper paper;
    int dotsPerInch;
    const char* type;
    unsigned width, height, bitsPerDot;
  };
  const Row rows[] = {
      {Paper::A4, 300, "sgray_8", 2480, 3507, 8},
      {Paper::Letter, 150, "srgb_8", 1275, 1650, 24},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.type);
    MemoryChannel channel;
    auto encoder =
        destinations::makeRasterEncoder({"LISTING", row.paper, row.dotsPerInch, row.type}, channel);
    EXPECT_STREQ(encoder->documentFormat(), "image/pwg-raster");
    encode(*encoder, kTwoPages);
    EXPECT_EQ(channel.flushes, 2);
    std::vector<RasterPage> pages = readRaster(channel.document());
    ASSERT_EQ(pages.size(), 2u);
    for (const RasterPage& page : pages) {
      EXPECT_EQ(page.header.cupsWidth, row.width);
      EXPECT_EQ(page.header.cupsHeight, row.height);
      EXPECT_EQ(page.header.cupsBitsPerPixel, row.bitsPerDot);
      EXPECT_EQ(page.header.HWResolution[0], static_cast<unsigned>(row.dotsPerInch));
      EXPECT_GT(page.darkDots, 0);  // the page's word
      EXPECT_LT(page.darkDots, long{row.width} * row.height / 100);  // on white paper
      EXPECT_TRUE(page.greyOnly);
    }
  }
}

}  // namespace
