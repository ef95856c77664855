// A network print server that takes raw bytes over TCP: socket://host[:port] (AppSocket, the HP
// JetDirect raw port 9100 by default).
#pragma once

#include <memory>
#include <string_view>

#include "destinations/destination.h"
#include "destinations/settings.h"

namespace destinations {

// True for LPT1 values with the socket:// scheme, in any letter case.
bool isSocketDestination(std::string_view lpt1);

// The print server of socket://HOST[:PORT] or socket://[IPV6][:PORT], nothing before or after; the
// program ends on anything else, so that a mistyped port never prints somewhere else. Connected
// at once; see openPrinter.
std::unique_ptr<Destination> openSocketDestination(std::string_view lpt1,
                                                   const Settings& settings);

}  // namespace destinations
