// The 82240B's print data decoded byte by byte into lines of characters and graphics columns.
#include "calculator-print/printout.h"

#include <algorithm>
#include <utility>

#include "listing/calculator_characters.h"
#include "pages/symbol_sets.h"

namespace calculator_print {
namespace {

constexpr uint8_t kEscape = 27;
constexpr uint8_t kLineFeed = 10;
constexpr uint8_t kReturn = 13;
constexpr uint8_t kPrinterLineEnd = 4;  // the 82240B's own: prints the line, the head stays right

// The codes after ESC: 1 to 166 announce that many graphics columns.
constexpr int kRoman8 = 248;
constexpr int kEcma94 = 249;
constexpr int kUnderlineOff = 250;
constexpr int kUnderlineOn = 251;
constexpr int kWideOff = 252;
constexpr int kWideOn = 253;
constexpr int kSelfTest = 254;
constexpr int kReset = 255;

constexpr uint8_t kBottomDot = 0x80;  // what underlining adds to a graphics column
constexpr size_t kEscapesNamed = 4;   // unknown escapes named in the line that tells of them

// A printout whose control codes and unknown escapes are this share of its bytes or more (and at
// least kGarbageLeast of them) came at another speed than the port's: the calculator's text holds
// hardly any, and a byte read at the wrong speed is often NUL or another control code.
constexpr size_t kGarbageShare = 4;  // one byte in four
constexpr size_t kGarbageLeast = 8;

std::string plural(size_t count, const std::string& one, const std::string& many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

bool PrintLine::isBand() const {
  return !items.empty() && std::all_of(items.begin(), items.end(),
                                       [](const PrintItem& item) { return item.graphics; });
}

int pictureCount(const Printout& printout) {
  int count = 0;
  bool inPicture = false;
  for (const PrintLine& line : printout.lines) {
    const bool band = line.isBand();
    if (band && !inPicture) ++count;
    inPicture = band;
  }
  return count;
}

void PrintDecoder::feed(std::span<const uint8_t> bytes) {
  printout_.bytes += bytes.size();
  for (uint8_t b : bytes) byte(b);
}

void PrintDecoder::byte(uint8_t b) {
  switch (mode_) {
    case Mode::Graphics:
      graphicsColumn(b);
      if (--graphicsLeft_ == 0) mode_ = Mode::Text;
      break;
    case Mode::Escape:
      escape(b);
      break;
    case Mode::Text:
      textByte(b);
      break;
  }
}

// A byte between escapes. CR and LF each end a line, and the other one right after it is part of
// the same line end: the calculator ends lines with PRTPAR's CR LF, a screen's bands with LF CR.
void PrintDecoder::textByte(uint8_t b) {
  ++textBytes_;
  if (b == kLineFeed || b == kReturn) {
    if (b == pairedEnd_) {
      pairedEnd_ = 0;
      return;
    }
    endLine();
    pairedEnd_ = b == kLineFeed ? kReturn : kLineFeed;
    return;
  }
  pairedEnd_ = 0;
  if (b == kEscape) {
    mode_ = Mode::Escape;
  } else if (b == kPrinterLineEnd) {
    endLine();
  } else {
    if (b < 32) ++controlBytes_;
    character(b);
  }
}

void PrintDecoder::escape(uint8_t code) {
  mode_ = Mode::Text;
  if (code >= 1 && code <= kPrinterColumns) {
    graphicsLeft_ = graphicsAnnounced_ = code;
    mode_ = Mode::Graphics;
    return;
  }
  switch (code) {
    case kRoman8:
      roman8_ = true;
      break;
    case kEcma94:
      roman8_ = false;
      break;
    case kUnderlineOff:
      underlined_ = false;
      break;
    case kUnderlineOn:
      underlined_ = true;
      break;
    case kWideOff:
      wide_ = false;
      break;
    case kWideOn:
      wide_ = true;
      break;
    case kSelfTest:
      selfTest_ = true;
      reset();
      break;
    case kReset:
      reset();
      break;
    default:
      unknownEscapes_.push_back(code);
      break;
  }
}

// A character as the set in force reads it: ECMA-94 is the calculator's own set; a Roman-8
// character is the calculator's of the same Unicode character, or "?" where it has none.
void PrintDecoder::character(uint8_t code) {
  if (roman8_ && code >= 128) {
    const char32_t unicode = pages::glyphOf(pages::SymbolSet::Roman8, code);
    const int calculator = unicode == 0 ? -1 : listing::calculatorCode(unicode);
    if (calculator < 0) ++roman8Unknown_;
    code = calculator < 0 ? static_cast<uint8_t>('?') : static_cast<uint8_t>(calculator);
  }
  line_.items.push_back({code, false, wide_, underlined_});
}

void PrintDecoder::graphicsColumn(uint8_t column) {
  if (underlined_) column |= kBottomDot;
  line_.items.push_back({column, true, wide_, underlined_});
  if (wide_) line_.items.push_back({column, true, wide_, underlined_});
}

void PrintDecoder::endLine() {
  printout_.lines.push_back(std::move(line_));
  line_ = {};
}

// The printer's reset: the line not yet printed is dropped, Roman-8 is in force, double width and
// underlining are off.
void PrintDecoder::reset() {
  line_.items.clear();
  roman8_ = true;
  wide_ = false;
  underlined_ = false;
}

Printout PrintDecoder::finish() {
  std::vector<std::string>& problems = printout_.problems;
  if (mode_ == Mode::Graphics)
    problems.push_back("the printout ended inside a graphics sequence: " +
                       std::to_string(graphicsAnnounced_ - graphicsLeft_) + " of its " +
                       plural(static_cast<size_t>(graphicsAnnounced_), "column", "columns") +
                       " came");
  if (mode_ == Mode::Escape) problems.push_back("the printout ended after an ESC");
  if (!line_.items.empty()) endLine();
  const size_t unlikely = controlBytes_ + unknownEscapes_.size();
  if (unlikely >= kGarbageLeast && unlikely * kGarbageShare >= textBytes_) {
    problems.push_back(plural(unlikely, "byte", "bytes") + " of " + std::to_string(textBytes_) +
                       " are control codes or escapes that no printout holds: they came at "
                       "another speed than the port's (is -b the speed of the calculator's "
                       "IOPAR?)");
  } else if (!unknownEscapes_.empty()) {
    std::string named;
    for (size_t i = 0; i < std::min(unknownEscapes_.size(), kEscapesNamed); ++i)
      named += (i == 0 ? "ESC " : ", ESC ") + std::to_string(unknownEscapes_[i]);
    if (unknownEscapes_.size() > kEscapesNamed) named += ", ...";
    problems.push_back(plural(unknownEscapes_.size(), "escape", "escapes") +
                       " the 82240B does not know, skipped: " + named);
  }
  if (roman8Unknown_ > 0)
    problems.push_back(plural(roman8Unknown_, "character", "characters") +
                       " of the printer's Roman-8 set that the calculator lacks printed as ?");
  if (selfTest_)
    problems.push_back("the printer's self-test (ESC 254) is a pattern of its own: not printed");
  return std::move(printout_);
}

}  // namespace calculator_print
