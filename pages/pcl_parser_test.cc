// Tests of the PCL parser: characters, control codes and escapes as the printer splits them.
#include "pages/pcl_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace pages {
namespace {

// The events of a stream, written compactly: a character as itself, controls as \r \n \f \b \t,
// set selections as [8] [10] [12], the reset as [E].
std::string describe(const PclEvent& event) {
  switch (event.kind) {
    case PclEventKind::Character: return std::string(1, static_cast<char>(event.byte));
    case PclEventKind::CarriageReturn: return "\r";
    case PclEventKind::LineFeed: return "\n";
    case PclEventKind::FormFeed: return "\f";
    case PclEventKind::Backspace: return "\b";
    case PclEventKind::HorizontalTab: return "\t";
    case PclEventKind::Reset: return "[E]";
    case PclEventKind::SelectSet:
      switch (event.set) {
        case SymbolSet::Pc8: return "[10]";
        case SymbolSet::Pc850: return "[12]";
        case SymbolSet::Roman8: return "[8]";
      }
  }
  return "?";
}

// Parses `stream` in pieces of `piece` bytes.
std::string parse(std::string_view stream, size_t piece, PclParser& parser) {
  std::string events;
  while (!stream.empty()) {
    std::string_view part = stream.substr(0, piece);
    stream.remove_prefix(part.size());
    std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(part.data()), part.size());
    PclEvent event;
    while (nextPclEvent(parser, bytes, event)) events += describe(event);
  }
  return events;
}

TEST(PclParser, SplitsStreamsIntoEventsAndSkipsOtherSequences) {
  using namespace std::string_view_literals;
  struct Row {
    std::string_view stream;
    std::string_view events;
    uint64_t skipped;
    bool truncated;
  };
  const Row rows[] = {
      {"A\r\n\f\b\tB", "A\r\n\f\b\tB", 0, false},
      // The three selections the listings use; other symbol sets are skipped.
      {"\x1b(10Ua\x1b(12Ub\x1b(8Uc", "[10]a[12]b[8]c", 0, false},
      {"\x1b(0Na\x1b(10Xb\x1b)10Uc", "abc", 3, false},
      // Font selection by attributes, with a group character and combined parameters.
      {"\x1b(s0p10h12v0s0b3T!", "!", 1, false},
      {"\x1b&l0o66p2a0E\x1b&a+5.5C!", "!", 2, false},
      // Binary data is skipped by its count, whatever it holds.
      {"\x1b*b5W\x1b\r\n\x0c\x08X", "X", 1, false},
      {"\x1b*b2vAB3Wxyz!", "!", 1, false},
      {"\x1b(s4W\x1b(8U!", "!", 1, false},
      {"\x1b)s3WabcZ", "Z", 1, false},
      // Transparent print data is printed, control bytes and ESC included.
      {"\x1b&p3X\r\x1b\nZ", "\r\x1b\nZ", 0, false},
      // Two-character sequences; ESC E resets.
      {"\x1b" "9\x1b=A\x1b" "EB", "A[E]B", 2, false},
      // Controls the printer obeys with no effect on the page.
      {"\x00\x07\x0b\x0e\x0fZ"sv, "Z", 0, false},
      // Not PCL: the bytes after the broken sequence are text again.
      {"\x1b\nA", "\nA", 1, false},
      {"\x1b*b5\rA", "\rA", 1, false},
      {"\x1b\x1b(8UA", "[8]A", 1, false},
      // Streams that end inside a sequence.
      {"A\x1b", "A", 0, true},
      {"A\x1b(1", "A", 0, true},
      {"A\x1b*b10Wxyz", "A", 0, true},
  };
  for (const Row& row : rows) {
    for (size_t piece : {row.stream.size() + 1, size_t{1}, size_t{3}}) {
      PclParser parser;
      EXPECT_EQ(parse(row.stream, piece, parser), row.events)
          << testing::PrintToString(std::string(row.stream)) << " in pieces of " << piece;
      EXPECT_EQ(parser.skipped, row.skipped) << testing::PrintToString(std::string(row.stream));
      EXPECT_EQ(endsInsideSequence(parser), row.truncated)
          << testing::PrintToString(std::string(row.stream));
    }
  }
}

TEST(PclParser, HugeDataCountRunsToTheEndOfTheStream) {
  PclParser parser;
  EXPECT_EQ(parse("\x1b*b99999999999999999999Wabc", 4, parser), "");
  EXPECT_TRUE(endsInsideSequence(parser));
}

}  // namespace
}  // namespace pages
