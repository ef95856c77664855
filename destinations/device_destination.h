// A printer on a local path: a device (a printer port, a terminal, a FIFO), opened as it is, or a
// plain file that stands in for the printer, created if missing and appended to.
#pragma once

#include <memory>
#include <string_view>

#include "destinations/destination.h"
#include "destinations/settings.h"

namespace destinations {

// The destination at `path`: a device when the path names one or lies under /dev (never created
// there), else a plain file. Opened at once; see openPrinter.
std::unique_ptr<Destination> openPathDestination(std::string_view path, const Settings& settings);

}  // namespace destinations
