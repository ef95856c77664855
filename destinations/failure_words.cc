// The failures of a printer that is not there, and time-outs, in words.
#include "destinations/failure_words.h"

#include <cerrno>
#include <iterator>

namespace destinations {
namespace {

// Columns: errno, the words for a device or print server, the words for an IPP printer (null
// where the IPP printer's connect cannot say so).
struct ReasonRow {
  int err;
  const char* printServerWords;
  const char* printerWords;
};
constexpr ReasonRow kReasons[] = {
    {ENOENT, "no such device", nullptr},
    {ENODEV, "no such device", nullptr},
    {ENXIO, "not switched on or not connected", nullptr},
    {EBUSY, "busy: another program uses it", nullptr},
    {EAGAIN, "busy: it takes nothing now", nullptr},
    {ENOSPC, "out of paper", nullptr},
    {EIO, "printer error: check paper, cover and cable", nullptr},
    {EPIPE, "it went away", nullptr},
    {ECONNRESET, "the print server closed the connection", nullptr},
    {ECONNREFUSED, "connection refused", "connection refused"},
    {ETIMEDOUT, "no answer", "no answer"},
    {EHOSTUNREACH, "the print server cannot be reached", "the printer cannot be reached"},
    {EHOSTDOWN, "the print server is down", "the printer is down"},
    {ENETUNREACH, "the network cannot be reached", "the network cannot be reached"},
    {ENETDOWN, "the network is down", "the network is down"},
};
static_assert(std::size(kReasons) == 15);

}  // namespace

const char* notConnectedWords(int err, Party party) {
  for (const ReasonRow& row : kReasons)
    if (row.err == err)
      return party == Party::PrintServer ? row.printServerWords : row.printerWords;
  return nullptr;
}

std::string durationWords(int ms) {
  if (ms % 1000 != 0) return std::to_string(ms) + " milliseconds";
  return std::to_string(ms / 1000) + (ms == 1000 ? " second" : " seconds");
}

}  // namespace destinations
