// One printout delivered where the settings say: into its file, a PDF or PNG pages laid out from
// the DeskJet's stream as pclpreview lays it out, or its text; or to the printer, as one job.
#pragma once

#include <string>

#include "calculator-print/print_settings.h"
#include "calculator-print/printout.h"

namespace calculator_print {

// What became of a printout.
struct Delivery {
  bool delivered = false;  // it went where it was to go
  std::string where;       // the files or the printer, for the line that tells of it
  std::string why;         // not delivered: why, in plain words
};

// Delivers printout `number` (1 for the first). A file that cannot be written, and a printer that
// fails during the job, end the program with the fatal I/O error report.
Delivery deliverPrintout(const Printout& printout, const PrintSettings& settings, int number);

// The text length of the pages the printout is laid out on.
int pageLinesFor(const PrintSettings& settings);

}  // namespace calculator_print
