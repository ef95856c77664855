// The signatures of formats that are no printer stream, looked for at an input's start.
#include "pages/input_format.h"

#include <iterator>

namespace pages {
namespace {

using namespace std::string_view_literals;

// Columns: the format's first bytes, what it is in a message. cups-filter/hp48tools.types holds
// them too, so that CUPS refuses such a file named .APP before it reaches the filter.
struct Signature {
  std::string_view bytes;
  std::string_view format;
};
constexpr Signature kSignatures[] = {
    {"%PDF-"sv, "a PDF document"},
    {"%!"sv, "a PostScript document"},
    {"\x7f" "ELF"sv, "an ELF program or library"},
    {"\x89PNG\r\n\x1a\n"sv, "a PNG image"},
    {"\xff\xd8\xff"sv, "a JPEG image"},
    {"GIF87a"sv, "a GIF image"},
    {"GIF89a"sv, "a GIF image"},
    {"II*\0"sv, "a TIFF image"},
    {"MM\0*"sv, "a TIFF image"},
    {"\x1f\x8b"sv, "gzip-compressed data"},
    {"\xfd" "7zXZ\0"sv, "xz-compressed data"},
    {"\x28\xb5\x2f\xfd"sv, "zstd-compressed data"},
    {"PK\x03\x04"sv, "a zip archive"},
    {"PK\x05\x06"sv, "a zip archive"},
    {"7z\xbc\xaf\x27\x1c"sv, "a 7-Zip archive"},
    {"\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1"sv, "an old Microsoft Office document"},
    {"HPHP48-"sv, "an HP48 binary object"},
    {"HPHP49-"sv, "an HP49 binary object"},
};
static_assert(std::size(kSignatures) == 18);

constexpr bool fitsTheHead() {
  for (const Signature& s : kSignatures)
    if (s.bytes.size() > kSignatureBytes) return false;
  return true;
}
static_assert(fitsTheHead());

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF"sv;

// Escapes that nearly every calculator program's listing holds: its delimiters and the arrow of
// its local variables.
constexpr std::string_view kListingEscapes[] = {"\\<<"sv, "\\>>"sv, "\\->"sv};
static_assert(std::size(kListingEscapes) == 3);

std::string_view asText(std::span<const uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

std::string_view foreignFormat(std::span<const uint8_t> head) {
  const std::string_view bytes(reinterpret_cast<const char*>(head.data()), head.size());
  for (const Signature& s : kSignatures)
    if (bytes.starts_with(s.bytes)) return s.format;
  return {};
}

bool isListingHead(std::span<const uint8_t> head) {
  std::string_view bytes = asText(head);
  if (bytes.find('\x1b') != std::string_view::npos) return false;
  if (bytes.starts_with(kByteOrderMark)) bytes.remove_prefix(kByteOrderMark.size());
  if (bytes.starts_with("%%HP:")) return true;
  for (std::string_view escape : kListingEscapes)
    if (bytes.find(escape) != std::string_view::npos) return true;
  return false;
}

bool mayBeListing(std::span<const uint8_t> head) {
  return head.size() < kListingLookahead &&
         asText(head).find_first_of("\x1b\f") == std::string_view::npos;
}

bool mayBeginForeignFormat(std::span<const uint8_t> head) {
  const std::string_view bytes(reinterpret_cast<const char*>(head.data()), head.size());
  for (const Signature& s : kSignatures)
    if (bytes.size() < s.bytes.size() && s.bytes.starts_with(bytes)) return true;
  return false;
}

}  // namespace pages
