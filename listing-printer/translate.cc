// The listing translation: the application file read byte by byte and written as printer bytes.
#include "listing-printer/translate.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "listing-printer/glyph_tables.h"
#include "listing-printer/listing_file.h"

namespace listing {

namespace {

constexpr uint8_t kEndOfFile = 26;  // what the reader gives past the end

// The DeskJet prints 80 columns at 10 characters per inch; with end-of-line wrap off, its default,
// a glyph past the last one is lost. A line that long goes on in the next printed line, which
// begins with └ and a blank (PC-8, the set in force between two characters).
constexpr int kColumns = 80;
constexpr int kTabStop = 8;  // the printer's tab stops: every 8 columns
constexpr std::string_view kContinuation = "\r\n\xC0 ";
constexpr int kContinuationColumn = 2;  // where a continued line's text begins

// A character of the listing as the translation handles it.
struct Character {
  uint8_t code = 0;         // the byte, or the calculator's code of a decoded character
  bool calculator = false;  // one of the calculator's characters above 127 (a raw byte or UTF-8
                            // text): printed as its escape would be, not as a byte
  bool lineEnd = false;     // a line end of one byte, a line feed alone or a carriage return in
                            // a file whose lines end in it alone: printed as CR LF
};

// Where the printer's column ends up after some bytes, and whether a glyph fell past the margin.
struct Printed {
  int column = 0;
  bool pastMargin = false;
};

// The bytes of one character or escape of the listing, held until it is known whether they fit
// the line, then sent as the same write operations.
class HeldCharacter final : public ByteSink {
 public:
  void write(std::string_view bytes, os::CodeLocation where) override {
    writes_.push_back({bytes_.size(), bytes.size(), where});
    bytes_.append(bytes);
  }

  // Where the held bytes leave the printer's column from `column`, as the DeskJet moves it; a
  // write that begins with ESC is a symbol-set selection, which prints nothing.
  Printed printedFrom(int column) const {
    Printed printed{column};
    for (const Write& w : writes_) {
      if (w.length == 0 || bytes_[w.offset] == '\x1b') continue;
      for (size_t i = w.offset; i < w.offset + w.length; ++i) advance(printed, bytes_[i]);
    }
    return printed;
  }

  void sendTo(ByteSink& out) {
    for (const Write& w : writes_)
      out.write(std::string_view(bytes_).substr(w.offset, w.length), w.where);
    writes_.clear();
    bytes_.clear();
  }

 private:
  static void advance(Printed& printed, char byte) {
    switch (byte) {
      case '\r': printed.column = 0; break;
      case '\b': printed.column = printed.column > 0 ? printed.column - 1 : 0; break;
      case '\t':
        printed.column = std::min(kColumns, (printed.column / kTabStop + 1) * kTabStop);
        break;
      // Line and form feeds move the paper, not the column; these controls print nothing.
      case '\n': case '\f': case '\0': case '\a': case '\v': case '\x0e': case '\x0f':
      case '\x1b': break;
      default:
        printed.pastMargin = printed.pastMargin || printed.column >= kColumns;
        ++printed.column;
    }
  }

  struct Write {
    size_t offset;           // in bytes_
    size_t length;
    os::CodeLocation where;  // where it was written, for the fatal report of the real write
  };
  std::string bytes_;           // the held writes' bytes, one after the other
  std::vector<Write> writes_;   // the held write operations, in order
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
  size_t strayBytes = 0;                   // bytes of a UTF-8 listing that are not UTF-8
  int column = 0;                          // the printer's column, 0 at the left margin
  HeldCharacter held;                      // the character being translated
};
TranslationState state;

bool isDigit(Character c) { return !c.calculator && c.code >= '0' && c.code <= '9'; }

uint8_t readByte() {
  const uint8_t byte = listingReader::readChar();
  state.lastByte = byte;
  return byte;
}

// The next character of a UTF-8 listing. A character the calculator lacks is a "?"; a stray byte
// (no UTF-8, or no longer: the file may have changed since it was examined) is the calculator's
// character of its code.
Character decodeUtf8() {
  // x̄ is an "x" with a combining macron (U+0304, CC 84).
  if (listingReader::peekChar(0) == 'x' && listingReader::peekChar(1) == 0xCC &&
      listingReader::peekChar(2) == 0x84) {
    for (int i = 0; i < 3; ++i) readByte();
    return {129, true};
  }
  const Utf8Sequence sequence = utf8SequenceAhead();
  if (sequence.length == 0) {
    const uint8_t byte = readByte();
    if (byte <= 127) return {byte};
    ++state.strayBytes;
    return {byte, true};
  }
  for (int i = 0; i < sequence.length; ++i) readByte();
  const int code = calculatorCode(sequence.character);
  if (code >= 0) return {static_cast<uint8_t>(code), true};
  ++state.unprintable;
  return {'?'};
}

// The next character, as the listing's form reads it. Past the end: 26, as the reader gives.
Character readCharacter() {
  const bool afterReturn = state.lastByte == '\r';
  if (listingReader::atFileEnd()) return {kEndOfFile};
  Character c;
  if (state.form.form == TextForm::Utf8) {
    c = decodeUtf8();
  } else {
    c.code = readByte();
    c.calculator = c.code > 127;
  }
  c.lineEnd = !c.calculator && ((c.code == '\n' && !afterReturn) ||
                                (c.code == '\r' && state.form.carriageReturnLines));
  return c;
}

// A listing saved by a PC editor may begin with a UTF-8 byte order mark, also before a header
// that says the rest is in the calculator's codes: it is no character of the listing.
void skipByteOrderMark() {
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

// A character sent as it stands. A line end of one byte goes out as CR LF, in one write: the
// printer would move down without returning to the margin, or return without moving down.
void sendCharacter(ByteSink& out, Character c) {
  if (c.calculator) {
    printCalculatorCharacter(out, c.code);
  } else if (c.lineEnd) {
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
    state.escapeValue =
        isDigit(cells[2]) && isDigit(cells[3])
            ? static_cast<int16_t>(100 * (cells[1].code - '0') + 10 * (cells[2].code - '0') +
                                   (cells[3].code - '0'))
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

// The held character goes out; a glyph of it that would print past the last column moves the
// whole character to a continuation line, so that nothing of the listing is lost.
void sendHeld(ByteSink& out) {
  Printed printed = state.held.printedFrom(state.column);
  if (printed.pastMargin && state.column > kContinuationColumn) {
    out.write(kContinuation);
    printed = state.held.printedFrom(kContinuationColumn);
  }
  state.held.sendTo(out);
  state.column = printed.column;
}

}  // namespace

void resetTranslationState() { state = TranslationState{}; }

TranslationReport translateListing(ByteSink& out, const std::string& path, bool keepHead,
                                   ListingForm form, int startColumn) {
  state.form = form;
  state.lastByte = 0;
  state.unprintable = 0;
  state.strayBytes = 0;
  state.column = startColumn;
  selectPc8(out);
  listingReader::open(path);
  HeadResult head = HeadResult::Kept;
  if (!keepHead) {
    head = skipHead(out) ? HeadResult::Found : HeadResult::Missing;
    if (head == HeadResult::Found) state.column += 2;
    // Without a marker the whole listing is printed, as with the head kept.
    if (head == HeadResult::Missing) {
      listingReader::rewind();
      state.lastByte = 0;
    }
  }
  if (head != HeadResult::Found) skipByteOrderMark();
  while (!listingReader::atEnd()) {
    translateOne(state.held);
    sendHeld(out);
  }
  listingReader::close();
  return {head, state.unprintable, state.strayBytes};
}

}  // namespace listing
