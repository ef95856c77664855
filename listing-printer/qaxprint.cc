// qaxprint: prints an HP48 application file (an ".APP" program listing) on an HP DeskJet 500C on
// LPT1. Options, the main screen, the name prompt, then one print job.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "console/console.h"
#include "destinations/destination.h"
#include "listing-printer/file_list.h"
#include "listing/app_name.h"
#include "listing/listing_file.h"
#include "listing/listing_input.h"
#include "listing/listing_job.h"
#include "listing/listing_text.h"
#include "listing-printer/printer_job.h"
#include "listing/translate.h"
#include "os/cmdline.h"
#include "os/doserror.h"
#include "os/fatal.h"
#include "os/system.h"

namespace listing_printer {
namespace {

using listing::Listing;
using listing::TranslationReport;

constexpr size_t kTypedNameCapacity = 25;       // the prompt's field
constexpr size_t kParameterNameCapacity = 255;  // a text's capacity: a whole path as the parameter
constexpr size_t kMaxParameters = 3;

// The credits, the project's name and year: on the main screen's row 24 (31 characters) and under
// the syntax screen (15 characters).
constexpr std::string_view kScreenCredit = "hp48tools project, written 2026";
constexpr std::string_view kSyntaxCredit = "hp48tools, 2026";
static_assert(kScreenCredit.size() == 31);
static_assert(kSyntaxCredit.size() == 15);

struct ListingPrinterState {
  os::CommandLine commandLine;  // the parameters and the program's own path
  std::string listingName;      // the listing's name without ".APP": typed at most 25 characters,
                                // from the first parameter at most 255
  std::string listingPath;      // the file the name was found as, by the existence test
  bool parameterMode = false;   // the next name comes from the first parameter, not the keyboard
  bool authorMode = false;      // "+a": the author line and the trailer are printed
  bool keepHead = false;        // "+k": the listing's head is printed too
  bool listingFound = false;    // the file named by listingName could be opened
  Listing found;                // the file the existence test opened, examined before the job
};
ListingPrinterState program;

[[noreturn]] void showSyntax() {
  console::writeLineEnd();
  console::writeField("QAX-PRINT  Version 2.1", 45);
  console::writeLineEnd();
  console::writeLineEnd();
  console::writeField("Syntax:     " + program.commandLine.programPath + " [File].APP  [+a,+k]");
  console::writeLineEnd();
  console::writeLineEnd();
  console::writeField("Option:  +a  activate the date and Author-Message in the listing.");
  console::writeLineEnd();
  console::writeField("         +k  prints the listing with the QAX-head from the QAX-programm.");
  console::writeLineEnd();
  console::writeLineEnd();
  console::writeLineEnd();
  console::writeField(
      "Das Programm wandelt ein QAX-Application-File in ein brauchbares Druckformat");
  console::writeLineEnd();
  console::writeField(
      "um und  gibt das konvertierte File auf dem Drucker aus. Es werden fast alle");
  console::writeLineEnd();
  // 0x81 is the ü of code page 437.
  console::writeField(
      "alle Zeichen \x81"
      "bersetzt, da dieses Programm speziell f\x81r den Drucker");
  console::writeLineEnd();
  console::setForeground(console::kYellow);
  console::writeField(" HP Deskjet 500C ");
  console::restoreColors();
  console::writeField("geschrieben wurde.");
  console::writeLineEnd();
  console::writeField(kSyntaxCredit, 80);
  console::writeLineEnd();
  os::exitProgram(2);
}

void parseOptions(int argc, const char* const* argv) {
  // Ctrl-Break is an ordinary key here: it must not end a job half printed.
  console::setBreakCheck(false);
  program.listingName.clear();
  program.listingPath.clear();
  program.parameterMode = false;
  program.authorMode = false;
  program.keepHead = false;
  program.listingFound = false;

  program.commandLine = os::parseCommandLine(argc, argv);
  const auto& params = program.commandLine.params;
  if (params.empty()) return;
  if (params.size() > kMaxParameters) showSyntax();
  program.parameterMode = true;
  for (const std::string& p : params) {
    if (os::isHelpOption(p)) showSyntax();
    if (p == "+a" || p == "+A") program.authorMode = true;
    else if (p == "+k" || p == "+K") program.keepHead = true;
    // An option that is not known would print without it: the syntax screen says which there are,
    // before a sheet is used. A listing whose name begins so is reached as ./-NAME.
    else if (os::looksLikeOption(p, '-') || os::looksLikeOption(p, '+')) showSyntax();
  }
}

void drawMainScreen() {
  console::clearWindow();
  console::setWindow(1, 24, 80, 25);
  console::writeField(kScreenCredit, 79);
  console::writeLineEnd();
  console::setWindow(1, 1, 80, 23);
  console::writeLineEnd();
  console::writeField("QAX-Print  V2.1", 43);
  console::writeLineEnd();
  console::writeLineEnd();
  console::writeField("        Converts a QAX.APP-File and prints the listing");
  console::writeLineEnd();
  console::writeLineEnd();
  console::writeField("Insert File-Name !                     (Quit = ENTER !)", 75);
  console::writeLineEnd();
}

// The existence test: the listing can be opened for reading and is a regular file. Its failures
// are the answer, not errors. DOS could open only files here; Linux opens directories, FIFOs and
// devices too, which are not found. The file found stays open until the job has examined it.
bool listingOpens(const std::string& path) {
  return openRegularListing(path, program.found);
}

// A name given as the file list shows it, extension included ("DEMO.APP"), that is not found with
// ".APP" appended once more: the name without its extension, when that finds the file. The name
// then stands for the listing as if typed without it.
void tryNameWithItsExtension() {
  const std::string& name = program.listingName;
  if (!listing::hasAppExtension(name)) return;
  std::string stem = listing::listingNameOf(name);
  if (stem.ends_with('/')) return;
  std::string path = listing::resolveListingPath(stem);
  if (!listingOpens(path)) return;
  program.listingName = stem;
  program.listingPath = path;
  program.listingFound = true;
}

void askListingName() {
  while (!program.listingFound) {
    console::moveCursor(20, 8);
    console::writeField(' ', 70);
    console::writeLineEnd();
    console::moveCursor(20, 8);
    console::writeField("File:  ", 20);
    if (program.parameterMode) {
      const std::string& first = program.commandLine.params.front();
      console::writeField(first);
      program.listingName = first.substr(0, kParameterNameCapacity);
    } else {
      program.listingName = console::readLine(kTypedNameCapacity);
    }
    if (program.listingName.empty()) leaveProgram(3);

    program.listingPath = listing::resolveListingPath(program.listingName);
    program.listingFound = listingOpens(program.listingPath);
    if (!program.listingFound) tryNameWithItsExtension();
    if (program.listingFound) return;
    if (program.parameterMode) {
      console::setForeground(console::kYellow + console::kBlink);
      console::moveCursor(15, 5);
      console::writeField("Wrong file parameter:    File not found !");
      console::writeLineEnd();
      console::restoreColors();
      program.parameterMode = false;
    } else {
      console::moveCursor(27, 12);
      console::writeField("File not found !");
      console::writeLineEnd();
    }
    listApplicationFiles();
  }
}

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
void refuseBinaryObject() {
  os::fatalIoError(os::kInvalidData,
                   "cannot print " + program.listingPath + ": it is " + std::string(listing::kBinaryObject),
                   0, os::codeLocation(), std::string(listing::kBinaryObjectHint));
}

// A listing of nothing but blanks and line ends would eject a blank sheet: the printer gets
// nothing, and the screen, where the job's line would stand, and standard error say why.
[[noreturn]] void leaveWithNothingToPrint() {
  const std::string file = program.listingName + ".APP";
  console::setWindow(1, 10, 80, 23);
  console::writeField("                  Nothing to print  : " + file + " is empty");
  console::writeLineEnd();
  leaveProgram(0, file + " is empty: nothing was sent to the printer, no sheet used");
}

// A listing that is LPT1's own file would read back its own printout until the disk is full, and
// be lost: it is refused at every open, the first before the printer gets a byte, and the job's
// own, which may find another file under the name after the operator prompt.
void refusePrinterFile(const Listing& listing) {
  if (!destinations::destination().isOwnFile(listing.status)) return;
  os::fatalIoError(os::dosError(EACCES, os::IoKind::Open),
                   "cannot print " + listing.path + ": it is the file the printer " +
                       std::string(destinations::destination().name()) + " writes to",
                   0, os::codeLocation(), "point LPT1 at another file, or print a copy");
}

// Where a job into a plain file went, as a whole path: a file that stands in for the printer
// shows nothing of the job, and LPT1 may name it relative to a folder the user has left.
std::string appendedFileNote() {
  const std::string name(destinations::destination().name());
  struct stat st;
  if (stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
      !destinations::destination().isOwnFile(st))
    return {};
  char* whole = realpath(name.c_str(), nullptr);
  std::string note = "the job was appended to " + std::string(whole ? whole : name.c_str());
  free(whole);
  return note;
}

[[noreturn]] void printJob() {
  console::moveCursor(15, 5);
  console::writeField(' ', 60);
  console::writeLineEnd();
  console::setWindow(1, 10, 80, 23);
  console::clearWindow();
  // The listing the existence test found is looked at whole before the printer gets a byte.
  refusePrinterFile(program.found);
  const listing::ListingForm form = examineListing(program.found);
  closeListing(program.found);
  if (form.form == listing::TextForm::BinaryObject) refuseBinaryObject();
  if (form.blank) leaveWithNothingToPrint();
  // The queue shows the file as it is named, whatever letter case found it.
  std::string_view fileName = program.listingPath;
  fileName.remove_prefix(fileName.find_last_of('/') + 1);
  destinations::Destination& lpt1 = destinations::destination();
  lpt1.setJobName(fileName);
  probePrinter(lpt1);
  // From here on the job is under way: a terminal that goes away must not leave half a page in
  // the printer, as Ctrl-Break must not.
  console::setHangupFinishes(true);
  console::setWindow(1, 10, 80, 23);
  console::writeField("                  Printing the file : " + program.listingName + ".APP ");
  console::writeLineEnd();
  // The printer may hold the next writes back: the screen must show the job first.
  console::flush();
  // The translation opens the listing again, after its PC-8 selection: the name may stand for
  // another file after the operator prompt. The probe's blank stands in the first column.
  Listing listing;
  const auto openAgain = [&listing, &form]() -> const Listing& {
    listing = listing::openListingFile(program.listingPath);
    refusePrinterFile(listing);
    listing.form = form;
    return listing;
  };
  writeListingJob(lpt1, openAgain, {program.authorMode, program.keepHead, 1},
                  [](const TranslationReport& report) {
                    if (report.head == listing::HeadResult::Missing) {
                      std::string note = listing::missingHeadNote("was printed");
                      note[0] = 'N';  // the screen's sentence begins with a capital
                      showNote(note, true);
                    }
                    if (report.unprintable > 0)
                      showNote(listing::unprintableNote(report.unprintable, "printed"), false);
                    if (report.strayBytes > 0)
                      showNote(listing::strayBytesNote(report.strayBytes, "printed"), false);
                    console::flush();
                  });
  closeListing(listing);
  finishJob(lpt1);
  // A job into a file says where it went; an IPP printer may have something to say of the job.
  const std::string printerNote = lpt1.jobNote();
  leaveProgram(0, printerNote.empty() ? appendedFileNote() : printerNote);
}

}  // namespace
}  // namespace listing_printer

int main(int argc, char** argv) {
  os::setProgramName("qaxprint");
  // The version needs neither the terminal nor the printer.
  if (argc == 2 && os::isVersionOption(argv[1])) {
    std::printf("qaxprint %s\n", std::string(os::version()).c_str());
    os::exitProgram(0);
  }
  console::setUp();
  destinations::openPrinter(console::flush, listing_printer::showJobAtThePrinter);
  listing_printer::parseOptions(argc, argv);
  listing_printer::drawMainScreen();
  // A printer on the network may keep its first look waiting: the screen is up before it.
  console::flush();
  destinations::destination().lookAtStart();
  listing_printer::askListingName();
  listing_printer::printJob();
}
