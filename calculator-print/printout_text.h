// A printout as UTF-8 text, for a file: each line whole, its characters through the table of the
// calculator's characters, a picture as rows of half blocks, and what could not be read at the end.
#pragma once

#include <string>

#include "calculator-print/printout.h"

namespace calculator_print {

// The printout's text: a line of text each line; the control codes the calculator shows as small
// black boxes as ▪; graphics within a line of text as ░ for each column of the page they take; a
// run of bands as a picture of half blocks (▀ ▄ █), a text line for two dot rows, a character for
// a dot column; then a line for each problem, marked as hp48link's.
std::string printoutText(const Printout& printout);

}  // namespace calculator_print
