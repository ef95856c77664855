// A UTF-8 listing rewritten in the calculator's transfer form, read character by character and
// escape by escape as qaxprint's translation reads it.
#include "listing/transfer_form.h"

#include <cstdint>
#include <initializer_list>
#include <string>

#include "listing/calculator_characters.h"
#include "listing/listing_file.h"

namespace listing {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kHeaderStart = "%%HP:";
constexpr uint8_t kEndOfFile = 26;  // Ctrl-Z, DOS's end of file
// The first line is looked at for its line end this far, as the examination looks at it.
constexpr size_t kHeadLength = 256;

// A character of the listing as the translation reads it.
struct Cell {
  uint8_t code = 0;         // the byte, or the calculator's code of a decoded character
  bool calculator = false;  // decoded from UTF-8 (or a stray byte): never part of an escape
};

bool isDigitByte(int byte) { return byte >= '0' && byte <= '9'; }

// The rewriting of one listing: its reader, its form, where the transfer form goes.
class TransferWriter {
 public:
  TransferWriter(ByteSource& source, const ListingForm& form, ByteSink& out)
      : reader_(source), form_(form), out_(out) {}

  TransferCount write() {
    skipByteOrderMark();
    writeHeader();
    while (!reader_.atEnd()) writeOne();
    return count_;
  }

 private:
  void skipByteOrderMark();
  void writeHeader();
  std::string_view firstLineEnd();
  Cell readCell();
  void writeCode(uint8_t code);
  void writeCell(Cell cell);
  void writeCells(std::initializer_list<Cell> cells);
  void writeNumericEscape(Cell backslash, Cell digit);
  void writeOne();

  ListingReader reader_;  // the listing's bytes
  ListingForm form_;      // how they are read
  ByteSink& out_;         // where the transfer form goes
  TransferCount count_;   // what was rewritten so far
};

void TransferWriter::skipByteOrderMark() {
  for (size_t i = 0; i < kByteOrderMark.size(); ++i)
    if (reader_.peekChar(i) != static_cast<uint8_t>(kByteOrderMark[i])) return;
  for (size_t i = 0; i < kByteOrderMark.size(); ++i) reader_.readChar();
}

// The listing's own header goes out with T(3) in place of its translation mode, or before its
// other settings where it names none; A() and F() stay as the listing has them. Only its ASCII
// start is looked at; the rest of the line is the listing's, as any other.
void TransferWriter::writeHeader() {
  for (size_t i = 0; i < kHeaderStart.size(); ++i) {
    if (reader_.peekChar(i) != kHeaderStart[i]) {
      out_.write(std::string(kTransferHeader) + std::string(firstLineEnd()));
      return;
    }
  }
  std::string header;
  for (int next = reader_.peekChar(0); next > 0 && next < 0x80 && next != '\r' && next != '\n' &&
                                       next != '\\' && next != kEndOfFile;
       next = reader_.peekChar(0))
    header += static_cast<char>(reader_.readChar());
  const size_t mode = header.find("T(");
  if (mode != std::string::npos && mode + 3 < header.size() && header[mode + 3] == ')') {
    header[mode + 2] = '3';
  } else {
    const size_t settings = header.find_first_not_of(' ', kHeaderStart.size());
    header.insert(settings == std::string::npos ? header.size() : settings, "T(3)");
  }
  out_.write(header);
}

// The line end the listing's first line has: CR LF, or LF (also for lines that end in CR alone,
// which the transfer form ends in LF).
std::string_view TransferWriter::firstLineEnd() {
  for (size_t i = 0; i < kHeadLength; ++i) {
    const int byte = reader_.peekChar(i);
    if (byte < 0 || byte == '\n') break;
    if (byte == '\r') return form_.carriageReturnLines || reader_.peekChar(i + 1) != '\n'
                                 ? "\n"
                                 : "\r\n";
  }
  return "\n";
}

// The next character, as the translation of a UTF-8 listing reads it; counted.
Cell TransferWriter::readCell() {
  const CalculatorUtf8 next = calculatorUtf8Ahead(reader_);
  if (next.length == 0) {
    ++count_.strays;
    return {reader_.readChar(), true};
  }
  for (int i = 0; i < next.length; ++i) reader_.readChar();
  if (next.length == 1) return {static_cast<uint8_t>(next.code)};
  if (next.code < 0) {
    ++count_.missing;
    return {'?'};
  }
  ++count_.beyondAscii;
  return {static_cast<uint8_t>(next.code), true};
}

// A code of the calculator's set: a printable ASCII character as it is, any other as its
// mnemonic or its numeric escape, which translation mode 3 reads back.
void TransferWriter::writeCode(uint8_t code) {
  if (code >= ' ' && code <= '~' && code != '\\') {
    out_.writeByte(code);
    return;
  }
  const std::string_view mnemonic = calculatorCharacter(code).mnemonic;
  if (!mnemonic.empty()) {
    out_.write("\\" + std::string(mnemonic));
    return;
  }
  const char digits[] = {'\\', static_cast<char>('0' + code / 100),
                         static_cast<char>('0' + code / 10 % 10),
                         static_cast<char>('0' + code % 10)};
  out_.write(std::string_view(digits, sizeof digits));
}

// A character that stands for itself: a backslash among them as its numeric escape, so that it
// begins no escape with what follows, and a Ctrl-Z that a backslash took along too, so that it
// ends nothing; a CR that ends a line as LF.
void TransferWriter::writeCell(Cell cell) {
  if (cell.calculator || cell.code == '\\' || cell.code == kEndOfFile)
    writeCode(cell.code);
  else if (cell.code == '\r' && form_.carriageReturnLines)
    out_.writeByte('\n');
  else
    out_.writeByte(cell.code);
}

void TransferWriter::writeCells(std::initializer_list<Cell> cells) {
  for (Cell cell : cells) writeCell(cell);
}

// After a backslash and a digit: with two more digits, the numeric escape as it stands; else the
// backslash and the digits stand for themselves, as the translation prints them.
void TransferWriter::writeNumericEscape(Cell backslash, Cell digit) {
  const bool secondDigit = isDigitByte(reader_.peekChar(0));
  if (secondDigit && isDigitByte(reader_.peekChar(1))) {
    const Cell second = readCell();
    const Cell third = readCell();
    const char escape[] = {'\\', static_cast<char>(digit.code), static_cast<char>(second.code),
                           static_cast<char>(third.code)};
    out_.write(std::string_view(escape, sizeof escape));
    return;
  }
  if (secondDigit)
    writeCells({backslash, digit, readCell()});
  else
    writeCells({backslash, digit});
}

// One character or escape, taken as the translation takes it: a backslash, then the three
// characters of a numeric escape or the two of a mnemonic, else all it read stand for themselves.
void TransferWriter::writeOne() {
  const Cell first = readCell();
  if (first.calculator || first.code != '\\' || reader_.atFileEnd()) {
    writeCell(first);
    return;
  }
  const Cell second = readCell();
  if (reader_.atFileEnd()) {
    writeCells({first, second});
    return;
  }
  if (!second.calculator && isDigitByte(second.code)) {
    writeNumericEscape(first, second);
    return;
  }
  const Cell third = readCell();
  const char mnemonic[] = {static_cast<char>(second.code), static_cast<char>(third.code)};
  if (!second.calculator && !third.calculator && codeOfMnemonic({mnemonic, 2}) >= 0)
    out_.write(std::string{'\\', mnemonic[0], mnemonic[1]});
  else
    writeCells({first, second, third});
}

}  // namespace

bool needsTransferForm(const ListingForm& form) { return form.form == TextForm::Utf8; }

TransferCount writeTransferForm(ByteSource& source, const ListingForm& form, ByteSink& out) {
  return TransferWriter(source, form, out).write();
}

}  // namespace listing
