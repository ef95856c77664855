// The PCL parser: a byte stream split into characters, control codes and escape sequences.
#include "pages/pcl_parser.h"

#include <algorithm>

#include "listing/deskjet_page.h"

namespace pages {
namespace {

// Values beyond this are not PCL's; a data count this large simply runs to the end of the stream.
constexpr uint64_t kValueLimit = uint64_t{1} << 40;

// Columns: symbol-set value, its PCL terminator, the set. The ID is value * 32 + terminator - 64.
struct SetSelection {
  uint64_t value;
  uint8_t terminator;
  SymbolSet set;
};
constexpr SetSelection kSetSelections[] = {
    {10, 'U', SymbolSet::Pc8},
    {12, 'U', SymbolSet::Pc850},
    {8, 'U', SymbolSet::Roman8},
};
static_assert(std::size(kSetSelections) == 3);

// The parameters that make an event beside the set selections, by their sequence's introducer
// and group character and the parameter character in upper case.
// Columns: introducer, group, parameter, the event.
struct Command {
  uint8_t introducer;
  uint8_t group;
  uint8_t parameter;
  PclEventKind kind;
};
constexpr Command kCommands[] = {
    {'&', 'd', 'D', PclEventKind::Underline},
    {'&', 'd', '@', PclEventKind::Underline},
    {'(', 's', 'H', PclEventKind::Pitch},
    {'*', 'p', 'X', PclEventKind::MoveX},
    {'*', 'p', 'Y', PclEventKind::MoveY},
    {'*', 't', 'R', PclEventKind::RasterResolution},
    {'*', 'r', 'A', PclEventKind::RasterStart},
    {'*', 'r', 'B', PclEventKind::RasterEnd},
    {'*', 'r', 'C', PclEventKind::RasterEnd},
    {'*', 'b', 'M', PclEventKind::RasterCompression},
    {'*', 'b', 'Y', PclEventKind::RasterSkip},
    {'*', 'b', 'W', PclEventKind::RasterRow},
};
static_assert(std::size(kCommands) == 12);

bool isGroupOrContinuing(uint8_t b) { return b >= 96 && b <= 126; }
bool isTerminator(uint8_t b) { return b >= 64 && b <= 94; }

void startValue(PclParser& p) {
  p.negative = false;
  p.sign = false;
  p.fraction = false;
  p.valueStarted = false;
  p.value = 0;
}

void startSequence(PclParser& p, uint8_t introducer) {
  p.mode = PclMode::Parameterized;
  p.introducer = introducer;
  p.group = 0;
  p.atStart = true;
  p.firstParameter = true;
  p.handled = false;
  startValue(p);
}

void endSequence(PclParser& p) {
  if (!p.handled) ++p.skipped;
  p.mode = PclMode::Text;
}

// How many data bytes follow the parameter `upper` (folded to upper case), and whether they print.
uint64_t dataCount(const PclParser& p, uint8_t upper, bool& printed) {
  printed = false;
  uint64_t count = p.negative ? 0 : p.value;
  if (upper == 'W') return count;  // raster rows, fonts, characters, patterns, palettes ...
  if (upper == 'V' && p.introducer == '*' && p.group == 'b') return count;  // one raster plane
  if (upper == 'X' && p.introducer == '&' && p.group == 'p') {  // transparent print data
    printed = true;
    return count;
  }
  return 0;
}

// The event of a parameter of kCommands, `upper` its parameter character in upper case; false
// for any other parameter.
bool commandEvent(const PclParser& p, uint8_t upper, PclEvent& event) {
  for (const Command& row : kCommands) {
    if (row.introducer != p.introducer || row.group != p.group || row.parameter != upper) continue;
    const auto magnitude = static_cast<int64_t>(p.value);
    event = {row.kind, 0, {}};
    event.value = row.kind == PclEventKind::Underline ? upper == 'D' : p.negative ? -magnitude
                                                                                   : magnitude;
    event.relative = p.sign;
    return true;
  }
  return false;
}

// A parameter is complete: `b` is its parameter character. Returns true with `event` filled in
// when the parameter is one the page obeys.
bool finishParameter(PclParser& p, uint8_t b, PclEvent& event) {
  bool last = isTerminator(b);
  uint8_t upper = last ? b : static_cast<uint8_t>(b - 32);
  bool found = false;
  if (last && p.firstParameter && p.introducer == '(' && p.group == 0 && !p.negative &&
      !p.fraction) {
    for (const SetSelection& row : kSetSelections)
      if (row.value == p.value && row.terminator == b) {
        event = {PclEventKind::SelectSet, 0, row.set};
        found = true;
      }
  }
  if (!found) found = commandEvent(p, upper, event);
  if (found) p.handled = true;
  bool printed;
  uint64_t count = dataCount(p, upper, printed);
  p.firstParameter = false;
  if (count > 0) {
    if (printed) p.handled = true;
    p.mode = PclMode::Data;
    p.dataPrinted = printed;
    p.dataRaster = found && event.kind == PclEventKind::RasterRow;
    p.dataLeft = count;
    p.dataEndsSequence = last;
  } else if (last) {
    endSequence(p);
  }
  startValue(p);
  return found;
}

// One byte of a parameterized sequence. Returns true when it completes a parameter the page obeys.
bool parameterByte(PclParser& p, uint8_t b, PclEvent& event, bool& reread) {
  bool start = p.atStart;
  p.atStart = false;
  if (start && isGroupOrContinuing(b)) {
    p.group = b;
    return false;
  }
  if ((b == '+' || b == '-') && !p.valueStarted) {
    p.negative = b == '-';
    p.sign = true;
    p.valueStarted = true;
    return false;
  }
  if (b >= '0' && b <= '9') {
    p.valueStarted = true;
    if (!p.fraction) p.value = std::min(p.value * 10 + (b - '0'), kValueLimit);
    return false;
  }
  if (b == '.' && !p.fraction) {
    p.valueStarted = true;
    p.fraction = true;
    return false;
  }
  if (isTerminator(b) || isGroupOrContinuing(b)) return finishParameter(p, b, event);
  // Not PCL: the sequence ends here, and the byte is text again.
  endSequence(p);
  reread = true;
  return false;
}

void endData(PclParser& p) {
  if (p.dataEndsSequence) endSequence(p);
  else p.mode = PclMode::Parameterized;
}

bool controlOrCharacter(PclParser& p, uint8_t b, PclEvent& event) {
  using listing::PrinterByte;
  const PrinterByte kind = listing::printerByteOf(b);
  if (b < 32 && (kind == PrinterByte::Glyph || kind == PrinterByte::Ignored)) ++p.controlBytes;
  switch (kind) {
    case PrinterByte::Return: event = {PclEventKind::CarriageReturn, 0, {}}; return true;
    case PrinterByte::LineFeed: event = {PclEventKind::LineFeed, 0, {}}; return true;
    case PrinterByte::FormFeed: event = {PclEventKind::FormFeed, 0, {}}; return true;
    case PrinterByte::Backspace: event = {PclEventKind::Backspace, 0, {}}; return true;
    case PrinterByte::Tab: event = {PclEventKind::HorizontalTab, 0, {}}; return true;
    case PrinterByte::Escape: p.mode = PclMode::Escape; return false;
    case PrinterByte::Ignored: return false;
    case PrinterByte::Glyph: break;
  }
  event = {PclEventKind::Character, b, {}};
  return true;
}

}  // namespace

bool nextPclEvent(PclParser& p, std::span<const uint8_t>& input, PclEvent& event) {
  while (!input.empty()) {
    uint8_t b = input.front();
    bool reread = false;
    bool found = false;
    switch (p.mode) {
      case PclMode::Text:
        found = controlOrCharacter(p, b, event);
        break;
      case PclMode::Escape:
        if (b >= 33 && b <= 47) {
          startSequence(p, b);
        } else if (b == 'E') {
          event = {PclEventKind::Reset, 0, {}};
          p.mode = PclMode::Text;
          found = true;
        } else if (b >= 48 && b <= 126) {
          ++p.skipped;
          p.mode = PclMode::Text;
        } else {
          // ESC followed by a control or an eight-bit byte is no sequence at all.
          ++p.skipped;
          p.mode = PclMode::Text;
          reread = true;
        }
        break;
      case PclMode::Parameterized:
        found = parameterByte(p, b, event, reread);
        break;
      case PclMode::Data:
        if (p.dataRaster) {
          // A raster row's bytes go out as they are, as much of them as the input holds.
          size_t take = static_cast<size_t>(std::min<uint64_t>(p.dataLeft, input.size()));
          event = {PclEventKind::RasterData, 0, {}};
          event.data = input.first(take);
          p.dataLeft -= take;
          input = input.subspan(take);
          if (p.dataLeft == 0) endData(p);
          return true;
        }
        if (!p.dataPrinted) {
          // Skipped data is consumed in one step rather than byte by byte.
          size_t take = static_cast<size_t>(std::min<uint64_t>(p.dataLeft, input.size()));
          p.dataLeft -= take;
          input = input.subspan(take);
          if (p.dataLeft == 0) endData(p);
          continue;
        }
        event = {PclEventKind::Character, b, {}};
        found = true;
        if (--p.dataLeft == 0) endData(p);
        break;
    }
    if (!reread) input = input.subspan(1);
    if (found) return true;
  }
  return false;
}

bool endsInsideSequence(const PclParser& parser) { return parser.mode != PclMode::Text; }

}  // namespace pages
