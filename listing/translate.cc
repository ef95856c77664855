// The listing translation: the listing read byte by byte and written as printer bytes.
#include "listing/translate.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "listing/deskjet_page.h"
#include "listing/glyph_tables.h"
#include "listing/listing_file.h"

namespace listing {

namespace {

constexpr uint8_t kEndOfFile = 26;  // what the reader gives past the end

// A line longer than the DeskJet's goes on in the next printed line, which begins with └ and a
// blank (PC-8, the set in force between two characters).
constexpr std::string_view kContinuation = "\r\n\xC0 ";
constexpr int kContinuationColumn = 2;  // where a continued line's text begins

// How the DeskJet moves its column for one byte it prints or obeys.
inline void advance(Printed& printed, char byte) {
  const PrinterByte kind = printerByteOf(static_cast<uint8_t>(byte));
  if (kind == PrinterByte::Glyph && pastRightMargin(printed.column)) printed.pastMargin = true;
  printed.column = columnAfter(kind, printed.column);
}

}  // namespace

void HeldCharacter::write(std::string_view bytes, os::CodeLocation where) {
  writes_.push_back({bytes_.size(), bytes.size(), where});
  bytes_.append(bytes);
}

bool HeldCharacter::isBlank() const { return bytes_ == " " || bytes_ == "\t"; }

std::string HeldCharacter::take() {
  writes_.clear();
  return std::exchange(bytes_, {});
}

Printed HeldCharacter::printedFrom(int column) const {
  Printed printed{column};
  for (const Write& w : writes_) {
    if (w.length == 0 || bytes_[w.offset] == '\x1b') continue;
    for (size_t i = w.offset; i < w.offset + w.length; ++i) advance(printed, bytes_[i]);
  }
  return printed;
}

void HeldCharacter::sendTo(ByteSink& out) {
  for (const Write& w : writes_)
    out.write(std::string_view(bytes_).substr(w.offset, w.length), w.where);
  writes_.clear();
  bytes_.clear();
}

bool Translator::isDigit(Character c) { return !c.calculator && isDigitByte(c.code); }

bool Translator::isDigitByte(int byte) { return byte >= '0' && byte <= '9'; }

uint8_t Translator::readByte() {
  const uint8_t byte = reader_->readChar();
  lastByte_ = byte;
  return byte;
}

// The next character of a UTF-8 listing. A character the calculator lacks is a "?"; a stray byte
// (no UTF-8, or no longer: the file may have changed since it was examined) is the calculator's
// character of its code.
Translator::Character Translator::decodeUtf8() {
  const CalculatorUtf8 next = calculatorUtf8Ahead(*reader_);
  if (next.length == 0) {
    ++strayBytes_;
    return {readByte(), true};
  }
  for (int i = 0; i < next.length; ++i) readByte();
  if (next.length == 1) return {static_cast<uint8_t>(next.code)};
  if (next.code >= 0) return {static_cast<uint8_t>(next.code), true};
  ++unprintable_;
  return {'?'};
}

// The next character, as the listing's form reads it. Past the end: 26, as the reader gives.
Translator::Character Translator::readCharacter() {
  const bool afterReturn = lastByte_ == '\r';
  if (reader_->atFileEnd()) return {kEndOfFile};
  Character c;
  if (form_.form == TextForm::Utf8) {
    c = decodeUtf8();
  } else {
    c.code = readByte();
    c.calculator = c.code > 127;
  }
  c.lineEnd = !c.calculator && ((c.code == '\n' && !afterReturn) ||
                                (c.code == '\r' && form_.carriageReturnLines));
  return c;
}

// A listing saved by a PC editor may begin with a UTF-8 byte order mark, also before a header
// that says the rest is in the calculator's codes: it is no character of the listing.
void Translator::skipByteOrderMark() {
  if (reader_->peekChar(0) != 0xEF || reader_->peekChar(1) != 0xBB ||
      reader_->peekChar(2) != 0xBF)
    return;
  for (int i = 0; i < 3; ++i) readByte();
}

// A character of the calculator's set, printed as its numeric escape would be. Its glyph is
// looked up from PC-8, which an earlier character of the same escape may have left.
void Translator::printCalculatorCharacter(ByteSink& out, int16_t code) {
  if (!sets_.pc8Active()) sets_.selectPc8(out);
  out.writeByte(sets_.translateCode(out, code));
}

// A character sent as it stands. A line end of one byte goes out as CR LF, in one write: the
// printer would move down without returning to the margin, or return without moving down.
void Translator::sendCharacter(ByteSink& out, Character c) {
  if (c.calculator) {
    printCalculatorCharacter(out, c.code);
  } else if (c.lineEnd) {
    out.write("\r\n");
  } else {
    out.writeByte(c.code);
  }
}

// After every character or escape: back to PC-8 if a glyph needed another set, cells cleared.
void Translator::endCharacter(ByteSink& out) {
  if (!sets_.pc8Active()) sets_.selectPc8(out);
  escapeChars_.fill({});
}

// An escape that the end of the file cuts off prints as the characters it has.
bool Translator::cutOff(ByteSink& out, size_t cellsRead) {
  if (!reader_->atFileEnd()) return false;
  for (size_t i = 0; i < cellsRead; ++i) sendCharacter(out, escapeChars_[i]);
  endCharacter(out);
  return true;
}

// Reads up to and including the head marker "/V" and sends it. The character after a "/" is
// always used up as the candidate "V". False when the file ends first: nothing has been sent.
bool Translator::skipHead(ByteSink& out) {
  auto& cells = escapeChars_;
  for (bool headFound = false; !headFound;) {
    if (reader_->atFileEnd()) return false;
    cells[0] = {readByte()};
    if (cells[0].code == '/') {
      cells[1] = {readByte()};
      if (cells[1].code == 'V') {
        out.write("/V");
        headFound = true;
      }
      cells[0] = {};
      cells[1] = {};
    }
  }
  return true;
}

// After a backslash and a digit: with two more digits, the calculator's character of their code.
// A backslash and digits that make no three-digit code ("\97ROMPTR") print as they stand, and what
// follows them is the listing's next character, a line end as any other.
void Translator::numericEscape(ByteSink& out) {
  auto& cells = escapeChars_;
  const bool secondDigit = isDigitByte(reader_->peekChar(0));
  if (secondDigit && isDigitByte(reader_->peekChar(1))) {
    cells[2] = readCharacter();
    cells[3] = readCharacter();
    printCalculatorCharacter(out, static_cast<int16_t>(100 * (cells[1].code - '0') +
                                                       10 * (cells[2].code - '0') +
                                                       (cells[3].code - '0')));
    return;
  }
  if (secondDigit) cells[2] = readCharacter();
  for (size_t i = 0; i < (secondDigit ? 3u : 2u); ++i) sendCharacter(out, cells[i]);
}

// One character or escape of the listing, sent with its lookup's bytes and, after a glyph from
// another symbol set, the return to PC-8.
void Translator::translateOne(ByteSink& out) {
  auto& cells = escapeChars_;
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
    numericEscape(out);
  } else {
    cells[2] = readCharacter();
    const char mnemonic[] = {static_cast<char>(cells[1].code), static_cast<char>(cells[2].code)};
    const uint8_t printerByte = cells[1].calculator || cells[2].calculator
                                    ? 0
                                    : sets_.translateMnemonic(out, {mnemonic, 2});
    if (printerByte != 0) {
      out.writeByte(printerByte);
    } else {
      for (size_t i = 0; i < 3; ++i) sendCharacter(out, cells[i]);
    }
  }
  endCharacter(out);
}

// The held character goes out; a glyph of it that would print past the last column moves the
// whole character to a continuation line, so that nothing of the listing is lost. A blank or tab
// there waits for what follows it on the line: a line end leaves it past the margin, where the
// printer drops it, and a character takes it along to the continuation line.
void Translator::sendHeld(ByteSink& out) {
  Printed printed = held_.printedFrom(column_);
  const bool atMargin = printed.pastMargin || column_ >= kPageColumns;
  if (held_.isBlank() && atMargin && column_ > kContinuationColumn) {
    waitingBlanks_ += held_.take();
    column_ = printed.column;
    return;
  }
  if (printed.pastMargin && column_ > kContinuationColumn) {
    out.write(kContinuation);
    printed = held_.printedFrom(carryBlanks(out));
  } else {
    sendWaitingBlanks(out);
  }
  held_.sendTo(out);
  column_ = printed.column;
}

// The blanks that wait at the margin, after the continuation mark, as many as leave a column for
// the character that follows them (of a run longer than a line, the rest would print nothing);
// the column after them.
int Translator::carryBlanks(ByteSink& out) {
  Printed printed{kContinuationColumn};
  std::string carried;
  for (char blank : waitingBlanks_) {
    Printed next = printed;
    advance(next, blank);
    if (next.column >= kPageColumns) break;
    carried += blank;
    printed = next;
  }
  waitingBlanks_.clear();
  if (!carried.empty()) out.write(carried);
  return printed.column;
}

// Blanks that wait at the margin go out where they stand, past it.
void Translator::sendWaitingBlanks(ByteSink& out) {
  if (waitingBlanks_.empty()) return;
  out.write(waitingBlanks_);
  waitingBlanks_.clear();
}

TranslationReport Translator::translate(ByteSink& out, ListingBytes listing, bool keepHead,
                                        int startColumn) {
  return translate(out, [listing] { return listing; }, keepHead, startColumn);
}

TranslationReport Translator::translate(ByteSink& out, const OpenListing& open, bool keepHead,
                                        int startColumn) {
  column_ = startColumn;
  sets_.selectPc8(out);
  const ListingBytes listing = open();
  reader_.emplace(listing.source);
  form_ = listing.form;
  HeadResult head = HeadResult::Kept;
  if (!keepHead) {
    head = skipHead(out) ? HeadResult::Found : HeadResult::Missing;
    if (head == HeadResult::Found) column_ += 2;
    // Without a marker the whole listing is printed, as with the head kept.
    if (head == HeadResult::Missing) {
      reader_->rewind();
      lastByte_ = 0;
    }
  }
  if (head != HeadResult::Found) skipByteOrderMark();
  while (!reader_->atEnd()) {
    translateOne(held_);
    sendHeld(out);
  }
  sendWaitingBlanks(out);
  return {head, unprintable_, strayBytes_};
}

}  // namespace listing
