// What C-Kermit's packet log tells of a transfer as it goes: whether the calculator has answered
// with a packet C-Kermit took, what it said (an error, a refusal, a cancel), the files it sent,
// and the data packets and bytes of the file under way. Read for the progress line and for the
// words of a failure; C-Kermit alone speaks the protocol.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace calculator_link {

// A packet that came, until the log's next line tells whether C-Kermit took it: the log shows a
// packet as it came, and a bad one is followed by a line that says so ("<crunched:chk3>").
struct ComingPacket {
  bool waiting = false;  // a packet is waiting for the verdict
  int sequence = 0;      // its number
  char type = 0;         // its type
  std::string data;      // its data field, as it came (prefixed)
};

struct PacketTally {
  int checkLength = 3;          // the block check's characters once the Send-Init is over
  bool answered = false;        // the calculator sent a packet C-Kermit took, a NAK aside
  long long garbled = 0;        // packets C-Kermit rejected: garbled, or the line's own echo
  std::string farEndError;      // the text of an error packet the calculator sent
  bool refused = false;         // the calculator refused the file (its ACK to the attributes)
  std::string refusal;          // the reason of the refusal, as the ACK gives it (may be empty)
  bool cancelled = false;       // the calculator cancelled the file or the batch (ACK X or Z)
  int filesOffered = 0;         // the file headers the calculator sent in this transfer
  std::string file;             // the name in the last file header packet
  long long dataPackets = 0;    // data packets of this file, resent ones not counted twice
  long long bytes = 0;          // the file's bytes they carry
  long long lastSequence = -1;  // the last data packet's number, to tell a resend
  int lastFileSequence = -1;    // the last file header's number, to tell a resend
  char lastSent = 0;            // the type of the last packet C-Kermit sent
  bool waitingForAnswer = false;  // that packet is the log's last: C-Kermit waits for an answer
  bool initDone = false;        // past the Send-Init exchange, whose packets have a type 1 check
  ComingPacket coming;          // the packet that came last, until C-Kermit's verdict on it
};

// Takes one line of the packet log: "s-02-00-" then the packet as it went ("r-" as it came, "S-"
// resent), its Ctrl-A mark shown as "^A"; or C-Kermit's verdict on a packet ("r-xx-05-<timeout>",
// "r-xx-05-<crunched:chk3>", "#-03-05-<echo:ignored>").
void tallyPacketLine(PacketTally& tally, std::string_view line);

// The log has ended: a packet still waiting for a verdict was taken (C-Kermit ended on it, as
// on an error packet).
void finishTally(PacketTally& tally);

// The tally of the next transfer: what the calculator has shown of itself so far stays.
PacketTally nextTransfer(const PacketTally& tally);

// The bytes a prefixed data field stands for ("#J" is line feed).
std::string decodedData(std::string_view data);

}  // namespace calculator_link
