// qaxprint's print job from the listing found to the way out of the program.
#include "listing-printer/print_job.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>

#include "console/console.h"
#include "listing-printer/printer_job.h"
#include "listing/listing_job.h"
#include "listing/listing_text.h"
#include "listing/translate.h"
#include "os/doserror.h"
#include "os/fatal.h"
#include "os/text.h"

namespace listing_printer {
namespace {

using listing::Listing;
using listing::TranslationReport;

// A note of the job on the row under the "Printing the file" line, which the way out leaves
// standing; the missing head marker blinks, since the user learns why the head is on paper.
void showNote(const std::string& note, bool warning) {
  if (warning) {
    console::setForeground(console::kYellow + console::kBlink);
    console::writeField(note + " !", 78);
  } else {
    console::writeField("                  " + note + " !");
  }
  console::writeLineEnd();
  if (warning) console::restoreColors();
}

// A binary calculator object holds no listing: it is refused before a sheet is used.
void refuseBinaryObject(const std::string& listingPath) {
  os::fatalIoError(os::kInvalidData,
                   "cannot print " + listingPath + ": it is " + std::string(listing::kBinaryObject),
                   0, os::codeLocation(), std::string(listing::kBinaryObjectHint));
}

// A listing of nothing but blanks and line ends, or one whose printout stops at a Ctrl-Z before
// anything, would eject a blank sheet: the printer gets nothing, and the screen, where the job's
// line would stand, and standard error say why.
[[noreturn]] void leaveWithNothingToPrint(const std::string& listingName) {
  const std::string file = listingName + ".APP";
  console::setWindow(1, 10, 80, 23);
  console::writeText("                  Nothing to print  : " + file + " is empty");
  console::writeLineEnd();
  leaveProgram(0, file + " is empty: nothing was sent to the printer, no sheet used");
}

// A listing that is LPT1's own file would read back its own printout until the disk is full, and
// be lost: it is refused at every open, the first before the printer gets a byte, and the job's
// own, which may find another file under the name after the operator prompt.
void refusePrinterFile(const destinations::Destination& printer, const Listing& listing) {
  if (!printer.isOwnFile(listing.status)) return;
  os::fatalIoError(os::dosError(EACCES, os::IoKind::Open),
                   "cannot print " + listing.file.name() + ": it is the file the printer " +
                       std::string(printer.name()) + " writes to",
                   0, os::codeLocation(), "point LPT1 at another file, or print a copy");
}

// Where a job into a plain file went, as a whole path: a file that stands in for the printer
// shows nothing of the job, and LPT1 may name it relative to a folder the user has left.
std::string appendedFileNote(const destinations::Destination& printer) {
  const std::string name(printer.name());
  struct stat st;
  if (stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || !printer.isOwnFile(st))
    return {};
  char* whole = realpath(name.c_str(), nullptr);
  std::string note = "the job was appended to " + std::string(whole ? whole : name.c_str());
  free(whole);
  return note;
}

}  // namespace

void printJob(destinations::Destination& printer, PrintJob job) {
  console::moveCursor(15, 5);
  console::writeField(' ', 60);
  console::writeLineEnd();
  console::setWindow(1, 10, 80, 23);
  console::clearWindow();
  // The listing the existence test found is looked at whole before the printer gets a byte.
  refusePrinterFile(printer, job.found);
  const listing::ListingForm form = examineListing(job.found.file);
  closeListing(job.found);
  if (form.form == listing::TextForm::BinaryObject) refuseBinaryObject(job.listingPath);
  if (listing::printsNothing(form, job.keepHead)) leaveWithNothingToPrint(job.listingName);
  // The queue shows the file as it is named, whatever letter case found it.
  std::string_view fileName = job.listingPath;
  fileName.remove_prefix(fileName.find_last_of('/') + 1);
  printer.setJobName(fileName);
  probePrinter(printer);
  // From here on the job is under way: a terminal that goes away must not leave half a page in
  // the printer, as Ctrl-Break must not.
  console::setHangupFinishes(true);
  console::setWindow(1, 10, 80, 23);
  console::writeText("                  Printing the file : " + job.listingName + ".APP ");
  console::writeLineEnd();
  // The printer may hold the next writes back: the screen must show the job first.
  console::flush();
  // The translation opens the listing again, after its PC-8 selection: the name may stand for
  // another file after the operator prompt. The probe's blank stands in the first column.
  Listing listing;
  const auto openAgain = [&listing, &form, &job, &printer]() -> listing::ListingBytes {
    listing = listing::openListingFile(job.listingPath);
    refusePrinterFile(printer, listing);
    return {listing.file, form};
  };
  writeListingJob(printer, openAgain, {job.authorMode, job.keepHead, 1},
                  [](const TranslationReport& report) {
                    for (listing::JobNote& note :
                         listing::jobNotes(report, listing::JobOutput::Printed)) {
                      note.words[0] = os::asciiUpper(note.words[0]);  // the screen's capital
                      showNote(note.words, note.level == listing::NoteLevel::Warning);
                    }
                    console::flush();
                  });
  closeListing(listing);
  finishJob(printer);
  // A job into a file says where it went; an IPP printer may have something to say of the job.
  const std::string printerNote = printer.jobNote();
  leaveProgram(0, printerNote.empty() ? appendedFileNote(printer) : printerNote);
}

}  // namespace listing_printer
