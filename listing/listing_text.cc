// The kind of text a listing holds, told from its bytes before the job starts.
#include "listing/listing_text.h"

#include "listing/calculator_characters.h"
#include "listing/listing_file.h"

namespace listing {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The translation mode of a "%%HP:" header's "T(n)", or -1 when the line has none.
int translationMode(std::string_view line) {
  const size_t at = line.find("T(");
  if (at == std::string_view::npos || at + 3 >= line.size() || line[at + 3] != ')') return -1;
  const char mode = line[at + 2];
  return mode >= '0' && mode <= '9' ? mode - '0' : -1;
}

}  // namespace

ListingForm formOfListing(std::string_view head, const Utf8Count& utf8, bool carriageReturnLines) {
  if (head.starts_with("HPHP48-") || head.starts_with("HPHP49-")) return {TextForm::BinaryObject};
  if (head.starts_with(kByteOrderMark)) head.remove_prefix(kByteOrderMark.size());
  if (head.starts_with("%%HP:")) {
    const std::string_view line = head.substr(0, head.find_first_of("\r\n"));
    const int mode = translationMode(line);
    if (mode >= 0 && mode <= 2) return {TextForm::Calculator, carriageReturnLines};
  }
  if (utf8.strays < utf8.characters) return {TextForm::Utf8, carriageReturnLines};
  return {TextForm::Calculator, carriageReturnLines};
}

bool printsNothing(const ListingForm& form, bool keepHead) {
  // Without a marker the head scan prints the whole listing, as with the head kept.
  return form.blank && (keepHead || !form.headMarker);
}

Utf8Sequence utf8SequenceAhead(ListingReader& reader, size_t ahead) {
  const int lead = reader.peekChar(ahead);
  if (lead < 0xC0) return {};
  const int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  char32_t character = static_cast<char32_t>(lead & (0x7F >> length));
  for (int i = 1; i < length; ++i) {
    const int next = reader.peekChar(ahead + static_cast<size_t>(i));
    if (next < 0 || (next & 0xC0) != 0x80) return {};
    character = (character << 6) | static_cast<char32_t>(next & 0x3F);
  }
  constexpr char32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};  // by length
  if (lead >= 0xF8 || character < kShortest[length] || character > 0x10FFFF ||
      (character >= 0xD800 && character <= 0xDFFF))
    return {};
  return {length, character};
}

CalculatorUtf8 calculatorUtf8Ahead(ListingReader& reader) {
  const int lead = reader.peekChar(0);
  const Utf8Sequence first =
      lead >= 0 && lead < 0x80 ? Utf8Sequence{1, static_cast<char32_t>(lead)}
                               : utf8SequenceAhead(reader);
  if (first.length == 0) return {};
  // The marks U+0300 to U+036F begin with CC or CD.
  int length = first.length;
  int code = -1;
  const size_t after = static_cast<size_t>(first.length);
  const int next = takesMark(first.character) ? reader.peekChar(after) : -1;
  if (next == 0xCC || next == 0xCD) {
    const Utf8Sequence mark = utf8SequenceAhead(reader, after);
    code = mark.length > 0 ? calculatorCode(first.character, mark.character) : -1;
    if (code >= 0) length += mark.length;
  }
  if (code < 0) code = calculatorCode(first.character);
  return {length, code};
}

}  // namespace listing
