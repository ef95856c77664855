// Splits a PCL byte stream into what a text page needs: characters, the five control codes the
// printer obeys, symbol-set selections, the reset, underlining, the pitch of 5 or 10 characters an
// inch, cursor moves in dots and raster graphics. Every other escape sequence is parsed by PCL's
// syntax, binary data included, and skipped.
//
// PCL escape syntax: ESC and one byte 48-126 is a two-character sequence (ESC E resets). ESC and
// a byte 33-47 starts a parameterized sequence: an optional group character 96-126, then one or
// more parameters, each a value field (optional sign, digits, optional decimal point and digits)
// and a parameter character, lower case 96-126 when another parameter follows, upper case 64-94
// for the last one. A few parameters announce that many bytes of data right after them.
#pragma once

#include <cstdint>
#include <span>

#include "pages/symbol_sets.h"

namespace pages {

enum class PclEventKind : uint8_t {
  Character,       // `byte` is to be printed in the current symbol set
  CarriageReturn,  // CR
  LineFeed,        // LF
  FormFeed,        // FF
  Backspace,       // BS
  HorizontalTab,   // HT
  SelectSet,       // ESC ( 10U, ESC ( 12U or ESC ( 8U: `set` is the new primary set
  Reset,           // ESC E
  Underline,       // ESC & d # D (`value` 1) and ESC & d @ (`value` 0)
  Pitch,           // ESC ( s # H: `value` characters an inch of the primary font, whole ones
  MoveX,           // ESC * p # X: to `value` dots (1/300 inch) right of the left edge, or by
                   // that many when `relative`
  MoveY,           // ESC * p # Y: likewise down from the top margin
  RasterResolution,   // ESC * t # R: `value` dots an inch
  RasterStart,        // ESC * r # A: `value` 1 at the cursor, else at the left edge
  RasterEnd,          // ESC * r B or ESC * r C
  RasterCompression,  // ESC * b # M: `value` the mode of the rows that follow
  RasterSkip,         // ESC * b # Y: `value` blank rows
  RasterRow,          // ESC * b # W: a row of `value` bytes, which follow as RasterData
  RasterData,         // `data`: the next bytes of that row
};

struct PclEvent {
  PclEventKind kind;
  uint8_t byte;   // Character only
  SymbolSet set;  // SelectSet only
  int64_t value = 0;                // the parameter of the commands above that take one
  bool relative = false;            // MoveX and MoveY: the value had a sign
  std::span<const uint8_t> data{};  // RasterData: bytes of the input, valid until the next call
};

enum class PclMode : uint8_t {
  Text,           // between escape sequences
  Escape,         // after ESC
  Parameterized,  // inside ESC X y #z...
  Data,           // inside the byte count of a parameter's binary data
};

struct PclParser {
  PclMode mode = PclMode::Text;
  uint8_t introducer = 0;     // X of the parameterized sequence being read
  uint8_t group = 0;          // its group character, 0 while none
  bool atStart = true;        // nothing after X read yet: the next byte may be the group character
  bool negative = false;      // the value field being read has a minus sign
  bool sign = false;          // ... has a sign, plus or minus
  bool fraction = false;      // ... has a decimal point
  bool valueStarted = false;  // ... has begun (sign, digit or point seen)
  uint64_t value = 0;         // ... its integer part, saturated
  bool firstParameter = true; // the parameter being read is the sequence's first
  bool handled = false;       // the sequence is one that changes the page, not one to skip
  bool dataPrinted = false;   // the data being read is transparent print data (ESC & p #X)
  bool dataRaster = false;    // the data being read is a raster row (ESC * b #W)
  uint64_t dataLeft = 0;      // bytes of data still to come
  bool dataEndsSequence = false;  // the data belonged to the sequence's last parameter
  uint64_t skipped = 0;       // escape sequences skipped, malformed ones included
  uint64_t controlBytes = 0;  // bytes 0-31 between sequences other than ESC and the five obeyed
};

// Takes bytes from the front of `input` until one event is found; false when `input` ran out
// first. The parser keeps its place between calls, so the stream may come in any pieces.
bool nextPclEvent(PclParser& parser, std::span<const uint8_t>& input, PclEvent& event);

// True when the stream has ended inside an escape sequence or its data.
bool endsInsideSequence(const PclParser& parser);

}  // namespace pages
