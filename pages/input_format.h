// Whether an input is a printer stream at all: the formats a file given by mistake begins as,
// told by their first bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace pages {

// The longest signature: how many first bytes foreignFormat needs to tell every format.
constexpr size_t kSignatureBytes = 8;

// What the stream that begins with `head` (its first bytes, kSignatureBytes of them unless it is
// shorter) is when it is one of the known formats that are no printer stream ("a PDF document",
// "an ELF program or library"); empty when it is none of them.
std::string_view foreignFormat(std::span<const uint8_t> head);

// Whether more bytes after `head` could still make it one of those formats: false once its bytes
// rule every one of them out, so that a stream that comes slowly need not be waited for.
bool mayBeginForeignFormat(std::span<const uint8_t> head);

// How far into a stream listingHead looks for a printer command.
constexpr size_t kListingLookahead = 64 * 1024;

// Whether `head`, a stream's first bytes (kListingLookahead of them unless it is shorter), is an
// HP48 listing rather than the printer stream made of it: no printer command (ESC) in it, and a
// "%%HP:" header at its start or the escapes of a calculator program ("\<<", "\->").
bool isListingHead(std::span<const uint8_t> head);

// Whether more bytes after `head` could still tell a listing: false once a printer command or the
// end of a page (a form feed) has come, which a listing never holds, or kListingLookahead bytes.
bool mayBeListing(std::span<const uint8_t> head);

}  // namespace pages
