// qaxprint: prints an HP48 application file (an ".APP" program listing) on an HP DeskJet 500C on
// LPT1. Options, the main screen, the name prompt, then one print job.
#include <cstdio>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/cp437.h"
#include "destinations/destination.h"
#include "listing-printer/file_list.h"
#include "listing-printer/print_job.h"
#include "listing-printer/printer_job.h"
#include "listing/app_name.h"
#include "listing/listing_file.h"
#include "listing/listing_input.h"
#include "os/cmdline.h"
#include "os/fatal.h"
#include "os/program_options.h"
#include "os/text.h"

namespace listing_printer {
namespace {

using listing::Listing;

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

// The listing that listingName names, found in any letter case, given with its extension or not.
void findListing() {
  program.listingPath = listing::resolveListingPath(program.listingName);
  program.listingFound = listingOpens(program.listingPath);
  if (!program.listingFound) tryNameWithItsExtension();
}

void askListingName() {
  while (!program.listingFound) {
    console::moveCursor(20, 8);
    console::writeField(' ', 70);
    console::writeLineEnd();
    console::moveCursor(20, 8);
    console::writeField("File:  ", 20);
    std::string typed;  // the name typed, as the console holds it: code page 437
    if (program.parameterMode) {
      const std::string& first = program.commandLine.params.front();
      console::writeText(first);
      program.listingName = first.substr(0, kParameterNameCapacity);
    } else {
      typed = console::readLine(kTypedNameCapacity);
      // File names are UTF-8, as the terminal's keys are: é, typed or as Alt 1 3 0, finds é.APP.
      program.listingName = console::cp437ToUtf8(typed);
    }
    if (program.listingName.empty()) leaveProgram(3);

    findListing();
    // A name that DOS wrote keeps its letters as code page 437 bytes.
    if (!program.listingFound && !typed.empty() && typed != program.listingName) {
      program.listingName = typed;
      findListing();
    }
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

// The job of the listing the name found, with the options given.
PrintJob foundJob() {
  return {program.listingName, program.listingPath, program.found, program.authorMode,
          program.keepHead};
}

}  // namespace
}  // namespace listing_printer

int main(int argc, char** argv) {
  os::setProgramName("qaxprint");
  // The version needs neither the terminal nor the printer.
  if (argc == 2 && os::isVersionOption(argv[1])) os::showVersion("qaxprint");
  console::setUp();
  destinations::Destination& lpt1 =
      destinations::openPrinter(console::flush, listing_printer::showJobAtThePrinter);
  listing_printer::parseOptions(argc, argv);
  listing_printer::drawMainScreen();
  // A printer on the network may keep its first look waiting: the screen is up before it.
  console::flush();
  lpt1.lookAtStart();
  listing_printer::askListingName();
  listing_printer::printJob(lpt1, listing_printer::foundJob());
}
