// lcdpage: the user types up to seven lines of 22 characters into a box that mirrors the HP48SX
// display; on Escape the program that shows them on the calculator is written under a name.
#include <algorithm>
#include <iterator>
#include <string>

#include "console/console.h"
#include "display-writer/box_editor.h"
#include "display-writer/program_file.h"
#include "os/cmdline.h"
#include "os/fatal.h"
#include "os/program_options.h"
#include "os/text.h"

namespace {

constexpr int kInstructionColumn = 26;
constexpr size_t kNameCapacity = 255;
constexpr size_t kShortNameLength = 8;
// The cursor's row at the end, where the shell's prompt comes: row 16, or the row under the box's
// bottom border where the box reaches row 16 (the prompt layout, a title that wraps).
constexpr int kFinalRow = 16;

struct FlowState {
  std::string programName;  // as given or typed: no trimming, no change of case
  bool boxDrawn = false;    // the box is on the screen: the way out places the cursor below it
};
FlowState flow;

std::string upperCaseName(const std::string& text) {
  std::string upper = text;
  for (char& c : upper) c = os::asciiUpper(c);
  return upper;
}

std::string firstEight(const std::string& text) { return text.substr(0, kShortNameLength); }

void askProgramName() {
  console::writeLineEnd();
  console::writeField("What do you want the HP program to be called?  (4 or 5 chars is best)");
  console::writeLineEnd();
  flow.programName = console::readLine(kNameCapacity);
}

// The instructions, one line beside each row of the box, from its top border down.
void showInstructions(int boxTop) {
  const std::string lines[] = {
      "To get special characters, you have to give their code.",
      "Find the HP charachter codes 128-255. (p 696 in my",
      "manual) Now, hold down the alt key and type the char-",
      "acter's code that you want.  i.e. to get THETA, hold",
      "down alt, type 149, release alt. The box shows THETA",
      "as the HP48sx will; its characters can be typed too.",
      "When done, transfer with kermit (use defaults).",
      "To make these instructions dissapear, next time you",
      "run this, use \"lcdpage " + firstEight(flow.programName) + "\", or whatever.      =)",
  };
  static_assert(std::size(lines) == 9);
  for (size_t k = 0; k < std::size(lines); ++k) {
    console::moveCursor(kInstructionColumn, boxTop + static_cast<int>(k));
    console::writeField(lines[k]);
    console::writeLineEnd();
  }
}

// How to use the program, at the cursor, as qaxprint's syntax screen is; exit code 2.
[[noreturn]] void showUsage(const std::string& programPath) {
  const std::string lines[] = {
      "",
      "LCD-PAGE: a display page for the HP48SX, written as a calculator program",
      "",
      "Syntax:     " + programPath + " [Name]",
      "",
      "  Name  the file the program is written to, as given (no extension is added).",
      "        Without it lcdpage asks for the name and shows how to type special",
      "        characters beside the box; an empty name writes to standard output.",
      "        A name that begins with - is given as ./-NAME.",
      "",
      "  --help, -h, /?  this help;  --version  the version.",
      "",
      "Type into the box; Escape writes the program.  Keys are read from the terminal,",
      "not from standard input.  See man lcdpage.",
  };
  static_assert(std::size(lines) == 14);
  for (const std::string& line : lines) {
    console::writeField(line);
    console::writeLineEnd();
  }
  os::exitProgram(2);
}

// The cursor where the shell's prompt comes, at Escape and at Ctrl-C alike: below the box, or at
// the start of the row after the name prompt.
void placeCursorForTheShell() {
  if (!flow.boxDrawn) {
    const int next = console::cursorRow() + 1;
    console::setWindow(1, 1, console::kColumns, console::kRows);
    console::moveCursor(1, std::min(next, console::kRows));
    return;
  }
  // The editing window reaches down to the box's bottom border, as the DOS program set it.
  const int belowTheBox = console::state().window.bottom + 1;
  console::setWindow(1, 1, console::kColumns, console::kRows);
  console::moveCursor(1, std::min(std::max(kFinalRow, belowTheBox), console::kRows));
}

}  // namespace

int main(int argc, char** argv) {
  os::setProgramName("lcdpage");
  os::CommandLine commandLine = os::parseCommandLine(argc, argv);
  // The version needs no terminal.
  if (commandLine.params.size() == 1 && os::isVersionOption(commandLine.params[0]))
    os::showVersion("lcdpage");
  console::setUp();
  console::setBreakLeaves(placeCursorForTheShell);
  // An option it does not know would name the program's file: the usage says there are none. A
  // file whose name begins with "-" is written as ./-NAME.
  for (const std::string& p : commandLine.params)
    if (os::isHelpOption(p) || os::looksLikeOption(p, '-')) showUsage(commandLine.programPath);
  // Every key from the moment the name is known is the box's, keys typed ahead included.
  if (commandLine.params.size() == 1) {
    flow.programName = commandLine.params[0].substr(0, kNameCapacity);
    display_writer::typeCalculatorCharacters();
    console::clearWindow();
  } else {
    console::clearWindow();
    askProgramName();
    display_writer::typeCalculatorCharacters();
  }
  display_writer::createProgramFile(flow.programName);

  console::writeField("Creating HP program ");
  console::writeField(upperCaseName(flow.programName));
  console::writeField("...");
  console::writeLineEnd();
  console::writeLineEnd();
  console::writeField("Hit escape when finished");
  console::writeLineEnd();

  display_writer::drawBox(commandLine.params.empty() ? showInstructions : nullptr);
  flow.boxDrawn = true;
  display_writer::editDisplay();
  // Standard output may be the same terminal: the box is drawn before the program goes there.
  console::flush();
  display_writer::writeCalculatorProgram(display_writer::displayGrid());
  display_writer::closeProgramFile();

  placeCursorForTheShell();
  os::exitProgram(0);
}
