// Tests of how an input is known: a printer stream, another file format, or an HP48 listing.
#include "pages/input_format.h"

#include <cairo-pdf.h>
#include <cairo-ps.h>
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/test_files.h"

namespace {

using pages::foreignFormat;
using support::readFile;

// What foreignFormat makes of the file's first bytes.
std::string formatOfFile(const std::string& path) {
  const std::string bytes = readFile(path).substr(0, pages::kSignatureBytes);
  return std::string(foreignFormat(
      {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}));
}

std::string formatOf(const std::string& bytes) {
  return std::string(foreignFormat({reinterpret_cast<const uint8_t*>(bytes.data()),
                                    std::min(bytes.size(), pages::kSignatureBytes)}));
}

// Files made by the programs and libraries that make them: cairo's PDF, PostScript and PNG,
// gzip's output, this test program itself.
TEST(InputFormat, FilesOfOtherFormatsAreKnownByTheirMaker) {
  support::TempDir dir("input_format");
  const std::string base = dir.path().string() + "/made";
  cairo_surface_t* pdf = cairo_pdf_surface_create((base + ".pdf").c_str(), 100, 100);
  cairo_surface_destroy(pdf);
  cairo_surface_t* ps = cairo_ps_surface_create((base + ".ps").c_str(), 100, 100);
  cairo_surface_destroy(ps);
  cairo_surface_t* png = cairo_image_surface_create(CAIRO_FORMAT_A8, 4, 4);
  ASSERT_EQ(cairo_surface_write_to_png(png, (base + ".png").c_str()), CAIRO_STATUS_SUCCESS);
  cairo_surface_destroy(png);
  support::writeFile(base + ".txt", "some text\r\n");
  const std::string gzip = "gzip -k '" + base + ".txt'";
  ASSERT_EQ(std::system(gzip.c_str()), 0) << gzip;

  EXPECT_EQ(formatOfFile(base + ".pdf"), "a PDF document");
  EXPECT_EQ(formatOfFile(base + ".ps"), "a PostScript document");
  EXPECT_EQ(formatOfFile(base + ".png"), "a PNG image");
  EXPECT_EQ(formatOfFile(base + ".txt.gz"), "gzip-compressed data");
  EXPECT_EQ(formatOfFile("/proc/self/exe"), "an ELF program or library");
  EXPECT_EQ(formatOfFile(base + ".txt"), "");
}

// Printer streams and texts begin as none of them, however short.
TEST(InputFormat, PrinterStreamsAreNoneOfThem) {
  const std::vector<std::string> streams = {
      "",
      " \x1b(10U/V DEMO\r\n\x1b(10U\f",
      "\x1b" "E\x1b&l0O text",
      "plain text\n",
      "%",
      "PK",
      "\x7f" "EL",
      "HPHP4",
  };
  for (const std::string& s : streams) EXPECT_EQ(formatOf(s), "") << s;
  EXPECT_EQ(formatOf("HPHP48-R" + std::string(20, '\0')), "an HP48 binary object");
  EXPECT_EQ(formatOf("PK\x03\x04" + std::string(20, '\0')), "a zip archive");
}

// A head is waited on only while it may still become a known format.
TEST(InputFormat, MoreBytesAreWaitedForOnlyWhileTheyCanTell) {
  // Columns: the head, whether more bytes could make it a known format.
  const std::pair<std::string, bool> heads[] = {
      {"", true}, {"%", true}, {"%P", true}, {"%PDF-", false}, {"A", false},
      {" \x1b", false}, {"\x1b", false}, {"HPHP48", true}, {"HPHP48-", false},
  };
  for (const auto& [head, more] : heads)
    EXPECT_EQ(pages::mayBeginForeignFormat(
                  {reinterpret_cast<const uint8_t*>(head.data()), head.size()}),
              more)
        << head;
}

// A listing given instead of its printer stream: its header or a calculator program's escapes,
// and no printer command; qaxprint's and hp48topcl's streams are none.
TEST(InputFormat, ListingsAreToldFromTheirStreams) {
  // Columns: the stream's head, whether it is a listing.
  const std::pair<std::string, bool> heads[] = {
      {"%%HP: T(3)A(D)F(.);\r\n\\<< 1 \\>>\r\n", true},
      {"%%HP: T(1);\n\xab 1 \xbb\n", true},
      {"\xef\xbb\xbf%%HP: T(1);\n", true},
      {"@ no header\r\n\\<< \\-> x 'x^2' \\>>\r\n", true},
      {"/V DEMO \\<< 1 \\>>", true},
      {"\x1b(10U%%HP: T(3);\r\n\\<< 1 \\>>\x1b(10U\f", false},
      {" \x1b(10U\\<< \\>>\r\n", false},
      {"a text with a \\ backslash\r\n", false},
      {"", false},
  };
  for (const auto& [head, listing] : heads)
    EXPECT_EQ(pages::isListingHead(
                  {reinterpret_cast<const uint8_t*>(head.data()), head.size()}),
              listing)
        << head;
}

}  // namespace
