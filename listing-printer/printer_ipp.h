// LPT1 on a printer of today, through IPP with libcups: ipp://host[:port]/path, ipps://... (the
// same over TLS), cups:NAME (a CUPS destination by name) and cups: (the user's default one).
// One IPP job per run, named after the listing. The document is the PCL stream itself where the
// printer takes PCL; otherwise the stream is laid out as the DeskJet 500C prints it and sent as a
// PDF or as PWG raster pages, each page as soon as it ends.
#pragma once

#include <string>
#include <string_view>

#include "os/fatal.h"

namespace printer::ipp {

// True for the destinations this module serves.
bool isIppDestination(std::string_view lpt1);

// Finds the printer and asks it which document formats it takes. A printer that cannot be reached
// yet is left for the probe; a wrong address, a printer that takes none of the formats qaxprint
// can make, a refused password or TLS connection end the program.
// The probe waits `probeTimeoutMs` for the printer's answer; during the job a printer that takes
// nothing for `jobTimeoutMs` is gone, and once it has the document it is given twice as long to
// print it. `beforeBlocking` (none when null) runs before the wait for the printer's answer to the
// job.
void open(std::string_view lpt1, int probeTimeoutMs, int jobTimeoutMs, void (*beforeBlocking)());

// The job's name and its owner's, as the printer's queue shows them.
void setJobName(std::string_view name);

// Asks the printer again; if it is there, accepts jobs and is not stopped, starts the job and
// writes `bytes` as the first of the document. False when the printer is not connected.
bool probeWrite(std::string_view bytes);

// The next write operation of the document. A printer that went away is a fatal device fault.
void send(std::string_view bytes, os::CodeLocation where);

// Ends the document, waits until the printer has accepted it, then until it has printed the job
// or a time-out has passed. A job the printer aborts or cancels is a device fault (160), a printer
// out of paper is 159.
void finish(os::CodeLocation where);

// Why the last probe found no printer, in a few plain words ("connection refused", "stopped");
// empty when it found one.
const std::string& notConnectedReason();

}  // namespace printer::ipp
