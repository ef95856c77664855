// What C-Kermit's packet log tells of a transfer as it goes: whether the calculator has answered
// at all, and the data packets and bytes of the file under way. Read for the progress line only;
// C-Kermit alone speaks the protocol.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace calculator_link {

struct PacketTally {
  int checkLength = 3;          // the block check's characters in a data packet (its type)
  bool answered = false;        // a packet came from the calculator
  std::string file;             // the name in the last file header packet
  long long dataPackets = 0;    // data packets of this file, resent ones not counted twice
  long long bytes = 0;          // the file's bytes they carry
  long long lastSequence = -1;  // the last data packet's number, to tell a resend
};

// Takes one line of the packet log: "s-02-00-" then the packet as it went ("r-" as it came), its
// Ctrl-A mark and carriage return shown as "^A" and "^M".
void tallyPacketLine(PacketTally& tally, std::string_view line);

}  // namespace calculator_link
