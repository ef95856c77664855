// A PNG file read back with libpng's own reader, as a viewer reads it: the bit depth and colour
// type its header declares, and its pixels as 8-bit grey.
#pragma once

#include <png.h>

#include <string>
#include <vector>

#include "tests/support/test_files.h"

namespace support {

struct PngFile {
  std::string error;                // why it could not be read; "" when it was
  int width = 0;
  int height = 0;
  int bitDepth = 0;                 // from the header
  int colourType = -1;              // from the header: 0 grey, 2 RGB, 4 grey and alpha, 6 RGBA
  std::vector<unsigned char> grey;  // row by row, `width` bytes a row

  unsigned char at(int x, int y) const {
    return grey[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
  }
};

inline PngFile readPng(const std::string& path) {
  PngFile out;
  std::string bytes = readFile(path);
  // The header chunk comes first, right after the eight-byte signature: its data starts at 16.
  if (bytes.size() < 33 || bytes.compare(12, 4, "IHDR") != 0) {
    out.error = path + " does not start with a PNG header";
    return out;
  }
  out.bitDepth = static_cast<unsigned char>(bytes[24]);
  out.colourType = static_cast<unsigned char>(bytes[25]);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
    out.error = image.message;
    return out;
  }
  image.format = PNG_FORMAT_GRAY;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  out.grey.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.grey.data(), 0, nullptr))
    out.error = image.message;
  png_image_free(&image);
  return out;
}

}  // namespace support
