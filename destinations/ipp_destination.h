// LPT1 on a printer of today, through IPP with libcups: ipp://host[:port]/path, ipps://... (the
// same over TLS), cups:NAME (a CUPS destination by name) and cups: (the user's default one).
// One IPP job per run, named after the listing. The document is the PCL stream itself where the
// printer takes PCL; otherwise the stream is laid out as the DeskJet 500C prints it and sent as a
// PDF or as PWG raster pages, each page as soon as it ends.
#pragma once

#include <cups/ipp.h>

#include <memory>
#include <string_view>

#include "destinations/destination.h"
#include "destinations/settings.h"
#include "pages/page_layout.h"

namespace destinations {

// True for the destinations this module serves: ipp:// and ipps:// in any letter case, cups:.
bool isIppDestination(std::string_view lpt1);

// Takes the address apart (a wrong one ends the program). Its look at start finds the printer and
// asks it which document formats it takes: a printer that cannot be reached yet is left for the
// probe; a name that is not found, a printer that takes none of the formats qaxprint can make, a
// refused password or TLS connection end the program. The probe waits the probe's
// time-out for the printer's answer; during the job a printer that takes nothing for the job's
// time-out is gone, and once it has the document it is given twice as long to print it.
std::unique_ptr<Destination> openIppDestination(std::string_view lpt1, const Settings& settings);

// The paper a printer's pages are laid out on: its "media-default" read by the one rule for media
// names (pages::paperForMedia), the filter's too; else the system's default paper.
pages::Paper paperOfPrinter(ipp_t* printerAttributes);

}  // namespace destinations
