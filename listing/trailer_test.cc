// The author line and the trailer's bytes, with a clock the test sets.
#include "listing/trailer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "listing/glyph_tables.h"
#include "tests/support/memory_sink.h"

namespace {

struct Moment {
  int year, month, day, hour, minute, second, hundredths;
};

timespec toTimespec(const Moment& m) {
  tm fields{};
  fields.tm_year = m.year - 1900;
  fields.tm_mon = m.month - 1;
  fields.tm_mday = m.day;
  fields.tm_hour = m.hour;
  fields.tm_min = m.minute;
  fields.tm_sec = m.second;
  // A few nanoseconds beyond the hundredth: the hundredths are cut, not rounded.
  return {timegm(&fields), m.hundredths * 10'000'000L + 9'999'999L};
}

// The test clock: the moments it gives, one per reading, and what the printer had received at
// each reading. The trailer reads it through a plain function: it is the test's file-level state.
struct TestClock {
  std::vector<timespec> moments;
  std::vector<std::string> wireAtReading;
  const support::MemorySink* printer = nullptr;  // the sink the trailer writes into
};
TestClock testClock;

timespec readTestClock() {
  testClock.wireAtReading.push_back(testClock.printer->bytes());
  const timespec moment = testClock.moments.at(testClock.wireAtReading.size() - 1);
  return moment;
}

const std::string legend = "\r\n\n   Das Zeichen <\b\xc4\xd9 steht f\x81r Carriage Return !\r\n";

struct TrailerRow {
  Moment moment;     // the clock when the trailer reads it
  std::string line;  // the date line after its three leading blanks
};

const TrailerRow trailerRows[] = {
    {{1993, 7, 5, 9, 5, 3, 7},
     "Das Dokument wurde am Montag, den 5.7.1993 um 09:05:03.07 Uhr erstellt."},
    {{1993, 1, 1, 0, 0, 0, 0},
     "Das Dokument wurde am Freitag, den 1.1.1993 um 00:00:00.00 Uhr erstellt."},
    {{1993, 1, 3, 12, 30, 45, 51},
     "Das Dokument wurde am Sonntag, den 3.1.1993 um 12:30:45.51 Uhr erstellt."},
    {{1993, 12, 30, 23, 59, 59, 99},
     "Das Dokument wurde am Donnerstag, den 30.12.1993 um 23:59:59.99 Uhr erstellt."},
    {{2026, 11, 24, 10, 10, 10, 10},
     "Das Dokument wurde am Dienstag, den 24.11.2026 um 10:10:10.10 Uhr erstellt."},
    {{2000, 3, 1, 1, 2, 3, 4},
     "Das Dokument wurde am Mittwoch, den 1.3.2000 um 01:02:03.04 Uhr erstellt."},
    {{2000, 2, 26, 1, 2, 3, 4},
     "Das Dokument wurde am Samstag, den 26.2.2000 um 01:02:03.04 Uhr erstellt."},
};

// The date and the time come from one reading of the clock, taken after the legend is sent: a
// clock that goes on past midnight right after it (the test's gives midnight of 31 December 1993
// at a second reading) changes neither.
TEST(Trailer, LegendWeekdayDateAndTime) {
  setenv("TZ", "UTC", 1);
  tzset();
  listing::setClockSource(readTestClock);
  for (const TrailerRow& row : trailerRows) {
    SCOPED_TRACE(row.line);
    support::MemorySink sink;
    testClock = {{toTimespec(row.moment), toTimespec({1993, 12, 31, 0, 0, 0, 0})}, {}, &sink};
    listing::printTrailer(sink);
    const std::string wire = sink.take();
    EXPECT_EQ(wire, legend + "\r\n   " + row.line + "\r\n");
    ASSERT_EQ(testClock.wireAtReading.size(), 1u);
    EXPECT_TRUE(testClock.wireAtReading[0].ends_with(legend));
  }
}

TEST(Trailer, AuthorLineInPc850) {
  listing::SymbolSets sets;
  support::MemorySink sink;
  listing::printAuthorLine(sink, sets);
  EXPECT_EQ(sink.bytes(),
            "\x1b(12U"
            "Ausdruck wurde erstellt mit  QAX-Druck V2.1   written by QAX-Gruppe \xb8"
            "1993\r\n\n\r\n");
  EXPECT_FALSE(sets.pc8Active());
}

TEST(Trailer, TwoDigits) {
  const std::pair<uint16_t, std::string> rows[] = {
      {0, "00"}, {7, "07"}, {9, "09"}, {10, "10"}, {42, "42"}, {100, "100"}, {65535, "65535"},
  };
  for (const auto& [value, text] : rows) EXPECT_EQ(listing::twoDigits(value), text);
}

}  // namespace
