// Builds the C-Kermit script for the calculator and reads back the lines it reports.
#include "calculator-link/kermit_script.h"

#include <charconv>

namespace calculator_link {
namespace {

// Settings for the calculator's Kermit, each for a reason:
// - a direct cable with no modem, no carrier, no flow control and no parity: the calculator's
//   serial port has none of them (8 data bits, 1 stop bit); nor has it DTR, so there is no
//   hang-up at the end, which would cost half a second and could cut off the last packet still
//   on its way (an error packet that cancels, above all);
// - every control character prefixed: the calculator's Kermit needs it;
// - data packets of at most 80 bytes: the calculator takes 94, and C-Kermit 9.0.305 to 10.0
//   sends one byte more than the peer's maximum with a type 3 block check; 80 stays clear of it;
// - binary files with the transfer mode manual: every byte goes as it is (automatic mode would
//   still convert a text file's line ends);
// - names literal: C-Kermit would put them in capitals, and the calculator keeps letter case;
// - no command to start the far end's Kermit (C-Kermit sends a computer "kermit -ir" first, and
//   waits for it): the calculator's server is running, and takes no commands in text;
// - an incomplete file is discarded, and a time-out of 2 s with 4 retries, so that a calculator
//   that does not answer is told in 13 s, while a packet of 94 bytes takes a tenth of a second
//   at 9600 bps and under a second at 1200.
constexpr const char* kSettings[] = {
    "set take error off",
    "set exit warning off",
    "set exit hangup off",
    "set modem type none",
    "set carrier-watch off",
    "set flow-control none",
    "set parity none",
    "set prefixing all",
    "set send packet-length 80",
    "set file type binary",
    "set transfer mode manual",
    "set file names literal",
    "set file incomplete discard",
    "set file collision overwrite",
    "set send timeout 2",
    "set retry-limit 4",
    "set transfer display none",
    "set protocol kermit {} {} {}",
};
static_assert(std::size(kSettings) == 18);

}  // namespace

bool scriptSafe(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '/' || c == '.' || c == '_' || c == '+' || c == '-' || c == ':';
    if (!ok) return false;
  }
  return true;
}

std::string kermitScript(const KermitPlan& plan) {
  std::string s;
  auto line = [&s](const std::string& text) { s += text + "\n"; };
  const std::string& m = plan.resultMark;
  line("open write " + plan.log);
  for (const char* setting : kSettings) line(setting);
  line("log packets " + plan.log);
  line("set line " + plan.port);
  line("xif fail { writeln file " + m + " line \\v(errstring), close write, exit 1 }");
  line("set speed " + std::to_string(plan.speed));
  line("set block-check " + std::to_string(plan.checksum));
  for (size_t i = 0; i < plan.transfers.size(); ++i) {
    const KermitTransfer& t = plan.transfers[i];
    const std::string n = std::to_string(i);
    line(plan.direction == Direction::Send ? "send " + t.localName + " " + t.variable
                                           : "get " + t.variable + " " + t.localName);
    line("xif success { writeln file " + m + " ok " + n + " \\v(tfsize) } else { writeln file " +
         m + " failed " + n + " \\v(xfermsg), close write, exit 1 }");
  }
  line("close write");
  line("exit 0");
  return s;
}

StatusLine parseStatusLine(std::string_view text, std::string_view mark) {
  StatusLine status;
  if (mark.empty() || !text.starts_with(mark) || !text.substr(mark.size()).starts_with(' '))
    return status;
  text.remove_prefix(mark.size() + 1);
  auto word = [&text]() {
    const size_t blank = text.find(' ');
    std::string_view w = text.substr(0, blank);
    text = blank == std::string_view::npos ? std::string_view() : text.substr(blank + 1);
    return w;
  };
  auto number = [](std::string_view w, auto& value) {
    auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), value);
    return ec == std::errc() && end == w.data() + w.size() && !w.empty();
  };
  const std::string_view kind = word();
  if (kind == "line") {
    status.kind = StatusLine::Kind::LineFailed;
    status.message = std::string(text);
    return status;
  }
  if (kind != "ok" && kind != "failed") return status;
  if (!number(word(), status.index)) return status;
  if (kind == "ok") {
    if (number(word(), status.bytes)) status.kind = StatusLine::Kind::Done;
    return status;
  }
  status.kind = StatusLine::Kind::Failed;
  status.message = std::string(text);
  return status;
}

}  // namespace calculator_link
