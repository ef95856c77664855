// Reads C-Kermit's packet log lines into a PacketTally.
#include "calculator-link/packet_tally.h"

namespace calculator_link {
namespace {

// The log shows a packet's Ctrl-A mark in caret form; a packet may end in its carriage return,
// shown so too.
constexpr std::string_view kMark = "^A";
constexpr std::string_view kEnd = "^M";
constexpr char kPrefix = '#';  // the control prefix the calculator uses

// The bytes a packet's data field stands for: a prefixed character is one byte.
long long decodedLength(std::string_view data) {
  long long n = 0;
  for (size_t i = 0; i < data.size(); ++i, ++n)
    if (data[i] == kPrefix) ++i;
  return n;
}

// A packet of the log, taken apart.
struct Packet {
  char direction = 0;     // 's' sent, 'S' resent, 'r' received
  int sequence = 0;       // SEQ
  char type = 0;          // TYPE
  std::string_view data;  // DATA, without the block check
};

// "s-SS-TT-^A" then LEN, SEQ, TYPE, the data and the check; false for any other line. Without a
// long packet's extended header, LEN counts SEQ, TYPE, the data and the check. The packets of
// the Send-Init exchange carry a type 1 check, every later one the agreed one.
bool parsePacket(const PacketTally& tally, std::string_view line, Packet& p) {
  if (line.size() < 2 || (line[0] != 's' && line[0] != 'S' && line[0] != 'r') || line[1] != '-')
    return false;
  size_t at = 2;
  for (int dashes = 0; at < line.size() && dashes < 2; ++at)
    if (line[at] == '-') ++dashes;
  std::string_view packet = line.substr(at);
  if (packet.ends_with(kEnd)) packet.remove_suffix(kEnd.size());
  if (!packet.starts_with(kMark)) return false;
  packet.remove_prefix(kMark.size());
  if (packet.size() < 4) return false;
  const int length = static_cast<unsigned char>(packet[0]) - 32;
  p.direction = line[0];
  p.sequence = static_cast<unsigned char>(packet[1]) - 32;
  p.type = packet[2];
  const int check = p.sequence == 0 && !tally.initDone ? 1 : tally.checkLength;
  const int dataLength = length - 2 - check;
  if (length < 3 || dataLength < 0 || static_cast<size_t>(3 + dataLength) > packet.size())
    return false;
  p.data = packet.substr(3, static_cast<size_t>(dataLength));
  return true;
}

// A line that says C-Kermit did not take the packet before it.
bool isRejection(std::string_view line) {
  return line.find("<crunched") != std::string_view::npos ||
         line.find("<overflow>") != std::string_view::npos ||
         line.find("<echo:ignored>") != std::string_view::npos;
}

// A data packet, counted once however often it comes.
void countData(PacketTally& tally, int sequence, std::string_view data) {
  if (sequence == tally.lastSequence) return;
  tally.lastSequence = sequence;
  ++tally.dataPackets;
  tally.bytes += decodedLength(data);
}

void startFile(PacketTally& tally, std::string_view data) {
  tally.file = decodedData(data);
  tally.dataPackets = 0;
  tally.bytes = 0;
  tally.lastSequence = -1;
}

// A packet from the calculator that C-Kermit took.
void takeComing(PacketTally& tally) {
  const ComingPacket c = tally.coming;
  tally.coming = {};
  if (c.sequence > 0) tally.initDone = true;
  if (c.type == 'N') return;  // it heard something, but no packet of ours
  tally.answered = true;
  if (c.type == 'E') tally.farEndError = decodedData(c.data);
  if (c.type == 'Y' && tally.lastSent == 'A' && c.data.starts_with('N')) {
    tally.refused = true;
    tally.refusal = decodedData(std::string_view(c.data).substr(1));
  }
  if (c.type == 'Y' && tally.lastSent == 'D' && (c.data == "X" || c.data == "Z"))
    tally.cancelled = true;
  if (c.type == 'F' && c.sequence != tally.lastFileSequence) {
    tally.lastFileSequence = c.sequence;
    ++tally.filesOffered;
    startFile(tally, c.data);
  }
  if (c.type == 'D') countData(tally, c.sequence, c.data);
}

void takeSent(PacketTally& tally, const Packet& p) {
  tally.lastSent = p.type;
  tally.waitingForAnswer = true;
  if (p.type == 'S' || p.type == 'I' || p.type == 'R') tally.initDone = false;
  if (p.sequence > 0) tally.initDone = true;
  if (p.direction == 'S') return;  // a resend changes nothing
  if (p.type == 'F') startFile(tally, p.data);
  if (p.type == 'D') countData(tally, p.sequence, p.data);
}

}  // namespace

std::string decodedData(std::string_view data) {
  std::string out;
  for (size_t i = 0; i < data.size(); ++i) {
    if (data[i] == kPrefix && i + 1 < data.size()) {
      const char c = data[++i];
      // A prefixed letter of the control range is that control character, flipped back.
      out += (c & 0x60) == 0x40 || c == '?' ? static_cast<char>(c ^ 0x40) : c;
    } else {
      out += data[i];
    }
  }
  return out;
}

void tallyPacketLine(PacketTally& tally, std::string_view line) {
  // A garbled packet may hold line ends of its own: the rest of it is no line of the log.
  const bool logLine = line.size() > 2 && (line[0] == 's' || line[0] == 'S' || line[0] == 'r' ||
                                           line[0] == '#') && line[1] == '-';
  if (!logLine) return;
  // A rejection may follow the packet it rejects, or stand alone for one too garbled to log.
  if (isRejection(line)) {
    tally.coming = {};
    ++tally.garbled;
    return;
  }
  if (tally.coming.waiting) takeComing(tally);
  Packet p;
  if (!parsePacket(tally, line, p)) return;
  if (p.direction != 'r') {
    takeSent(tally, p);
    return;
  }
  tally.coming = {true, p.sequence, p.type, std::string(p.data)};
  tally.waitingForAnswer = false;
}

void finishTally(PacketTally& tally) {
  if (tally.coming.waiting) takeComing(tally);
}

PacketTally nextTransfer(const PacketTally& tally) {
  PacketTally next;
  next.checkLength = tally.checkLength;
  next.answered = tally.answered;
  return next;
}

}  // namespace calculator_link
