// The author line in front of the listing and the German trailer behind it ("+a").
#pragma once

#include <cstdint>
#include <ctime>
#include <iterator>
#include <string>
#include <string_view>

#include "listing/byte_sink.h"
#include "listing/glyph_tables.h"

namespace listing {

// The weekday names, indexed by the day of the week as the clock gives it (0 is Sunday).
inline constexpr std::string_view weekdayNames[] = {
    "Sonntag",     // 0
    "Montag",      // 1
    "Dienstag",    // 2
    "Mittwoch",    // 3
    "Donnerstag",  // 4
    "Freitag",     // 5
    "Samstag",     // 6
};
static_assert(std::size(weekdayNames) == 7);

// The number's decimal digits, with a "0" in front of a single digit (7 gives "07").
std::string twoDigits(uint16_t value);

// The author line in PC-850 and the two empty lines below it; leaves PC-850 selected in `sets`.
void printAuthorLine(ByteSink& out, SymbolSets& sets);

// The carriage-return legend and the weekday, date and time of printing, from one reading of the
// clock taken once the legend is sent.
void printTrailer(ByteSink& out);

// Where the trailer reads the time: clock_gettime(CLOCK_REALTIME) unless a test sets another.
using ClockSource = timespec (*)();
void setClockSource(ClockSource source);

}  // namespace listing
