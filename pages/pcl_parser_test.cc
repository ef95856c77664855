// Tests of the PCL parser: characters, control codes and escapes as the printer splits them.
#include "pages/pcl_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace pages {
namespace {

// A command's letter and value, the sign of a relative move kept: [u1], [x+30].
std::string command(char letter, const PclEvent& event) {
  const std::string sign = event.relative && event.value >= 0 ? "+" : "";
  return "[" + std::string(1, letter) + sign + std::to_string(event.value) + "]";
}

// The events of a stream, written compactly: a character as itself, controls as \r \n \f \b \t,
// set selections as [8] [10] [12], the reset as [E], the other commands as their letter and value
// ([u1] underline, [p5] pitch, [x+30] [y-37] moves, [R300] resolution, [A1] raster start, [B] its
// end, [M2] compression, [Y4] blank rows, [W3] a row), a row's data in braces.
std::string describe(const PclEvent& event) {
  switch (event.kind) {
    case PclEventKind::Underline: return command('u', event);
    case PclEventKind::Pitch: return command('p', event);
    case PclEventKind::MoveX: return command('x', event);
    case PclEventKind::MoveY: return command('y', event);
    case PclEventKind::RasterResolution: return command('R', event);
    case PclEventKind::RasterStart: return command('A', event);
    case PclEventKind::RasterEnd: return "[B]";
    case PclEventKind::RasterCompression: return command('M', event);
    case PclEventKind::RasterSkip: return command('Y', event);
    case PclEventKind::RasterRow: return command('W', event);
    case PclEventKind::RasterData:
      return "{" + std::string(event.data.begin(), event.data.end()) + "}";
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
  // A row's data comes in as many pieces as the stream: written as one.
  for (size_t at; (at = events.find("}{")) != std::string::npos;) events.erase(at, 2);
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
      // Font selection by attributes, with a group character and combined parameters: the
      // pitch is obeyed.
      {"\x1b(s0p10h12v0s0b3T!", "[p10]!", 0, false},
      {"\x1b(s1p12v3T!", "!", 1, false},
      {"\x1b&l0o66p2a0E\x1b&a+5.5C!", "!", 2, false},
      // Binary data is skipped by its count, whatever it holds; a raster row's is handed on.
      {"\x1b*c5W\x1b\r\n\x0c\x08X", "X", 1, false},
      {"\x1b*b5W\x1b\r\n\x0c\x08X", "[W5]{\x1b\r\n\x0c\x08}X", 0, false},
      {"\x1b*b2vAB3Wxyz!", "[W3]{xyz}!", 0, false},
      {"\x1b(s4W\x1b(8U!", "!", 1, false},
      {"\x1b)s3WabcZ", "Z", 1, false},
      // Transparent print data is printed, control bytes and ESC included.
      {"\x1b&p3X\r\x1b\nZ", "\r\x1b\nZ", 0, false},
      // Underlining, the pitch, moves in dots and raster graphics.
      {"\x1b&d0DA\x1b&d@B\x1b&d3D", "[u1]A[u0]B[u1]", 0, false},
      {"\x1b(s5HW\x1b(s10H", "[p5]W[p10]", 0, false},
      {"\x1b*p-37Y\x1b*p+300X\x1b*p120y0X", "[y-37][x+300][y120][x0]", 0, false},
      {"\x1b*t300R\x1b*r1A\x1b*b2m3W\x01\x02\x03\x1b*b0W\x1b*b4Y\x1b*rB\x1b*rC",
       "[R300][A1][M2][W3]{\x01\x02\x03}[W0][Y4][B][B]", 0, false},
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
      {"A\x1b*b10Wxyz", "A[W10]{xyz}", 0, true},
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
  EXPECT_EQ(parse("\x1b*c99999999999999999999Wabc", 4, parser), "");
  EXPECT_TRUE(endsInsideSequence(parser));
  PclParser rows;
  EXPECT_EQ(parse("\x1b*b99999999999999999999Wabc", 4, rows), "[W1099511627776]{abc}");
  EXPECT_TRUE(endsInsideSequence(rows));
}

}  // namespace
}  // namespace pages
