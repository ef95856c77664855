// LPT1 and QAXPRINT_TIMEOUT_MS read in one place, and the destination they name made from them.
#include "destinations/destination.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <string>

#include "destinations/device_destination.h"
#include "destinations/ipp_destination.h"
#include "destinations/settings.h"
#include "destinations/socket_destination.h"
#include "os/doserror.h"
#include "os/system.h"

namespace destinations {
namespace {

// The probe asks whether a printer is there at all; during the job a slow printer may hold a
// write back for a while (a page feed, a long graphics line) before it takes more; a print server
// is given time to take the end of the job. QAXPRINT_TIMEOUT_MS sets the job's time-out, and the
// other two keep their share of it.
constexpr int kJobTimeoutMs = 60000;
constexpr int kProbeShare = 20;  // the probe waits 1/20 of the job's time-out: 3 s
constexpr int kDrainShare = 6;   // the end of a print server's job 1/6 of it: 10 s
constexpr int kLongestTimeoutMs = 86400000;  // a day: more is a mistyped value
constexpr const char* kTimeoutVariable = "QAXPRINT_TIMEOUT_MS";

constexpr const char* kDefaultDevice = "/dev/lp0";

struct PrinterState {
  // The destination LPT1 names, owned here. It is deleted only when another takes its place, never
  // at the program's end, so that the end closes nothing itself: the channel stays as the job left
  // it until the process is gone.
  Destination* open = nullptr;
};
PrinterState state;

// The job's time-out from QAXPRINT_TIMEOUT_MS (for a slow printer, or a test that wants failures
// soon), the probe's and the drain's from it.
Settings readSettings(BeforeBlocking beforeBlocking, ShowJobState showJobState) {
  int jobMs = kJobTimeoutMs;
  const char* value = std::getenv(kTimeoutVariable);
  if (value && *value) {
    jobMs = decimalValue(value, 8);
    if (jobMs < 1 || jobMs > kLongestTimeoutMs)
      os::fatalIoError(os::kInvalidData,
                       std::string(kTimeoutVariable) + " \"" + value +
                           "\" is no number of milliseconds from 1 to " +
                           std::to_string(kLongestTimeoutMs),
                       0, os::codeLocation());
  }
  return {std::max(1, jobMs / kProbeShare), jobMs, std::max(1, jobMs / kDrainShare),
          beforeBlocking, showJobState};
}

// A scheme ("lpd://") that is none of the destinations qaxprint knows: taken as a file path, it
// would end up a file named after the printer nobody reads.
bool hasUnknownScheme(std::string_view lpt1) {
  size_t end = lpt1.find("://");
  if (end == std::string_view::npos || end == 0) return false;
  std::string_view scheme = lpt1.substr(0, end);
  return std::isalpha(static_cast<unsigned char>(scheme.front())) &&
         std::all_of(scheme.begin(), scheme.end(), [](char c) {
           return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
         });
}

std::unique_ptr<Destination> openNamed(std::string_view lpt1, const Settings& settings) {
  if (isIppDestination(lpt1)) return openIppDestination(lpt1, settings);
  if (isSocketDestination(lpt1)) return openSocketDestination(lpt1, settings);
  if (hasUnknownScheme(lpt1))
    badDestination(lpt1, "\"" + std::string(lpt1.substr(0, lpt1.find("://") + 3)) +
                             "\" is no kind of printer qaxprint knows");
  return openPathDestination(lpt1, settings);
}

}  // namespace

void Destination::setJobName(std::string_view) {}

std::string Destination::jobNote() const { return {}; }

std::string Destination::notConnectedFix() const { return {}; }

void Destination::lookAtStart() {}

Destination& openPrinter(BeforeBlocking beforeBlocking, ShowJobState showJobState) {
  // A print server or FIFO reader that goes away must show as a write error, not kill us.
  os::ignoreSigpipe();
  delete state.open;
  state.open = nullptr;
  Settings settings = readSettings(beforeBlocking, showJobState);
  const char* lpt1 = std::getenv("LPT1");
  state.open = openNamed(lpt1 && *lpt1 ? lpt1 : kDefaultDevice, settings).release();
  return *state.open;
}

}  // namespace destinations
