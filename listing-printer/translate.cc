#include "listing-printer/translate.h"

#include <array>
#include <cstdint>
#include <string>

#include "listing-printer/glyph_tables.h"
#include "listing-printer/listing_file.h"

namespace listing {

namespace {

struct TranslationState {
  std::array<uint8_t, 4> escapeChars{};  // [0] the character just read, [1..3] those after "\"
  bool headFound = false;                // the head marker has been found and sent
  std::string mnemonicText;              // the two characters of a mnemonic escape
  int16_t escapeValue = 0;               // the value of a numeric escape, 0 to 999
  uint8_t printerByte = 0;               // the result of the last lookup
};
TranslationState state;

bool isDigit(uint8_t c) { return c >= '0' && c <= '9'; }

// Reads up to and including the head marker "/V" and sends it. The character after a "/" is
// always used up as the candidate "V". False when the file ends first: nothing has been sent.
bool skipHead(ByteSink& out) {
  auto& cells = state.escapeChars;
  while (!state.headFound) {
    if (listingReader::atFileEnd()) return false;
    cells[0] = listingReader::readChar();
    if (cells[0] == '/') {
      cells[1] = listingReader::readChar();
      if (cells[1] == 'V') {
        out.write("/V");
        state.headFound = true;
      }
      cells[0] = 0;
      cells[1] = 0;
    }
  }
  return true;
}

// One character or escape of the listing, sent with its lookup's bytes and, after a glyph from
// another symbol set, the return to PC-8.
void translateOne(ByteSink& out) {
  auto& cells = state.escapeChars;
  cells[0] = listingReader::readChar();
  if (cells[0] != '\\') {
    out.writeByte(cells[0]);
    if (!pc8Active()) selectPc8(out);
    return;
  }
  cells[1] = listingReader::readChar();
  if (isDigit(cells[1])) {
    cells[2] = listingReader::readChar();
    cells[3] = listingReader::readChar();
    state.escapeValue = isDigit(cells[2]) && isDigit(cells[3])
                            ? static_cast<int16_t>(100 * (cells[1] - '0') + 10 * (cells[2] - '0') +
                                                   (cells[3] - '0'))
                            : 0;
    state.printerByte = translateCode(out, state.escapeValue);
    out.writeByte(state.printerByte);
  } else {
    cells[2] = listingReader::readChar();
    state.mnemonicText.assign({static_cast<char>(cells[1]), static_cast<char>(cells[2])});
    state.printerByte = translateMnemonic(out, state.mnemonicText);
    if (state.printerByte != 0) {
      out.writeByte(state.printerByte);
    } else {
      out.writeByte(cells[0]);
      out.writeByte(cells[1]);
      out.writeByte(cells[2]);
    }
  }
  if (!pc8Active()) selectPc8(out);
  cells.fill(0);
}

}  // namespace

void resetTranslationState() {
  state.escapeChars.fill(0);
  state.headFound = false;
  state.mnemonicText.clear();
  state.escapeValue = 0;
  state.printerByte = 0;
}

HeadResult translateListing(ByteSink& out, std::string_view listingName, bool keepHead) {
  selectPc8(out);
  listingReader::open(resolveListingPath(listingName));
  HeadResult result = HeadResult::Kept;
  if (!keepHead) result = skipHead(out) ? HeadResult::Found : HeadResult::Missing;
  if (result != HeadResult::Missing) {
    do translateOne(out);
    while (!listingReader::atEnd());
  }
  listingReader::close();
  return result;
}

}  // namespace listing
