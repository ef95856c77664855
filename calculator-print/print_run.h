// hp48link print: the port listened to for the calculator's printouts, each one delivered as the
// port falls quiet after it and told on standard error, until the first one (--once) or a signal
// that ends the program.
#pragma once

#include <string>

#include "calculator-print/print_settings.h"
#include "calculator-print/serial_port.h"

namespace calculator_print {

// How the listening ended.
enum class PrintEnd : uint8_t {
  Done,        // --once: the first printout was delivered
  Stopped,     // a signal ended it (Ctrl-C); the printout under way was delivered first
  PortFailed,  // the port could not be had
  PortGone,    // the port went away
  NotPrinted,  // --once: the printer did not take the printout
};

struct PrintResult {
  PrintEnd end = PrintEnd::Done;
  int signal = 0;     // Stopped: the signal
  PortFailure port;   // PortFailed: why
  int printouts = 0;  // the printouts that came
  int delivered = 0;  // ... and were delivered
  std::string words;  // PortGone, NotPrinted: what happened, in plain words
};

// Opens the port and listens on it. With a printer as the output, a --to destination stands in
// for LPT1.
PrintResult runPrint(const PrintSettings& settings);

// Listens on a port already open.
PrintResult listen(PortReader& port, const PrintSettings& settings);

}  // namespace calculator_print
