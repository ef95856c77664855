// Whether an input is a printer stream at all: the formats a file given by mistake begins as,
// told by their first bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace pclpreview {

// The longest signature: how many first bytes foreignFormat needs to tell every format.
constexpr size_t kSignatureBytes = 8;

// What the stream that begins with `head` (its first bytes, kSignatureBytes of them unless it is
// shorter) is when it is one of the known formats that are no printer stream ("a PDF document",
// "an ELF program or library"); empty when it is none of them.
std::string_view foreignFormat(std::span<const uint8_t> head);

// Whether more bytes after `head` could still make it one of those formats: false once its bytes
// rule every one of them out, so that a stream that comes slowly need not be waited for.
bool mayBeginForeignFormat(std::span<const uint8_t> head);

}  // namespace pclpreview
