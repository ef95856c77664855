// LPT1, the printer output channel, as one object whatever LPT1 names: a device path (default
// /dev/lp0), a plain file that stands in for the printer (each run appends its job),
// socket://host[:port] for raw printing to a network print server (port 9100 by default), or an IPP
// printer: ipp://host[:port]/path, ipps://... over TLS, cups:NAME or cups:.
// Every write operation is handed to the destination at once, in one system call where it can be,
// and checked; nothing is held back in the program.
#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>

#include "listing/byte_sink.h"
#include "os/fatal.h"

namespace destinations {

// Run before a write that has to wait for the printer, so that the caller can bring what it shows
// up to date first; the destination itself knows nothing of a screen.
using BeforeBlocking = void (*)();

// Run while a printer that has the whole job prints it, again whenever the program looks: the
// job's state as the printer reports it ("processing"), and how long the program has waited.
using ShowJobState = void (*)(std::string_view state, int waitedSeconds);

// One kind of printer. Its write (listing::ByteSink) is one write operation of the job: a failure,
// or a write the printer does not accept within the job's time-out, ends the program with the
// fatal I/O error report (152, 159 or 160).
class Destination : public listing::ByteSink {
 public:
  virtual ~Destination() = default;

  // What LPT1 stands for, for messages ("/dev/lp0", "socket://printer:9100").
  virtual std::string_view name() const = 0;

  // The name the job has in the printer's queue (IPP): the listing's file name.
  virtual void setJobName(std::string_view jobName);

  // The first look at a printer on the network, run once the program's first screen is up, since
  // a printer that does not answer holds it for the probe's time-out: what makes the printer of
  // no use for any job (an IPP printer that takes none of qaxprint's formats, a wrong address)
  // ends the program here with the fatal I/O error report. Nothing for the others.
  virtual void lookAtStart();

  // The probe's write: opens the destination again if it is closed, takes it for this job (a
  // destination another job holds is a busy printer) and writes the bytes with a short time-out.
  // False when the printer does not take them; the failure is taken as a result.
  virtual bool probe(std::string_view bytes) = 0;

  // Ends the job: a print server is told the job is complete, and the job counts as printed only
  // once the server has taken all of it (a reset, or bytes it leaves untaken, is a device write
  // fault, 160); a device or file is closed with its result checked, which ends the job's lock; an
  // IPP printer is waited for until it has printed the job. False when the printer turned the
  // whole job away for now (an IPP printer busy with another job): it is not connected, and the
  // next probe that succeeds sends the job again from its start, up to where it was finished.
  virtual bool finish(os::CodeLocation where = os::codeLocation()) = 0;

  // What the user should know of the finished job once the program ends, in a few words; empty
  // for nothing (an IPP printer that no longer reports a job it had whole).
  virtual std::string jobNote() const;

  // Why the last open or probe found the printer not connected, in a few plain words
  // ("no such device", "busy: another job is printing", "connection refused"); empty when it is.
  virtual std::string_view notConnectedReason() const = 0;

  // What the operator does about that reason where it has a fix of its own ("cupsenable
  // deskjet" for a stopped CUPS queue); empty where LPT1 and the manual are the advice.
  virtual std::string notConnectedFix() const;

  // True when the file is the one the destination writes to (the same device and inode as the open
  // channel, or as the path LPT1 names while it is closed). A printer on the network is no local
  // file: always false.
  virtual bool isOwnFile(const struct stat& file) const = 0;
};

// Opens the destination LPT1 names, in raw mode, in place of the one open before. One that is not
// connected (absent, busy, a print server that refuses) is left closed: the probe then fails and
// opens it again at every retry. One that cannot be opened for another reason ends the program with
// the fatal I/O error report, and so does a malformed LPT1 or QAXPRINT_TIMEOUT_MS (the job's write
// time-out in milliseconds). `beforeBlocking` (none when null) runs whenever a write of the probe
// or the job has to wait; `showJobState` (none when null) while a printer prints the job it has.
// The destination stays open until the next openPrinter, which deletes it, or the program's end.
Destination& openPrinter(BeforeBlocking beforeBlocking = nullptr,
                         ShowJobState showJobState = nullptr);

}  // namespace destinations
