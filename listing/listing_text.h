// What kind of text a listing holds: the calculator's own codes (the ASCII transfer form with
// backslash escapes, and raw bytes), UTF-8 written on a PC, or no listing at all (a binary
// calculator object), and how its lines end. Looked at once, before the job, over the whole file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "listing/listing_file.h"

namespace listing {

enum class TextForm {
  Calculator,    // the calculator's own codes: a byte above 127 is the calculator's character of
                 // that code (a transfer without translation, Latin-1 text, raw System RPL signs)
  Utf8,          // UTF-8 written on a PC, but for a few stray bytes
  BinaryObject,  // "HPHP48-" or "HPHP49-": a calculator object sent in binary, not a listing
};

struct ListingForm {
  TextForm form = TextForm::Calculator;
  bool carriageReturnLines = false;  // lines end in CR alone (an old Mac editor): no LF anywhere
  bool blank = false;       // before its first Ctrl-Z (and after a byte order mark) nothing but
                            // blanks, line ends and form feeds: printed from its start, it shows
                            // nothing
  bool headMarker = false;  // the head scan finds a head marker "/V" in it
};

// True when the listing's printout would show nothing (an empty listing, one that begins with
// Ctrl-Z): printed from its start, with the head kept or for want of a head marker, it is blank;
// without "+k" a marker is printed whatever follows it.
bool printsNothing(const ListingForm& form, bool keepHead);

// What the examination counts of a listing's bytes beyond ASCII.
struct Utf8Count {
  size_t characters = 0;  // valid UTF-8 sequences of two bytes or more
  size_t strays = 0;      // bytes above 127 that begin no valid sequence
};

// The form of a listing from its bytes; `head` is the file's start (at least its first line) and
// `utf8` counts the whole file. A "%%HP:" header with T(0), T(1) or T(2) says the calculator sent
// its codes unchanged; otherwise a file mostly in UTF-8 (fewer stray bytes than UTF-8 characters)
// is read as UTF-8.
ListingForm formOfListing(std::string_view head, const Utf8Count& utf8, bool carriageReturnLines);

// A valid UTF-8 sequence of two bytes or more: no overlong forms, surrogates or code points past
// U+10FFFF.
struct Utf8Sequence {
  int length = 0;           // its bytes; 0 when none begins here
  char32_t character = 0;   // the code point
};

// The UTF-8 sequence that begins `ahead` bytes after the reader's next byte (0: at it), moving
// nothing.
Utf8Sequence utf8SequenceAhead(ListingReader& reader, size_t ahead = 0);

// The calculator's character that the UTF-8 text at the reader's next byte stands for, with a
// combining mark after it where the two are one of the calculator's (x̄), moving nothing.
struct CalculatorUtf8 {
  int length = 0;  // its bytes; 1 for an ASCII byte, 0 for a stray byte that begins no UTF-8
  int code = -1;   // the calculator's code of it; -1 when the calculator has no such character
};
CalculatorUtf8 calculatorUtf8Ahead(ListingReader& reader);

}  // namespace listing
