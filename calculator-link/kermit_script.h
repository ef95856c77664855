// The C-Kermit script of one hp48link run, built as text from plain data: the settings the
// calculator needs, then each transfer, each reporting its result as one line on a status
// channel. Only checked text reaches the script (see scriptSafe), so no name can add a command.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace calculator_link {

enum class Direction { Send, Get };

struct KermitTransfer {
  // Send: the file as C-Kermit opens it ("/dev/fd/6"); get: the temporary name it receives into,
  // in its working folder.
  std::string localName;
  std::string variable;  // the calculator's variable
};

struct KermitPlan {
  std::string port;          // the serial device
  int speed = 9600;          // bps
  int checksum = 3;          // the block check type the calculator's IOPAR says
  std::string statusPath;    // where the result lines go ("/dev/fd/4")
  std::string packetLog;     // where C-Kermit logs every packet ("/dev/fd/5")
  Direction direction = Direction::Send;
  std::vector<KermitTransfer> transfers;
};

// True when `text` may stand in a C-Kermit command as it is: letters, digits and / . _ + - : only,
// so that no backslash, brace, semicolon, comma, blank or wildcard can change the command.
bool scriptSafe(std::string_view text);

// The script; every text in the plan must be scriptSafe (the caller has refused the others).
std::string kermitScript(const KermitPlan& plan);

// One line of the status channel, read back: "ok INDEX BYTES", "failed INDEX MESSAGE" or
// "line MESSAGE" (the port could not be opened by C-Kermit).
struct StatusLine {
  enum class Kind { Done, Failed, LineFailed, Unknown } kind = Kind::Unknown;
  size_t index = 0;     // which transfer, from 0
  long long bytes = 0;  // Done: the file's bytes
  std::string message;  // Failed, LineFailed: C-Kermit's reason
};
StatusLine parseStatusLine(std::string_view line);

}  // namespace calculator_link
