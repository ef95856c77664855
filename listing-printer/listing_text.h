// What kind of text a listing holds: the calculator's ASCII transfer form with backslash escapes,
// a transfer made without translation (raw calculator bytes), UTF-8 written on a PC, or no listing
// at all (a binary calculator object). Looked at once, before the job, over the whole file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace listing {

enum class TextForm {
  Bytes,         // bytes above 127 are printed as they stand, as the DOS program printed them
  RawTransfer,   // a "%%HP:" header says the calculator sent its own character codes unchanged
  Utf8,          // valid UTF-8 with characters beyond ASCII
  BinaryObject,  // "HPHP48-" or "HPHP49-": a calculator object sent in binary, not a listing
};

struct ListingForm {
  TextForm form = TextForm::Bytes;
  uint8_t rawFrom = 0;  // RawTransfer: the lowest code that stands raw (128, or 160 for T(2))
  bool blank = false;   // nothing but blanks, line ends, form feeds and Ctrl-Z: nothing to print
};

// The form of a listing from its bytes; `head` is the file's start (at least its first line) and
// `validUtf8`/`beyondAscii` describe the whole file.
ListingForm formOfListing(std::string_view head, bool validUtf8, bool beyondAscii);

// The form of the listing file: reads it whole. A failed open or read ends the program with the
// fatal I/O error report.
ListingForm examineListing(const std::string& path);

// The calculator's code (128 to 255) of a Unicode character, or -1 when the calculator has none.
// Latin-1's 160 to 255 are the calculator's own; 128 to 159 are its mathematical and Greek signs.
// x̄ (129) is an "x" followed by U+0304 and is not found here.
int calculatorCode(char32_t character);

// Incremental UTF-8 validation, a byte at a time: no overlong forms, surrogates or code points
// past U+10FFFF.
struct Utf8Check {
  int pending = 0;         // continuation bytes still expected
  char32_t partial = 0;    // the code point so far
  int length = 0;          // the whole sequence's length, for the overlong test
  bool valid = true;       // nothing wrong so far
  bool beyondAscii = false;  // a character above 127 was seen

  void feed(uint8_t byte);
  bool complete() const { return valid && pending == 0; }
};

}  // namespace listing
