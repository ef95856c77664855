// The print job's ends: the probe with its operator prompt, the job's last bytes and the way out.
#include "listing-printer/printer_job.h"

#include <cstdint>
#include <string>

#include "console/console.h"
#include "listing-printer/printer_hint.h"
#include "os/fatal.h"

namespace listing_printer {
namespace {

constexpr int kPollMs = 50;  // between two looks at the keyboard while the operator prompt waits
// The hint's row of the prompt's window (screen row 19, left empty by the prompt), and the longest
// line the row takes, with a blank at each end.
constexpr int kHintRow = 10;
constexpr size_t kHintWidth = 78;
// The row of the job's state at the printer in the job's window (screen row 13), and its width.
constexpr int kJobStateRow = 4;
constexpr int kJobStateWidth = 79;

void showOperatorPrompt() {
  console::writeLineEnd();
  console::writeLineEnd();
  console::writeField("Attention:  No printer connection!", 60);
  console::writeLineEnd();
  console::setForeground(console::kYellow + console::kBlink);
  console::writeLineEnd();
  console::writeField(" activate printer !", 50);
  console::writeLineEnd();
  console::writeLineEnd();
  console::writeLineEnd();
  console::restoreColors();
  console::writeField("Press a key !                  (Quit = ESC ! )", 80);
  console::writeLineEnd();
}

// Where the printer was looked for, why it is not there and what to do, as the screen and
// standard error both say it.
std::string whereAndWhy(const destinations::Destination& printer) {
  return notConnectedLine(printer.name(), printer.notConnectedReason(), kHintWidth,
                          printer.notConnectedFix());
}

// The line centred under the prompt in the start-up attribute: the prompt alone does not say
// that LPT1 chooses the printer.
void showWhereAndWhy(const std::string& line) {
  console::moveCursor(1, kHintRow);
  console::writeField(line, static_cast<int>((console::kColumns + line.size()) / 2));
  console::writeLineEnd();
}

// Rows 13 to 25, cleared on the way out of the program.
void clearLowerScreen() {
  console::setWindow(1, 13, 80, 25);
  console::clearWindow();
}

}  // namespace

// The operator prompt with where and why, until a key; ESC ends the program with exit code 1.
void awaitOperator(const destinations::Destination& printer) {
  showOperatorPrompt();
  const std::string line = whereAndWhy(printer);
  showWhereAndWhy(line);
  console::flush();
  while (!console::keyAvailable()) console::waitMs(kPollMs);
  uint8_t key = console::getKey();
  console::clearWindow();
  // The screen is cleared on the way out: standard error keeps the line as it was shown.
  if (key == console::kKeyEscape) {
    clearLowerScreen();
    os::fatalError(1, line);
  }
}

void probePrinter(destinations::Destination& printer) {
  for (;;) {
    // The probe may block for its time-out: the screen must be up to date before it.
    console::flush();
    if (printer.probe(" ")) return;
    awaitOperator(printer);
  }
}

void finishJob(destinations::Destination& printer) {
  while (!printer.finish()) {
    console::setWindow(1, 10, 80, 23);
    console::clearWindow();
    awaitOperator(printer);
    probePrinter(printer);
  }
}

void showJobAtThePrinter(std::string_view state, int waitedSeconds) {
  console::moveCursor(1, kJobStateRow);
  const std::string line = "                  With the printer  : " + std::string(state) + ", " +
                           std::to_string(waitedSeconds) + " s";
  console::writeField(line);
  console::writeField(' ', kJobStateWidth - static_cast<int>(line.size()));
  console::flush();
}

void leaveProgram(int exitCode, std::string_view note) {
  clearLowerScreen();
  os::exitProgram(exitCode, note);
}

}  // namespace listing_printer
