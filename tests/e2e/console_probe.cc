// Drives the console from its command line, for the console's end-to-end tests. Each argument is
// one step, done in order:
//   draw       a fixed screen: "Default" (attribute 7), "Yellow" (14) and "Warning !" (142) in
//              rows 1 to 3, a code page 437 box in rows 5 to 7, a text wrapping in the window
//              41,5-60,8, "Bottom right" ending in column 80 of row 24; then the cursor to 1,10
//   break-on   setBreakCheck on
//   break-off  setBreakCheck off
//   keys:N     "Keys:", then N codes from getKey, each as a blank and its decimal number
//   line       "Line: ", then readLine(126) and the line it gave, in brackets
//   poll       "Poll:", then keyAvailable every 20 ms until a key waits, which getKey takes, as
//              qaxprint waits at its printer prompt
//   tone       an 880 Hz tone of 100 ms, then "Tone"
//   hangup-finishes, hangup-ends   setHangupFinishes on or off
//   work:PATH  "Work:", then a dot every 20 ms until PATH exists, as a job that draws as it goes
// At the end a line end, "Done" and a line end; exit code 0.
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "console/console.h"
#include "os/fatal.h"

namespace {

void draw() {
  console::moveCursor(1, 1);
  console::writeField("Default");
  console::moveCursor(1, 2);
  console::setForeground(14);
  console::writeField("Yellow");
  console::moveCursor(1, 3);
  console::setForeground(142);
  console::writeField("Warning !");
  console::restoreColors();

  // ╔═══╗ / ║☺⌂ü║ / ╚═══╝
  constexpr std::string_view kBox[] = {
      "\xC9\xCD\xCD\xCD\xBB",
      "\xBA\x01\x7F\x81\xBA",
      "\xC8\xCD\xCD\xCD\xBC",
  };
  for (int i = 0; i < 3; ++i) {
    console::moveCursor(1, 5 + i);
    console::writeField(kBox[i]);
  }

  console::setWindow(41, 5, 60, 8);
  console::writeField("Window text wraps at column sixty");
  console::setWindow(1, 1, console::kColumns, console::kRows);
  console::moveCursor(69, 24);
  console::writeField("Bottom right");
  console::moveCursor(1, 10);
}

void echoKeys(int count) {
  console::writeField("Keys:");
  for (int i = 0; i < count; ++i) console::writeField(" " + std::to_string(console::getKey()));
}

void echoLine() {
  console::writeField("Line: ");
  const std::string line = console::readLine(126);
  console::writeField("[" + line + "]");
}

void pollKey() {
  console::writeField("Poll:");
  while (!console::keyAvailable()) console::waitMs(20);
  console::writeField(" " + std::to_string(console::getKey()));
}

void tone() {
  console::startTone(880);
  console::waitMs(100);
  console::stopTone();
  console::writeField("Tone");
}

void workUntil(const std::string& path) {
  console::writeField("Work:");
  struct stat st;
  while (stat(path.c_str(), &st) != 0) {
    console::writeField(".");
    console::waitMs(20);
  }
}

}  // namespace

int main(int argc, char** argv) {
  os::setProgramName("console_probe");
  console::setUp();
  for (int i = 1; i < argc; ++i) {
    const std::string_view step = argv[i];
    if (step == "draw") {
      draw();
    } else if (step == "break-on" || step == "break-off") {
      console::setBreakCheck(step == "break-on");
    } else if (step.starts_with("keys:")) {
      echoKeys(std::stoi(std::string(step.substr(5))));
    } else if (step == "line") {
      echoLine();
    } else if (step == "poll") {
      pollKey();
    } else if (step == "tone") {
      tone();
    } else if (step == "hangup-finishes" || step == "hangup-ends") {
      console::setHangupFinishes(step == "hangup-finishes");
    } else if (step.starts_with("work:")) {
      workUntil(std::string(step.substr(5)));
    } else {
      std::fprintf(stderr, "console_probe: unknown step %s\n", argv[i]);
      os::exitProgram(2);
    }
  }
  console::writeLineEnd();
  console::writeField("Done");
  console::writeLineEnd();
  os::exitProgram(0);
}
