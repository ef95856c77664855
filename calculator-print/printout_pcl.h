// A printout as the DeskJet 500C prints it, in PCL: its text in the printer's symbol sets as
// qaxprint prints a listing (each character from the set that has it, a stand-in where none has),
// a line longer than the page going on in the next printed line after "└ ", double width at 5
// characters an inch, underlining as PCL's, and graphics as raster graphics at 300 dpi in the
// 82240B's proportions: a run of bands as one picture between the lines of text, graphics within a
// line of text in that line.
#pragma once

#include "calculator-print/printout.h"
#include "listing/byte_sink.h"

namespace calculator_print {

// The reset that begins every job; the printer's probe sends it.
constexpr const char* kJobReset =
    "\x1b"
    "E";

// The job's bytes after the reset: PC-8 selected, the printout, a line for each of its problems,
// marked as hp48link's, and the page ejected with the printer back in PC-8 at 10 characters an
// inch without underlining. `pageLines` is the paper's text length: a picture that would cross the
// end of a page goes on the next one.
void writeDeskJetPrintout(listing::ByteSink& out, const Printout& printout, int pageLines);

}  // namespace calculator_print
