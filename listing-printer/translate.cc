// The listing translation: the application file read byte by byte and written as printer bytes.
#include "listing-printer/translate.h"

#include <array>
#include <cstdint>
#include <string>

#include "listing-printer/glyph_tables.h"
#include "listing-printer/listing_file.h"

namespace listing {

namespace {

constexpr uint8_t kEndOfFile = 26;  // what the reader gives past the end

// A character of the listing as the translation handles it.
struct Character {
  uint8_t code = 0;            // the byte, or the calculator's code of a decoded character
  bool calculator = false;     // one of the calculator's characters above 127 (from a raw transfer
                               // or UTF-8 text): printed as its escape would be, not as a byte
  bool lineFeedAlone = false;  // a line feed that does not follow a carriage return in the file
};

struct TranslationState {
  std::array<Character, 4> escapeChars{};  // [0] the character just read, [1..3] those after "\"
  bool headFound = false;                  // the head marker has been found and sent
  std::string mnemonicText;                // the two characters of a mnemonic escape
  int16_t escapeValue = 0;                 // the value of a numeric escape, 0 to 999
  uint8_t printerByte = 0;                 // the result of the last lookup
  ListingForm form;                        // how the listing's bytes above 127 are read
  uint8_t lastByte = 0;                    // the file's byte before the next one to be read
  size_t unprintable = 0;                  // characters outside the calculator's set, as "?"
};
TranslationState state;

bool isDigit(Character c) { return !c.calculator && c.code >= '0' && c.code <= '9'; }

uint8_t readByte() {
  const uint8_t byte = listingReader::readChar();
  state.lastByte = byte;
  return byte;
}

// The bytes after a UTF-8 lead byte, decoded; a character the calculator lacks, or a sequence
// that is no longer valid (the file changed since it was examined), is a "?".
Character decodeUtf8(uint8_t lead) {
  if (lead < 0x80) {
    // x̄ is an "x" with a combining macron (U+0304, CC 84).
    if (lead == 'x' && listingReader::peekChar(0) == 0xCC && listingReader::peekChar(1) == 0x84) {
      readByte();
      readByte();
      return {129, true};
    }
    return {lead};
  }
  const int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  char32_t character = lead & (0x7F >> length);
  bool valid = length > 0;
  for (int i = 1; valid && i < length; ++i) {
    const int next = listingReader::peekChar(0);
    valid = next >= 0 && (next & 0xC0) == 0x80;
    if (valid) character = (character << 6) | (readByte() & 0x3F);
  }
  const int code = valid ? calculatorCode(character) : -1;
  if (code >= 0) return {static_cast<uint8_t>(code), true};
  ++state.unprintable;
  return {'?'};
}

// The next character, as the listing's form reads it. Past the end: 26, as the reader gives.
Character readCharacter() {
  const bool afterReturn = state.lastByte == '\r';
  if (listingReader::atFileEnd()) return {kEndOfFile};
  const uint8_t byte = readByte();
  Character c{byte};
  switch (state.form.form) {
    case TextForm::Bytes:
    case TextForm::BinaryObject: break;
    case TextForm::RawTransfer: c.calculator = byte >= state.form.rawFrom; break;
    case TextForm::Utf8: c = decodeUtf8(byte); break;
  }
  c.lineFeedAlone = c.code == '\n' && !c.calculator && !afterReturn;
  return c;
}

// A UTF-8 listing may begin with a byte order mark: it is no character of the listing.
void skipByteOrderMark() {
  if (state.form.form != TextForm::Utf8) return;
  if (listingReader::peekChar(0) != 0xEF || listingReader::peekChar(1) != 0xBB ||
      listingReader::peekChar(2) != 0xBF)
    return;
  for (int i = 0; i < 3; ++i) readByte();
}

// A character of the calculator's set, printed as its numeric escape would be: through its
// mnemonic where the calculator writes it as one (« as "<<"), else through the numeric table.
void printCalculatorCharacter(ByteSink& out, int16_t code) {
  state.mnemonicText = mnemonicOfCode(code);
  state.printerByte = state.mnemonicText.empty() ? translateCode(out, code)
                                                 : translateMnemonic(out, state.mnemonicText);
  out.writeByte(state.printerByte);
}

// A character sent as it stands. A line feed alone goes out as CR LF, in one write: the printer
// would move down without returning to the margin.
void sendCharacter(ByteSink& out, Character c) {
  if (c.calculator) {
    printCalculatorCharacter(out, c.code);
  } else if (c.lineFeedAlone) {
    out.write("\r\n");
  } else {
    out.writeByte(c.code);
  }
}

// After every character or escape: back to PC-8 if a glyph needed another set, cells cleared.
void endCharacter(ByteSink& out) {
  if (!pc8Active()) selectPc8(out);
  state.escapeChars.fill({});
}

// An escape that the end of the file cuts off prints as the characters it has.
bool cutOff(ByteSink& out, size_t cellsRead) {
  if (!listingReader::atFileEnd()) return false;
  for (size_t i = 0; i < cellsRead; ++i) sendCharacter(out, state.escapeChars[i]);
  endCharacter(out);
  return true;
}

// Reads up to and including the head marker "/V" and sends it. The character after a "/" is
// always used up as the candidate "V". False when the file ends first: nothing has been sent.
bool skipHead(ByteSink& out) {
  auto& cells = state.escapeChars;
  while (!state.headFound) {
    if (listingReader::atFileEnd()) return false;
    cells[0] = {readByte()};
    if (cells[0].code == '/') {
      cells[1] = {readByte()};
      if (cells[1].code == 'V') {
        out.write("/V");
        state.headFound = true;
      }
      cells[0] = {};
      cells[1] = {};
    }
  }
  return true;
}

// One character or escape of the listing, sent with its lookup's bytes and, after a glyph from
// another symbol set, the return to PC-8.
void translateOne(ByteSink& out) {
  auto& cells = state.escapeChars;
  cells[0] = readCharacter();
  if (cells[0].calculator || cells[0].code != '\\') {
    sendCharacter(out, cells[0]);
    endCharacter(out);
    return;
  }
  if (cutOff(out, 1)) return;
  cells[1] = readCharacter();
  if (cutOff(out, 2)) return;
  if (isDigit(cells[1])) {
    cells[2] = readCharacter();
    if (cutOff(out, 3)) return;
    cells[3] = readCharacter();
    state.escapeValue = isDigit(cells[2]) && isDigit(cells[3])
                            ? static_cast<int16_t>(100 * (cells[1].code - '0') +
                                                   10 * (cells[2].code - '0') + (cells[3].code - '0'))
                            : 0;
    printCalculatorCharacter(out, state.escapeValue);
  } else {
    cells[2] = readCharacter();
    state.mnemonicText.assign({static_cast<char>(cells[1].code), static_cast<char>(cells[2].code)});
    state.printerByte = cells[1].calculator || cells[2].calculator
                            ? 0
                            : translateMnemonic(out, state.mnemonicText);
    if (state.printerByte != 0) {
      out.writeByte(state.printerByte);
    } else {
      for (size_t i = 0; i < 3; ++i) sendCharacter(out, cells[i]);
    }
  }
  endCharacter(out);
}

}  // namespace

void resetTranslationState() { state = TranslationState{}; }

TranslationReport translateListing(ByteSink& out, const std::string& path, bool keepHead,
                                   ListingForm form) {
  state.form = form;
  state.lastByte = 0;
  state.unprintable = 0;
  selectPc8(out);
  listingReader::open(path);
  HeadResult head = HeadResult::Kept;
  if (!keepHead) {
    head = skipHead(out) ? HeadResult::Found : HeadResult::Missing;
    // Without a marker the whole listing is printed, as with the head kept.
    if (head == HeadResult::Missing) {
      listingReader::rewind();
      state.lastByte = 0;
    }
  }
  if (head != HeadResult::Found) skipByteOrderMark();
  while (!listingReader::atEnd()) translateOne(out);
  listingReader::close();
  return {head, state.unprintable};
}

}  // namespace listing
