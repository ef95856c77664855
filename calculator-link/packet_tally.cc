// Reads C-Kermit's packet log lines into a PacketTally.
#include "calculator-link/packet_tally.h"

namespace calculator_link {
namespace {

// The log shows a packet's Ctrl-A mark and its carriage return end in caret form.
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

std::string decoded(std::string_view data) {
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

}  // namespace

void tallyPacketLine(PacketTally& tally, std::string_view line) {
  // "s-SS-RR-" or "r-SS-RR-": the direction, the sequence number and the retry count.
  if (line.size() < 2 || (line[0] != 's' && line[0] != 'r') || line[1] != '-') return;
  size_t at = 2;
  for (int dashes = 0; at < line.size() && dashes < 2; ++at)
    if (line[at] == '-') ++dashes;
  std::string_view packet = line.substr(at);
  if (packet.ends_with(kEnd)) packet.remove_suffix(kEnd.size());
  // MARK, then LEN, SEQ, TYPE, the data and the check.
  if (!packet.starts_with(kMark)) return;
  packet.remove_prefix(kMark.size());
  if (packet.size() < 4) return;
  const bool received = line[0] == 'r';
  if (received) tally.answered = true;
  const int length = static_cast<unsigned char>(packet[0]) - 32;
  const long long sequence = static_cast<unsigned char>(packet[1]) - 32;
  const char type = packet[2];
  const bool fromSender = type == 'F' || type == 'D';
  if (!fromSender) return;
  // Without a long packet's extended header, LEN counts SEQ, TYPE, the data and the check.
  // After the Send-Init exchange every packet carries the agreed block check.
  const int check = tally.checkLength;
  const int dataLength = length - 2 - check;
  if (length < 3 || dataLength < 0 || static_cast<size_t>(3 + dataLength) > packet.size()) return;
  const std::string_view data = packet.substr(3, static_cast<size_t>(dataLength));
  if (type == 'F') {
    tally.file = decoded(data);
    tally.dataPackets = 0;
    tally.bytes = 0;
    tally.lastSequence = -1;
    return;
  }
  if (sequence == tally.lastSequence) return;
  tally.lastSequence = sequence;
  ++tally.dataPackets;
  tally.bytes += decodedLength(data);
}

}  // namespace calculator_link
