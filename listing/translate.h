// The listing translation: the application file, its head dropped unless it is kept, with every
// backslash escape and every calculator character turned into printer bytes; between two
// characters the printer is in PC-8.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "listing/byte_sink.h"
#include "listing/byte_source.h"
#include "listing/glyph_tables.h"
#include "listing/listing_file.h"
#include "listing/listing_text.h"

namespace listing {

// How the head scan went: not looked for (keepHead), found and printed, or the file ended
// without a head marker (then the whole listing was printed, as with the head kept).
enum class HeadResult { Kept, Found, Missing };

struct TranslationReport {
  HeadResult head = HeadResult::Kept;
  size_t unprintable = 0;  // characters of a UTF-8 listing the calculator lacks, printed as "?"
  size_t strayBytes = 0;   // bytes of a UTF-8 listing that are not UTF-8, printed as the
                           // calculator's characters of their codes
};

// Where the printer's column ends up after some bytes, and whether a glyph fell past the margin.
struct Printed {
  int column = 0;           // the printer's column, 0 at the left margin
  bool pastMargin = false;  // a glyph fell past the right margin, where the printer loses it
};

// The bytes of one character or escape of the listing, held until it is known whether they fit
// the line, then sent as the same write operations.
class HeldCharacter final : public ByteSink {
 public:
  void write(std::string_view bytes, os::CodeLocation where) override;

  // Where the held bytes leave the printer's column from `column`, as the DeskJet moves it; a
  // write that begins with ESC is a symbol-set selection, which prints nothing.
  Printed printedFrom(int column) const;

  // The held writes, as they were made; nothing is held afterwards.
  void sendTo(ByteSink& out);

  // True when the held character is a blank or a tab.
  bool isBlank() const;

  // The held bytes, as one text; nothing is held afterwards.
  std::string take();

 private:
  struct Write {
    size_t offset;           // in bytes_
    size_t length;
    os::CodeLocation where;  // where it was written, for the fatal report of the real write
  };
  std::string bytes_;          // the held writes' bytes, one after the other
  std::vector<Write> writes_;  // the held write operations, in order
};

// What a translation reads: the listing's bytes, from the first one, and how they are read.
struct ListingBytes {
  ByteSource& source;  // the bytes, the caller's until the translation is over
  ListingForm form;    // their form, as examineListing found it
};

// Gives the listing to translate once PC-8 is selected: qaxprint opens the file again there, as
// its job always has; a filter hands over the one it opened.
using OpenListing = std::function<ListingBytes()>;

// The translation of one listing: the reader, the escape cells and the symbol-set state. A
// translator translates one listing.
class Translator {
 public:
  // Into `out`: selects PC-8, takes the listing from `open`, drops the head unless keepHead and
  // prints the rest from the listing's first byte, decoded as its form says.
  // `startColumn` is the printer's column when the listing begins; a line longer than the page
  // goes on in the next printed line. On return the printer is in PC-8. A read failure ends the
  // program with the fatal I/O error report.
  TranslationReport translate(ByteSink& out, const OpenListing& open, bool keepHead,
                              int startColumn = 0);

  // The same for a listing already at hand.
  TranslationReport translate(ByteSink& out, ListingBytes listing, bool keepHead,
                              int startColumn = 0);

  // The printer's symbol set as this translation leaves it; what comes before the listing (the
  // author line) selects through it too.
  SymbolSets& symbolSets() { return sets_; }

 private:
  // A character of the listing as the translation handles it.
  struct Character {
    uint8_t code = 0;         // the byte, or the calculator's code of a decoded character
    bool calculator = false;  // one of the calculator's characters above 127 (a raw byte or
                              // UTF-8 text): printed as its escape would be, not as a byte
    bool lineEnd = false;     // a line end of one byte, a line feed alone or a carriage return
                              // in a file whose lines end in it alone: printed as CR LF
  };

  static bool isDigit(Character c);
  static bool isDigitByte(int byte);
  uint8_t readByte();
  Character decodeUtf8();
  Character readCharacter();
  void skipByteOrderMark();
  void printCalculatorCharacter(ByteSink& out, int16_t code);
  void sendCharacter(ByteSink& out, Character c);
  void endCharacter(ByteSink& out);
  bool cutOff(ByteSink& out, size_t cellsRead);
  bool skipHead(ByteSink& out);
  void numericEscape(ByteSink& out);
  void translateOne(ByteSink& out);
  void sendHeld(ByteSink& out);
  int carryBlanks(ByteSink& out);
  void sendWaitingBlanks(ByteSink& out);

  std::optional<ListingReader> reader_;      // the listing's bytes, once translate has it
  ListingForm form_;                         // how the listing's bytes above 127 are read
  SymbolSets sets_;                          // the printer's symbol set
  std::array<Character, 4> escapeChars_{};   // [0] the character just read, [1..3] those
                                             // after "\"
  uint8_t lastByte_ = 0;                     // the file's byte before the next one to be read
  size_t unprintable_ = 0;                   // characters outside the calculator's set, as "?"
  size_t strayBytes_ = 0;                    // bytes of a UTF-8 listing that are not UTF-8
  int column_ = 0;                           // the printer's column, 0 at the left margin
  HeldCharacter held_;                       // the character being translated
  std::string waitingBlanks_;                // blanks and tabs past the margin, not yet sent
};

}  // namespace listing
