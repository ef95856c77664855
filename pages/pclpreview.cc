// pclpreview: shows a PCL stream for the HP DeskJet 500C as the printer puts it on paper.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "os/doserror.h"
#include "os/fatal.h"
#include "os/files.h"
#include "os/program_options.h"
#include "os/text.h"
#include "pages/input_format.h"
#include "pages/page_output.h"
#include "pages/paper.h"
#include "pages/preview.h"
#include "pages/text_view.h"

namespace {

using pages::PageFile;

constexpr size_t kReadSize = 64 * 1024;

// Lines of at most 79 columns, so that the help reads on an 80-column terminal.
constexpr const char* kHelp =
    "Usage: pclpreview [OPTION]... [FILE]\n"
    "Lays out a PCL stream for the HP DeskJet 500C, such as qaxprint writes, as the\n"
    "printer prints it in text mode. With no FILE, or when FILE is -, reads standard\n"
    "input.\n"
    "\n"
    "  -o, --output=FILE  write the pages to FILE: NAME.pdf gives one PDF of all\n"
    "                     pages, NAME.png one PNG image per page (NAME-1.png,\n"
    "                     NAME-2.png, ...)\n"
    "      --text         write the text view (UTF-8) to standard output; the\n"
    "                     default without -o\n"
    "      --paper=PAPER  A4 or letter (default: the system's paper, else A4)\n"
    "      --deskjet      draw the glyphs the DeskJet prints: its stand-ins for the\n"
    "                     calculator's characters it lacks, every glyph at full size\n"
    "  -h, --help, /?     show this help and exit\n"
    "      --version      show the version and exit\n";

// The program's own long options; the front end adds --help and --version. Columns: name, its
// argument, getopt's flag (none), the value getopt_long returns.
enum { kText = 256, kPaper, kDeskJet };
constexpr option kLongOptions[] = {
    {"output", required_argument, nullptr, 'o'},
    {"text", no_argument, nullptr, kText},
    {"paper", required_argument, nullptr, kPaper},
    {"deskjet", no_argument, nullptr, kDeskJet},
};
static_assert(std::size(kLongOptions) == 4);
const os::GetoptProgram kProgram = {"pclpreview", kHelp, "o:", kLongOptions};

struct Options {
  std::string input;                   // "" or "-": standard input
  std::string output;                  // "" for none
  PageFile outputKind = PageFile::Pdf;
  bool text = false;                   // write the text view
  std::optional<pages::Paper> paper;  // from --paper
  pages::Look look = pages::Look::Calculator;  // --deskjet: the DeskJet's
};

// A name with the extension in any letter case, and something in front of it.
bool hasExtension(std::string_view name, std::string_view extension) {
  return name.size() > extension.size() && os::endsWithIgnoringCase(name, extension);
}

Options parseOptions(int argc, char** argv) {
  Options options;
  os::OptionReader reader(kProgram, argc, argv);
  std::string argument;
  for (int c; (c = os::nextOption(reader, argument)) != -1;) {
    switch (c) {
      case 'o': options.output = argument; break;
      case kText: options.text = true; break;
      case kDeskJet: options.look = pages::Look::DeskJet; break;
      case kPaper:
        options.paper = pages::paperFromName(argument);
        if (!options.paper)
          os::usageError(kProgram.name, "unknown paper '" + argument + "' (A4 or letter)");
        break;
    }
  }
  options.input = os::onlyOperand(reader);
  if (!options.output.empty()) {
    if (hasExtension(options.output, ".pdf")) options.outputKind = PageFile::Pdf;
    else if (hasExtension(options.output, ".png")) options.outputKind = PageFile::Png;
    else
      os::usageError(kProgram.name, "the output file must end in .pdf or .png: " + options.output);
  } else {
    options.text = true;
  }
  return options;
}

// The stream's first bytes, until they tell whether it is another format or a listing: a pipe may
// hand them over in pieces, and a stream that comes slowly is not held up once they rule both out,
// as a printer stream's first command or first page's end does. `ended` tells that the stream's end
// came within them: a terminal's Ctrl-D is read once, and a second read would wait for more.
std::vector<uint8_t> readHead(int fd, const std::string& name, bool& ended) {
  std::vector<uint8_t> head(pages::kListingLookahead);
  size_t got = 0;
  while (got < head.size() && (pages::mayBeginForeignFormat({head.data(), got}) ||
                               pages::mayBeListing({head.data(), got}))) {
    size_t n = os::readSome(fd, head.data() + got, head.size() - got, name);
    ended = n == 0;
    if (ended) break;
    got += n;
  }
  head.erase(head.begin() + static_cast<std::ptrdiff_t>(got), head.end());
  return head;
}

// A file given by mistake (a PDF, a program, an image, a listing) is refused before any output is
// made.
void refuseForeignFormat(const std::vector<uint8_t>& head, const std::string& name) {
  std::string_view format = pages::foreignFormat(head);
  if (!format.empty())
    os::fatalIoError(os::kInvalidData,
                     name + " is " + std::string(format) + ", not a printer stream (PCL)", 0,
                     os::codeLocation(), "give pclpreview the file that qaxprint printed into");
  if (pages::isListingHead(head))
    os::fatalIoError(os::kInvalidData, name + " is an HP48 listing, not a printer stream (PCL)", 0,
                     os::codeLocation(),
                     "make its printer stream with hp48topcl: hp48topcl " +
                         (name == "standard input" ? std::string("LISTING") : name) +
                         " | pclpreview");
}

// An output that is the input would be written over before it has been read whole, or read back
// without end: refused before anything is read or written, with the input left as it is.
void refuseInputAsOutput(int fd, const std::string& inputName, const Options& options) {
  struct stat input;
  if (fstat(fd, &input) != 0) {
    const int err = errno;
    os::fatalIoError(os::dosError(err, os::IoKind::Read), "cannot read " + inputName, err,
                     os::codeLocation());
  }
  std::string same;
  if (!options.output.empty())
    same = pages::pageFileThatIs(options.outputKind, options.output, input);
  struct stat output;
  if (same.empty() && options.text && S_ISREG(input.st_mode) &&
      fstat(STDOUT_FILENO, &output) == 0 && output.st_dev == input.st_dev &&
      output.st_ino == input.st_ino)
    same = "standard output";
  if (same.empty()) return;
  os::fatalIoError(os::kAccessDenied,
                   "cannot write to " + same + ": it is the input" +
                       (same == inputName ? "" : ", " + inputName),
                   0, os::codeLocation(), "write the pages to another file");
}

}  // namespace

int main(int argc, char** argv) {
  os::setProgramName("pclpreview");
  // Standard output may be the text view: errors go to standard error only.
  os::setDosReport(false);
  Options options = parseOptions(argc, argv);
  pages::Paper paper =
      options.paper.value_or(pages::defaultPaper());
  pages::PageGeometry geometry = pages::geometryFor(paper);

  bool fromStdin = options.input.empty() || options.input == "-";
  std::string inputName = fromStdin ? "standard input" : options.input;
  int fd = fromStdin ? STDIN_FILENO : os::openForReading(options.input.c_str());
  // Waiting for a stream typed at the terminal would look like a program that hangs.
  if (fromStdin && isatty(STDIN_FILENO))
    std::fputs("pclpreview: reading the printer stream from the terminal; end it with Ctrl-D\n",
               stderr);

  refuseInputAsOutput(fd, inputName, options);

  bool ended = false;
  const std::vector<uint8_t> head = readHead(fd, inputName, ended);
  refuseForeignFormat(head, inputName);

  std::unique_ptr<pages::PageOutput> image;
  if (!options.output.empty())
    image = pages::openPageFile(options.outputKind, options.output, geometry, options.look);

  std::string text;
  const pages::PageSink sink = [&](const pages::Page& page) {
    if (image) image->page(page);
    if (options.text) {
      text.clear();
      if (page.number > 1) text += pages::kPageSeparator;
      text += pages::pageText(page);
      os::writeAll(STDOUT_FILENO, text.data(), text.size(), os::IoKind::Write, "standard output");
    }
  };
  pages::LayoutRunPtr run = pages::startLayoutRun(geometry);
  pages::feedLayoutRun(*run, head, sink);
  std::vector<uint8_t> buffer(kReadSize);
  while (size_t n = ended ? 0 : os::readSome(fd, buffer.data(), buffer.size(), inputName))
    pages::feedLayoutRun(*run, {buffer.data(), n}, sink);
  pages::StreamStats stats = pages::finishLayoutRun(*run, sink);

  if (!fromStdin) os::closeFile(fd, os::IoKind::Read, inputName);
  if (image) image->finish();
  std::string warnings = pages::streamWarnings(stats);
  std::fputs(warnings.c_str(), stderr);
  os::exitProgram(0);
}
