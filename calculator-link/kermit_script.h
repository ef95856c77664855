// The C-Kermit script of one hp48link run, built as text from plain data: the settings the
// calculator needs, then each transfer, each reporting its result as one line in the packet log,
// after the packets it sums up and marked as no packet can be. Only checked text reaches the
// script (see scriptSafe), so no name can add a command.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace calculator_link {

enum class Direction { Send, Get };

struct KermitTransfer {
  // The file as C-Kermit opens it: send, the file it sends ("/dev/fd/5"); get, the one it
  // receives into.
  std::string localName;
  std::string variable;  // the calculator's variable
};

struct KermitPlan {
  std::string port;          // the serial device
  int speed = 9600;          // bps
  int checksum = 3;          // the block check type the calculator's IOPAR says
  std::string log;           // where C-Kermit logs every packet and the results ("/dev/fd/4")
  std::string resultMark;    // what begins a result line: a word no far end can know
  Direction direction = Direction::Send;
  std::vector<KermitTransfer> transfers;
};

// True when `text` may stand in a C-Kermit command as it is: letters, digits and / . _ + - : only,
// so that no backslash, brace, semicolon, comma, blank or wildcard can change the command.
bool scriptSafe(std::string_view text);

// The script; every text in the plan must be scriptSafe (the caller has refused the others).
std::string kermitScript(const KermitPlan& plan);

// A line of the log read back as a result: after the mark, "ok INDEX BYTES", "failed INDEX
// MESSAGE" or "line MESSAGE" (the port could not be opened by C-Kermit). Any other line is a
// packet's (Kind::Unknown).
struct StatusLine {
  enum class Kind { Done, Failed, LineFailed, Unknown } kind = Kind::Unknown;
  size_t index = 0;     // which transfer, from 0
  long long bytes = 0;  // Done: the file's bytes
  std::string message;  // Failed, LineFailed: C-Kermit's reason
};
StatusLine parseStatusLine(std::string_view line, std::string_view mark);

}  // namespace calculator_link
