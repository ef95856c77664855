// A UTF-8 listing written on a PC, rewritten in the calculator's ASCII transfer form: the
// calculator reads it as the characters qaxprint prints for it.
#pragma once

#include <cstddef>
#include <string_view>

#include "listing/byte_sink.h"
#include "listing/byte_source.h"
#include "listing/listing_text.h"

namespace listing {

// The header of a transfer form whose listing had none: translation mode 3, in which the
// calculator turns every backslash escape into its character, with radians and the period as
// the fraction mark, as lcdpage's programs have them.
inline constexpr std::string_view kTransferHeader = "%%HP: T(3)A(R)F(.);";

// True when a listing of `form` is misread by the calculator as it stands: UTF-8 text, whose
// bytes beyond ASCII the calculator takes one by one as its own codes. A binary object and a
// listing in the calculator's codes (a "%%HP:" header with T(0), T(1) or T(2), raw bytes) are read
// as they are.
bool needsTransferForm(const ListingForm& form);

// What the rewriting counts.
struct TransferCount {
  size_t beyondAscii = 0;  // characters beyond ASCII, written as their calculator codes (escapes)
  size_t missing = 0;  // characters the calculator lacks, written as "?" (as qaxprint prints them)
  size_t strays = 0;   // bytes that begin no UTF-8, written as the escapes of their codes
};

// Writes the UTF-8 listing that `source` gives, of `form` as examineListing found it, into `out`
// in the transfer form: the listing's "%%HP:" header with T(3) (kTransferHeader and a line end
// before a listing without one), then each character as qaxprint reads it: ASCII as it is, the
// listing's own escapes as they stand, a character beyond ASCII as its mnemonic ("\<<") or
// numeric escape ("\233"), a backslash that begins no escape as "\092", so that no backslash is
// read in two ways. A byte order mark is dropped, lines that end in CR alone end in LF, and the
// listing ends at its first Ctrl-Z, DOS's end of file, where qaxprint stops. A failed read ends
// the program with the fatal I/O error report.
TransferCount writeTransferForm(ByteSource& source, const ListingForm& form, ByteSink& out);

}  // namespace listing
