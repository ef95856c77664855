// The ends of a print job on LPT1: the presence probe with its operator prompt, the bytes that end
// every job, and the way out of the program that clears the lower screen.
#pragma once

#include <string_view>

#include "destinations/destination.h"

namespace listing_printer {

// Sends one blank; while the printer refuses it, shows the operator prompt in the window of rows
// 10 to 23, with a line on where the printer was looked for and why it is not there, and waits for
// a key. ESC ends the program with exit code 1 and that line on standard error; any other key
// retries.
void probePrinter(destinations::Destination& printer);

// Finishes the job on the printer once its last bytes (writeListingJob's end of the job) are sent.
// A printer that turns the whole job away (busy with another) is not connected: the operator
// prompt, and the job sent again once a key finds it free.
void finishJob(destinations::Destination& printer);

// While the printer prints the job it has: its state as the printer reports it, and the time
// waited, on screen row 13 (left empty by the job).
void showJobAtThePrinter(std::string_view state, int waitedSeconds);

// Clears screen rows 13 to 25 and ends the program with the exit code; a `note` goes to standard
// error once the terminal is given back.
[[noreturn]] void leaveProgram(int exitCode, std::string_view note = {});

}  // namespace listing_printer
