// LPT1, the printer output channel. The environment variable LPT1 says where it goes: a device path
// (default /dev/lp0), a plain file that stands in for the printer (each run appends its job), or
// socket://host[:port] for raw printing to a network print server (port 9100 by default), or an IPP
// printer: ipp://host[:port]/path, ipps://... over TLS, cups:NAME or cups: (printer_ipp.h).
// Every write operation is handed to the destination at once, in one system call where it can be,
// and checked; nothing is held back in the program.
#pragma once

#include <sys/stat.h>

#include <string_view>

#include "os/fatal.h"

namespace printer {

// Run before a write that has to wait for the printer, so that the caller can bring what it shows
// up to date first; the channel itself knows nothing of a screen.
using BeforeBlocking = void (*)();

// Opens the destination in raw mode. One that is not connected (absent, busy, a print server that
// refuses) leaves the channel closed: the probe then fails and opens it again at every retry. One
// that cannot be opened for another reason ends the program with the fatal I/O error report, and
// so does a malformed LPT1 or QAXPRINT_TIMEOUT_MS (the job's write time-out in milliseconds).
// `beforeBlocking` (none when null) runs whenever a write of the probe or the job has to wait.
void openPrinter(BeforeBlocking beforeBlocking = nullptr);

// The name the job has in the printer's queue (IPP): the listing's file name.
void setJobName(std::string_view name);

// The probe's write: opens the destination again if it is closed, locks it for this job (a
// destination locked by another job is a busy printer) and writes the bytes with a short time-out.
// False when the printer does not take them; the failure is taken as a result.
bool tryProbeWrite(std::string_view bytes);

// One write operation of the job. A failure, or a write the printer does not accept within the
// job's time-out, ends the program with the fatal I/O error report (152, 159 or 160).
void send(std::string_view bytes, os::CodeLocation where = os::codeLocation());

// Ends the job on the channel: a print server is told the job is complete, and the job counts as
// printed only once the server has taken all of it (a reset, or bytes it leaves untaken, is a
// device write fault, 160); a device or file is closed with its result checked, which ends the
// job's lock.
void closePrinter(os::CodeLocation where = os::codeLocation());

// What LPT1 stands for, for messages ("/dev/lp0", "socket://printer:9100").
std::string_view destinationName();

// Why the last open or probe found the printer not connected, in a few plain words
// ("no such device", "busy: another job is printing", "connection refused"); empty when it is.
std::string_view notConnectedReason();

// True when the file is the one LPT1 writes to (the same device and inode as the open channel, or
// as the path LPT1 names while it is closed). A print server is no local file: always false.
bool isDestination(const struct stat& file);

}  // namespace printer
