// The terminal driver between the console's logic and the controlling terminal: raw mode, keys,
// the tone, and each update's bytes from the renderer.
#pragma once

#include <cstdint>
#include <string>

#include "console/console.h"
#include "console/render.h"

namespace console {

// What the console learns of the terminal at start.
struct TerminalStart {
  int column = 1, row = 1;  // the cursor's console position
  uint8_t eraseByte = 127;  // the byte its Backspace sends (termios VERASE)
  int reportedRow = 0, reportedColumn = 0;  // its answer to the cursor query; 0: none came
};

// Opens /dev/tty in raw mode and finds where the console stands. False with the reason in
// `error` when there is no terminal.
bool openTerminal(TerminalStart& start, std::string& error);

// Sends what changed, in one write. `othersWriteNext`: something else may write to the terminal
// now (standard output on the same terminal), so its cursor and attribute are not trusted after.
void updateTerminal(const ConsoleState& state, Changes& changes, bool othersWriteNext = false);

// Waits up to `timeoutMs` (-1: no limit, 0: no wait) for key bytes and appends them to `bytes`.
// A resize ends the wait (the next update draws the console again); a SIGINT sets `interrupted`.
void readTerminal(int timeoutMs, std::string& bytes, bool& interrupted);

// As readTerminal, for a pause rather than a key wait: on a terminal that has gone it only waits.
void pauseTerminal(int timeoutMs, std::string& bytes, bool& interrupted);

// Sounds a tone of `hertz` for `milliseconds` (the bell; its pitch on the Linux console).
void terminalTone(int hertz, int milliseconds);

// Off: a hang-up ends the program (the signal takes its course; a write or read that finds the
// terminal gone is a fatal I/O error). On: a hang-up only stops the drawing.
void setTerminalHangupFinishes(bool on);

// Brings the terminal up to date with `state` one last time and gives it back as it was found.
// Safe to call more than once.
void closeTerminal(const ConsoleState& state, Changes& changes);

}  // namespace console
