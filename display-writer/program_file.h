// The calculator program file: the typed display as an HP48 program in the calculator's ASCII
// transfer form (CR LF line ends, « and » as the single bytes 171 and 187, no end-of-file mark).
//
// An existing file of the name is never lost: a regular file is written under a temporary name in
// the same directory and renamed over the name only once it is complete, so a Ctrl-Break or a full
// disk leaves the earlier file as it was. Where the directory takes no new name, the earlier file is
// opened without cutting it and written over only once the editing has ended. A device or FIFO is
// written directly, and an empty name means standard output.
#pragma once

#include <string>

#include "display-writer/box_editor.h"

namespace display_writer {

// Opens the file for the program (the file system sees at most the first 79 characters of the
// name). Every failure ends the program with the fatal I/O error report (3 for a missing
// directory, 5 for access denied).
void createProgramFile(const std::string& programName);

// Writes the program that shows the grid's non-blank rows; each line is checked as it is written.
void writeCalculatorProgram(const DisplayGrid& grid);

// Completes the file: synced and closed, then put in place under its name.
void closeProgramFile();

// Shortens the text to its last non-blank character, but never below one character.
void trimTrailingBlanks(std::string& text);

}  // namespace display_writer
