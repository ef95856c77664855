// What pdftotext in fixed-pitch mode prints of a page that the text view shows, for the tests of
// the PDF pages.
#pragma once

#include <string>

namespace support {

// Every page ends with a form feed, and column 0, 3.2 mm (1.26 columns) from the sheet's edge,
// comes out as one blank before each line.
inline std::string asPdfToText(const std::string& view) {
  std::string out;
  bool lineStart = true;
  for (char c : view) {
    if (lineStart && c != '\n' && c != '\f') out += " ";
    out += c;
    lineStart = c == '\n' || c == '\f';
  }
  return out + "\f";
}

}  // namespace support
