// The DeskJet's line of text: its 80 columns, its tab stops and what each byte it prints or obeys
// between escape sequences does to its column; the translation wraps by it and pclpreview lays
// out by it.
#pragma once

#include <algorithm>
#include <cstdint>

namespace listing {

// The DeskJet prints 80 columns at 10 characters per inch on A4 and letter alike (ESC & k 0 S,
// ESC ( s 10 H), from column 0 at the left margin; with end-of-line wrap off, its default, a glyph
// past the last one is lost.
inline constexpr int kPageColumns = 80;
inline constexpr int kTabStop = 8;  // PCL's default tab stops: every 8 columns from the left margin

// What the printer does with a byte between escape sequences.
enum class PrinterByte : uint8_t {
  Glyph,      // printed in the symbol set in force, one column on (Roman-8 has no glyph for
              // the control range: there the byte prints nothing and the column stays)
  Return,     // CR: back to the left margin
  Backspace,  // BS: one column back, none before the left margin
  Tab,        // HT: on to the next tab stop, at most to the right margin
  LineFeed,   // LF: the paper moves on a line, the column stays
  FormFeed,   // FF: the next page, the column stays
  Escape,     // ESC: an escape sequence begins
  Ignored,    // NUL, BEL and VT do nothing; SO and SI switch between the primary and the
              // secondary font, which are the same font until a stream designates another
};

constexpr PrinterByte printerByteOf(uint8_t byte) {
  switch (byte) {
    case '\r': return PrinterByte::Return;
    case '\b': return PrinterByte::Backspace;
    case '\t': return PrinterByte::Tab;
    case '\n': return PrinterByte::LineFeed;
    case '\f': return PrinterByte::FormFeed;
    case 0x1B: return PrinterByte::Escape;
    case 0x00: case 0x07: case 0x0B: case 0x0E: case 0x0F: return PrinterByte::Ignored;
    default: return PrinterByte::Glyph;
  }
}

// A glyph at this column falls past the right margin and is lost.
constexpr bool pastRightMargin(int column) { return column >= kPageColumns; }

// The column after a byte of this kind at `column` (0 to kPageColumns, the right margin); a
// glyph past the margin leaves it there.
constexpr int columnAfter(PrinterByte kind, int column) {
  switch (kind) {
    case PrinterByte::Glyph: return pastRightMargin(column) ? column : column + 1;
    case PrinterByte::Return: return 0;
    case PrinterByte::Backspace: return std::max(column - 1, 0);
    case PrinterByte::Tab: return std::min(kPageColumns, (column / kTabStop + 1) * kTabStop);
    default: return column;
  }
}

}  // namespace listing
