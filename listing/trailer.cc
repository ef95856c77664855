// The author line and the German trailer with the date and time, written into the job's sink.
#include "listing/trailer.h"

#include <cerrno>

#include "listing/glyph_tables.h"
#include "os/doserror.h"
#include "os/fatal.h"

namespace listing {

namespace {

// The author credit: a short name, a blank, 0xB8 (© in PC-850) and a year.
constexpr std::string_view authorCredit = "QAX-Gruppe \xB8" "1993";
static_assert(authorCredit.size() == 16);

timespec systemClock() {
  timespec now{};
  if (clock_gettime(CLOCK_REALTIME, &now) != 0) {
    const int err = errno;
    os::fatalIoError(os::kGeneralFailure, "cannot read the system clock", err, os::codeLocation());
  }
  return now;
}

struct TrailerState {
  ClockSource clock = systemClock;  // where the date and the time are read
};
TrailerState state;

struct ClockReading {
  tm fields;           // the local date and time
  uint16_t hundredths;  // 0 to 99
};

ClockReading readClock() {
  const timespec now = state.clock();
  ClockReading reading{};
  localtime_r(&now.tv_sec, &reading.fields);
  reading.hundredths = static_cast<uint16_t>(now.tv_nsec / 10'000'000);
  return reading;
}

std::string decimal(int value) { return std::to_string(value); }

}  // namespace

std::string twoDigits(uint16_t value) {
  std::string text(value < 10 ? 1 : 0, '0');
  text += std::to_string(value);
  return text;
}

void printAuthorLine(ByteSink& out, SymbolSets& sets) {
  sets.selectPc850(out);
  std::string line = "Ausdruck wurde erstellt mit  QAX-Druck V2.1   written by ";
  line += authorCredit;
  line += "\r\n";
  out.write(line);
  out.write("\n\r\n");
}

void printTrailer(ByteSink& out) {
  out.write("\r\n\n   Das Zeichen ");
  overstrike(out, '<');
  out.write("\xC4\xD9 steht f\x81r Carriage Return !\r\n");

  // One reading gives the date and the time: a trailer printed across midnight shows one moment.
  const ClockReading now = readClock();
  const tm& date = now.fields;
  out.write("\r\n");
  out.write("   Das Dokument wurde am " + std::string(weekdayNames[date.tm_wday]) + ", den " +
            decimal(date.tm_mday) + "." + decimal(date.tm_mon + 1) + "." +
            decimal(date.tm_year + 1900));
  out.write(" um " + twoDigits(static_cast<uint16_t>(date.tm_hour)) + ":" +
            twoDigits(static_cast<uint16_t>(date.tm_min)) + ":" +
            twoDigits(static_cast<uint16_t>(date.tm_sec)) + "." + twoDigits(now.hundredths) +
            " Uhr erstellt.\r\n");
}

void setClockSource(ClockSource source) { state.clock = source; }

}  // namespace listing
