// Small text helpers: UTF-8 encoding, and ASCII letter case for names and options that DOS and
// URLs take in any case. The case rules are ASCII's alone, whatever the locale says.
#pragma once

#include <string>
#include <string_view>

namespace os {

// Appends the UTF-8 form of the code point `c` (one to four bytes).
void appendUtf8(std::string& out, char32_t c);

// The letter in the other case, or `c` itself when it is no ASCII letter.
constexpr char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
constexpr char asciiUpper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

// The text in small letters.
std::string asciiLowered(std::string_view text);

// Comparisons in which ASCII letters match in either case.
bool equalsIgnoringCase(std::string_view a, std::string_view b);
bool startsWithIgnoringCase(std::string_view text, std::string_view head);
bool endsWithIgnoringCase(std::string_view text, std::string_view tail);

}  // namespace os
