// What the print listener is asked for: the port and its speed, how a printout ends, and where
// each one goes: a PDF, PNG pages, a text file, or a printer of LPT1's forms.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "pages/paper.h"

namespace calculator_print {

// A printout ends when the port has been quiet this long: longer than the calculator's DELAY
// between lines (PRTPAR's first element, 1.8 seconds by default) and short enough to wait for.
constexpr int kDefaultPauseMs = 4000;

// Where the printouts go.
enum class OutputKind : uint8_t {
  Pdf,      // a PDF file of the pages
  Png,      // one PNG file a page: NAME.png gives NAME-1.png, NAME-2.png, ...
  Text,     // a UTF-8 text file
  Printer,  // the printer LPT1 (or --to) names
};

struct PrintSettings {
  std::string port;               // the serial port
  int speed = 9600;               // its bits per second: IOPAR's
  int pauseMs = kDefaultPauseMs;  // the quiet that ends a printout
  bool once = false;              // end after the first printout
  OutputKind output = OutputKind::Printer;
  std::string outputPath;             // the file of the first printout (not for Printer)
  std::string printer;                // Printer: LPT1's value to use, "" for LPT1 as it is
  std::optional<pages::Paper> paper;  // the paper; none: the system's for files, and for a
                                      // printer the shorter text length of A4 and letter
};

// The file kind a name asks for by its extension, .pdf, .png or .txt in any letter case; none for
// another name.
std::optional<OutputKind> outputKindOf(std::string_view path);

// The file of printout `number` (1 for the first): the name itself, then with "-2", "-3", ...
// before its extension (screen.pdf, screen-2.pdf).
std::string numberedPath(const std::string& path, int number);

}  // namespace calculator_print
