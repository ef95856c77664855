// What every destination is opened with, and what reading LPT1 needs: its numbers, and the end
// of the program for an LPT1 that names no printer.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "destinations/destination.h"

namespace destinations {

// What every destination is opened with. QAXPRINT_TIMEOUT_MS sets the job's time-out; the probe's
// and the drain's keep their share of it.
struct Settings {
  int probeTimeoutMs = 0;                   // how long the probe's blank may wait
  int jobTimeoutMs = 0;                     // how long a write of the job may take nothing
  int drainTimeoutMs = 0;                   // how long a print server may take nothing of the end
  BeforeBlocking beforeBlocking = nullptr;  // the caller's work before a write that waits
  ShowJobState showJobState = nullptr;      // the caller's view of a job the printer prints
};

// Ends the program for an LPT1 that names no printer destination (DOS's "path not found").
[[noreturn]] void badDestination(std::string_view lpt1, const std::string& why);

// The number the text writes in decimal digits and nothing else, at most `maxDigits` of them; 0
// for any other text.
int decimalValue(std::string_view text, size_t maxDigits);

}  // namespace destinations
