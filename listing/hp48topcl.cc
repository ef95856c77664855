// hp48topcl: writes the PCL stream that qaxprint sends to the DeskJet 500C for a listing, with no
// terminal and no printer: to standard output or a file, for scripts and for the CUPS filter.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <iterator>
#include <string>
#include <string_view>

#include "listing/listing_input.h"
#include "listing/listing_job.h"
#include "listing/listing_text.h"
#include "listing/stream_file.h"
#include "listing/stream_sink.h"
#include "os/doserror.h"
#include "os/fatal.h"
#include "os/program_options.h"
#include "os/system.h"

namespace {

// Lines of at most 79 columns, so that the help reads on an 80-column terminal.
constexpr const char* kHelp =
    "Usage: hp48topcl [OPTION]... [FILE]\n"
    "Writes the PCL stream that qaxprint sends to an HP DeskJet 500C for the HP48\n"
    "listing FILE (an .APP file), byte for byte, to standard output. With no FILE,\n"
    "or when FILE is -, reads standard input.\n"
    "\n"
    "  -a, --author       add the author line and the trailer with the date and\n"
    "                     time (qaxprint's +a)\n"
    "  -k, --keep-head    print the listing's head too, everything before the head\n"
    "                     marker /V (qaxprint's +k)\n"
    "  -o, --output=FILE  write the stream to FILE instead of standard output; -o -\n"
    "                     writes it to standard output even on a terminal\n"
    "  -h, --help, /?     show this help and exit\n"
    "      --version      show the version and exit\n";

// The program's own long options; the front end adds --help and --version. Columns: name, its
// argument, getopt's flag (none), the value getopt_long returns.
constexpr option kLongOptions[] = {
    {"author", no_argument, nullptr, 'a'},
    {"keep-head", no_argument, nullptr, 'k'},
    {"output", required_argument, nullptr, 'o'},
};
static_assert(std::size(kLongOptions) == 3);
const os::GetoptProgram kProgram = {"hp48topcl", kHelp, "ako:", kLongOptions};

struct Options {
  std::string input;               // "" or "-": standard input
  std::string output;              // "" or "-": standard output ("-" even on a terminal)
  listing::JobSettings settings;   // -a and -k
};

// A note of the job: a line on standard error.
void tell(const std::string& note) {
  const std::string line = "hp48topcl: " + note + "\n";
  std::fputs(line.c_str(), stderr);
}

Options parseOptions(int argc, char** argv) {
  Options options;
  os::OptionReader reader(kProgram, argc, argv);
  std::string argument;
  for (int c; (c = os::nextOption(reader, argument)) != -1;) {
    switch (c) {
      case 'a': options.settings.authorMode = true; break;
      case 'k': options.settings.keepHead = true; break;
      case 'o': options.output = argument; break;
    }
  }
  options.input = os::onlyOperand(reader);
  return options;
}

// The stream's destination: standard output, or the file -o names.
struct Output {
  bool toStdout = true;    // standard output, not a file of -o
  int fd = STDOUT_FILENO;  // where the stream is written
  std::string name;        // its name in messages
};

// Opens the output, which may not be the listing itself.
Output openOutput(const Options& options, const listing::Listing& input) {
  Output out;
  out.toStdout = options.output.empty() || options.output == "-";
  out.name = out.toStdout ? "standard output" : options.output;
  struct stat file;
  if (out.toStdout ? fstat(STDOUT_FILENO, &file) == 0 : stat(options.output.c_str(), &file) == 0)
    listing::refuseListingAsOutput(input, file, out.name);
  if (!out.toStdout) out.fd = listing::createStreamFile(options.output);
  return out;
}

// The job's bytes into the output, and what qaxprint shows on its screen after the listing.
void writeStream(const Output& out, listing::Listing& input, const Options& options) {
  listing::FileSink sink(out.fd, out.name);
  const listing::TranslationReport report =
      listing::writeListingJob(sink, input, options.settings);
  sink.flush();
  for (const listing::JobNote& note : listing::jobNotes(report, listing::JobOutput::Written))
    tell(note.words);
}

}  // namespace

int main(int argc, char** argv) {
  os::setProgramName("hp48topcl");
  // Standard output is the stream: errors go to standard error only.
  os::setDosReport(false);
  os::ignoreSigpipe();
  // A file past the size limit is a failed write, whose way out removes a file the run made.
  os::ignoreSigxfsz();
  const Options options = parseOptions(argc, argv);
  // Printer commands on a terminal only garble its screen; a pipe or a file is what was meant.
  if (options.output.empty() && isatty(STDOUT_FILENO))
    os::usageError(kProgram.name, "the printer stream is not written to a terminal: give -o "
                                  "FILE, or -o - to write it there");
  // A listing typed at the terminal is no listing a user would wait for without knowing.
  if ((options.input.empty() || options.input == "-") && isatty(STDIN_FILENO))
    std::fputs("hp48topcl: reading the listing from the terminal; end it with Ctrl-D\n", stderr);
  // Nor is a FIFO that no program writes to yet.
  listing::Listing input = listing::openListingInput(options.input, [&options] {
    tell("waiting for a program to write the listing into the FIFO " + options.input);
  });
  input.form = listing::examineListing(input.file);
  if (input.form.form == listing::TextForm::BinaryObject)
    os::fatalError(os::kInvalidData, input.name + " is " + std::string(listing::kBinaryObject) +
                                         " (" + std::string(listing::kBinaryObjectHint) + ")");
  const Output out = openOutput(options, input);
  // qaxprint sends nothing for a listing with nothing to print: no sheet is used for it.
  if (input.form.blank)
    tell(input.name + " " + std::string(listing::kNothingToPrint) + ", no stream written");
  else
    writeStream(out, input, options);
  if (!out.toStdout) listing::keepStreamFile(out.fd, out.name);
  os::exitProgram(0);
}
