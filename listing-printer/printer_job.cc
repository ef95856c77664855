#include "listing-printer/printer_job.h"

#include <cstdint>

#include "console/console.h"
#include "listing-printer/printer_channel.h"
#include "os/fatal.h"

namespace listing {
namespace {

constexpr uint8_t kEscape = 27;
constexpr int kPollMs = 50;  // between two looks at the keyboard while the operator prompt waits

void showOperatorPrompt() {
  console::writeLineEnd();
  console::writeLineEnd();
  console::writeField("Attention:  No printer connection!", 60);
  console::writeLineEnd();
  console::setForeground(142);
  console::writeLineEnd();
  console::writeField(" activate printer !", 50);
  console::writeLineEnd();
  console::writeLineEnd();
  console::writeLineEnd();
  console::restoreColors();
  console::writeField("Press a key !                  (Quit = ESC ! )", 80);
  console::writeLineEnd();
}

}  // namespace

void probePrinter() {
  for (;;) {
    // The probe may block for its time-out: the screen must be up to date before it.
    console::flush();
    if (printer::tryProbeWrite(" ")) return;
    showOperatorPrompt();
    console::flush();
    while (!console::keyAvailable()) console::waitMs(kPollMs);
    uint8_t key = console::getKey();
    console::clearWindow();
    if (key == kEscape) leaveProgram(1);
  }
}

void finishJob() {
  printer::send("\x1b(10U");
  printer::send("\f");
  printer::closePrinter();
}

void leaveProgram(int exitCode) {
  console::setWindow(1, 13, 80, 25);
  console::clearWindow();
  os::exitProgram(exitCode);
}

}  // namespace listing
