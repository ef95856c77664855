// LPT1's numbers and the refusal of an LPT1 that names no printer.
#include "destinations/settings.h"

#include <algorithm>

#include "os/doserror.h"
#include "os/fatal.h"

namespace destinations {
namespace {

constexpr std::string_view kAcceptedForms =
    "LPT1 takes a device or file path, socket://HOST, socket://HOST:PORT, socket://[IPV6] or "
    "socket://[IPV6]:PORT with a PORT from 1 to 65535, ipp://HOST[:PORT]/PATH, "
    "ipps://HOST[:PORT]/PATH, cups:NAME or cups:";

}  // namespace

void badDestination(std::string_view lpt1, const std::string& why) {
  os::fatalIoError(os::kPathNotFound,
                   "LPT1 \"" + std::string(lpt1) + "\" is no printer destination: " + why, 0,
                   os::codeLocation(), kAcceptedForms);
}

int decimalValue(std::string_view text, size_t maxDigits) {
  bool digits = !text.empty() && text.size() <= maxDigits &&
                std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  return digits ? std::stoi(std::string(text)) : 0;
}

}  // namespace destinations
