// The console drawn on an ANSI terminal's normal screen: where it stands there, and the bytes
// (cursor moves, SGR attributes, scroll margins, glyphs in UTF-8 whatever a cell's character set)
// that bring the terminal from what it shows to what the console is, as few as it can.
#include "console/render.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>

#include "console/cp437.h"
#include "os/text.h"

namespace console {
namespace {

// ANSI colour number of each DOS colour 0-7 (DOS counts blue first, ANSI red first).
constexpr int kAnsiColour[] = {
    0,  // black
    4,  // blue
    2,  // green
    6,  // cyan
    1,  // red
    5,  // magenta
    3,  // brown: yellow
    7,  // light grey: white
};
static_assert(std::size(kAnsiColour) == kLightGrey + 1);

constexpr size_t kHiddenCursorBytes = 200;  // updates longer than this hide the cursor meanwhile

Attribute rendered(Attribute attr, bool noColor) {
  return noColor ? static_cast<Attribute>((attr & 0x80) | kDefaultAttribute) : attr;
}

void appendNumber(std::string& out, int n) { out += std::to_string(n); }

// SGR parameter for a foreground of colour 0-15; light grey is the terminal's own foreground.
int foregroundCode(int colour) {
  if (colour == kLightGrey) return 39;
  return colour < 8 ? 30 + kAnsiColour[colour] : 90 + kAnsiColour[colour - 8];
}

// SGR parameter for a background of colour 0-7; black is the terminal's own background.
int backgroundCode(int colour) { return colour == kBlack ? 49 : 40 + kAnsiColour[colour]; }

void appendParameter(std::string& sgr, int code) {
  sgr += sgr.size() > 2 ? ";" : "";
  appendNumber(sgr, code);
}

// The SGR sequence that sets `to` after a reset.
std::string sgrFromReset(Attribute to) {
  std::string sgr = "\x1b[";
  if ((to & 0x0F) != 7) appendParameter(sgr, foregroundCode(to & 0x0F));
  if ((to & 0x70) != 0) appendParameter(sgr, backgroundCode((to >> 4) & 7));
  if (to & 0x80) appendParameter(sgr, 5);
  if (sgr.size() > 2) sgr.insert(2, "0;");
  return sgr + "m";
}

// The SGR sequence that changes `from` into `to` parameter by parameter.
std::string sgrChange(Attribute from, Attribute to) {
  std::string sgr = "\x1b[";
  if ((from & 0x0F) != (to & 0x0F)) appendParameter(sgr, foregroundCode(to & 0x0F));
  if ((from & 0x70) != (to & 0x70)) appendParameter(sgr, backgroundCode((to >> 4) & 7));
  if ((from & 0x80) != (to & 0x80)) appendParameter(sgr, to & 0x80 ? 5 : 25);
  return sgr + "m";
}

void setAttribute(Shown& shown, Attribute to, std::string& out) {
  if (shown.sgrKnown && shown.sgr == to) return;
  std::string reset = sgrFromReset(to);
  if (!shown.sgrKnown) {
    out += reset;
  } else {
    std::string change = sgrChange(shown.sgr, to);
    out += change.size() < reset.size() ? change : reset;
  }
  shown.sgr = to;
  shown.sgrKnown = true;
}

std::string csi(int n, char final) {
  std::string s = "\x1b[";
  if (n != 1) appendNumber(s, n);
  return s + final;
}

std::string absoluteMove(int row, int column) {
  std::string s = "\x1b[";
  if (row != 1) appendNumber(s, row);
  if (column != 1) {
    s += ';';
    appendNumber(s, column);
  }
  return s + 'H';
}

std::string horizontalMove(int from, int to) {
  if (to == from) return "";
  if (to < from) {
    if (to == 1) return "\r";
    if (from - to <= 3) return std::string(from - to, '\b');
    return csi(from - to, 'D');
  }
  return csi(to - from, 'C');
}

std::string verticalMove(int from, int to) {
  if (to == from) return "";
  // Line feeds only move down here: no scroll margins are set and the target row exists.
  if (to > from) return to - from <= 3 ? std::string(to - from, '\n') : csi(to - from, 'B');
  return csi(from - to, 'A');
}

// The shortest way from the terminal's cursor to (row, column).
std::string cursorMove(const Shown& shown, int row, int column) {
  std::string best = absoluteMove(row, column);
  if (shown.cursorRow == 0 || shown.cursorColumn == 0) return best;
  std::string relative =
      verticalMove(shown.cursorRow, row) + horizontalMove(shown.cursorColumn, column);
  if (relative.size() < best.size()) best = relative;
  if (shown.cursorColumn != 1) {
    std::string fromStart = "\r" + verticalMove(shown.cursorRow, row) + horizontalMove(1, column);
    if (fromStart.size() < best.size()) best = fromStart;
  }
  return best;
}

void moveTo(Shown& shown, int row, int column, std::string& out) {
  out += cursorMove(shown, row, column);
  shown.cursorRow = row;
  shown.cursorColumn = column;
}

// The UTF-8 of a cell's character and its mark, which the terminal draws in the same cell.
void glyph(const ShownCell& cell, std::string& out) {
  os::appendUtf8(out, cell.ch);
  if (cell.mark != 0) os::appendUtf8(out, cell.mark);
}

// Writes one cell at the cursor and follows the terminal's cursor.
void drawCell(Shown& shown, const Placement& p, ShownCell& cell, ShownCell want, std::string& out) {
  setAttribute(shown, want.attr, out);
  glyph(want, out);
  cell = want;
  cell.known = true;
  // At the terminal's last column the cursor waits to wrap: its place is not worth guessing.
  if (shown.cursorColumn >= p.termColumns)
    shown.cursorColumn = 0;
  else
    ++shown.cursorColumn;
}

// What a cell must show: false when the terminal may keep what it has.
bool wanted(const Cell& cell, const ShownCell& shown, bool noColor, bool paintAll,
            ShownCell& want) {
  if (cell.written && cell.unicode != 0) {
    want = ShownCell{cell.unicode, cell.mark, rendered(cell.attr, noColor), true};
  } else if (cell.written) {
    want = ShownCell{cp437ToUnicode(cell.ch), 0, rendered(cell.attr, noColor), true};
  } else if (paintAll || shown.known) {
    want = ShownCell{U' ', 0, kDefaultAttribute, true};
  } else {
    return false;
  }
  return !shown.known || shown.ch != want.ch || shown.mark != want.mark || shown.attr != want.attr;
}

// Scrolls rows of the terminal as the console scrolled them, so they need not be drawn again.
void scrollRows(Shown& shown, const Scroll& scroll, const Placement& p, std::string& out) {
  int top = std::max(scroll.top, p.viewTop);
  int bottom = std::min(scroll.bottom, p.viewTop + p.rows - 1);
  int height = bottom - top + 1;
  if (height <= 1 || scroll.count >= height) return;  // drawn again as it is
  int termTop = p.firstRow + top - p.viewTop;
  int termBottom = p.firstRow + bottom - p.viewTop;
  // New rows come in blank in the attribute the terminal writes in: make that the default.
  setAttribute(shown, kDefaultAttribute, out);
  // The console's top rows at the terminal's bottom scroll with the whole terminal, as command
  // output does, so the rows above go into its scroll-back.
  bool whole = scroll.top <= p.viewTop && termBottom == p.termRows;
  if (!whole) {
    out += "\x1b[";
    appendNumber(out, termTop);
    out += ';';
    appendNumber(out, termBottom);
    out += 'r';
    shown.cursorRow = shown.cursorColumn = 0;  // setting margins moves the cursor home
  }
  moveTo(shown, termBottom, 1, out);
  out.append(static_cast<size_t>(scroll.count), '\n');
  if (!whole) {
    out += "\x1b[r";
    shown.cursorRow = shown.cursorColumn = 0;
  }
  for (int row = top; row <= bottom; ++row)
    for (int column = 1; column <= kColumns; ++column)
      shown.cells[row - 1][column - 1] = row + scroll.count <= bottom
                                             ? shown.cells[row + scroll.count - 1][column - 1]
                                             : ShownCell{U' ', 0, kDefaultAttribute, true};
}

// Bytes that rewrite known cells [from, to) of a row as they are, or -1 when that cannot be done
// without changing the attribute.
int rewriteCost(const Shown& shown, const ShownCell* row, int from, int to) {
  int cost = 0;
  for (int column = from; column < to; ++column) {
    const ShownCell& cell = row[column - 1];
    if (!cell.known || !shown.sgrKnown || cell.attr != shown.sgr) return -1;
    std::string utf8;
    glyph(cell, utf8);
    cost += static_cast<int>(utf8.size());
  }
  return cost;
}

// Whether the rest of the row from `column` is blanks in one attribute, worth erasing at once
// (only where the console reaches the terminal's right edge: the cells beyond are not ours).
// Erased cells get the pen's colours but not its blink on xterm and its kin (the Linux console
// keeps it): blinking blanks are written.
bool erasesToTheEnd(const Shown& shown, const ConsoleState& state, const Placement& p,
                    bool noColor, bool paintAll, int row, int column, const ShownCell& blank) {
  if (blank.ch != U' ' || blank.mark != 0 || (blank.attr & 0x80) || p.columns != p.termColumns) return false;
  int changed = 0;
  for (int rest = column; rest <= p.columns; ++rest) {
    const Cell& cell = state.cells[row - 1][rest - 1];
    const ShownCell& now = shown.cells[row - 1][rest - 1];
    ShownCell want;
    if (wanted(cell, now, noColor, paintAll, want)) {
      ++changed;
    } else if (!now.known) {
      return false;  // the terminal's own: it stays
    } else {
      want = now;
    }
    if (want.ch != U' ' || want.mark != 0 || want.attr != blank.attr) return false;
  }
  return changed > 3;
}

void drawRow(Shown& shown, const ConsoleState& state, const Placement& p, bool noColor,
             bool paintAll, int row, std::string& out) {
  int termRow = p.firstRow + row - p.viewTop;
  ShownCell* cells = shown.cells[row - 1];
  for (int column = 1; column <= p.columns; ++column) {
    ShownCell want;
    if (!wanted(state.cells[row - 1][column - 1], cells[column - 1], noColor, paintAll, want))
      continue;
    // Over a short gap of unchanged cells, writing them again is cheaper than a cursor move.
    if (shown.cursorRow == termRow && shown.cursorColumn != 0 && shown.cursorColumn < column) {
      int cost = rewriteCost(shown, cells, shown.cursorColumn, column);
      if (cost >= 0 && cost <= static_cast<int>(cursorMove(shown, termRow, column).size())) {
        for (int gap = shown.cursorColumn; gap < column; ++gap)
          drawCell(shown, p, cells[gap - 1], cells[gap - 1], out);
      }
    }
    moveTo(shown, termRow, column, out);
    if (erasesToTheEnd(shown, state, p, noColor, paintAll, row, column, want)) {
      setAttribute(shown, want.attr, out);
      out += "\x1b[K";
      for (int rest = column; rest <= p.columns; ++rest) cells[rest - 1] = want;
      return;
    }
    drawCell(shown, p, cells[column - 1], want, out);
  }
}

}  // namespace

Placement placeConsole(int termColumns, int termRows, int cursorRow, int& consoleRow) {
  Placement p;
  p.termColumns = std::max(termColumns, 1);
  p.termRows = std::max(termRows, 1);
  p.columns = std::min(kColumns, p.termColumns);
  cursorRow = std::clamp(cursorRow, 1, p.termRows);
  if (p.termRows >= kRows) {
    p.rows = kRows;
    p.viewTop = 1;
    int lowest = p.termRows - kRows + 1;
    // Below the first 25 rows the console stands at the terminal's bottom, where its scrolling
    // is the terminal's own.
    p.firstRow = consoleRow == 0 ? (cursorRow <= kRows ? 1 : lowest)
                                 : std::clamp(cursorRow - consoleRow + 1, 1, lowest);
    if (consoleRow == 0) consoleRow = cursorRow - p.firstRow + 1;
  } else {
    p.rows = p.termRows;
    p.firstRow = 1;
    int highest = kRows - p.rows + 1;
    p.viewTop = consoleRow == 0 ? highest : std::clamp(consoleRow - cursorRow + 1, 1, highest);
    if (consoleRow == 0) consoleRow = p.viewTop + cursorRow - 1;
  }
  return p;
}

std::string outOfViewNote(const Placement& placement, std::string_view program) {
  if (placement.rows >= kRows && placement.columns >= kColumns) return {};
  return std::string(program) + ": the screen is " + std::to_string(kColumns) + " x " +
         std::to_string(kRows) + ", the terminal " + std::to_string(placement.termColumns) +
         " x " + std::to_string(placement.termRows) +
         ": parts of the screen were out of view; make the terminal at least " +
         std::to_string(kColumns) + " columns by " + std::to_string(kRows) + " rows\n";
}

bool followCursor(Placement& placement, int consoleRow) {
  int viewTop = placement.viewTop;
  // The view that moves goes as high as it can with the cursor in it: screens are laid out from
  // the top, and a prompt above the cursor stays in sight.
  if (consoleRow < viewTop) viewTop = std::max(1, consoleRow - placement.rows + 1);
  if (consoleRow > viewTop + placement.rows - 1) viewTop = consoleRow - placement.rows + 1;
  if (viewTop == placement.viewTop) return false;
  placement.viewTop = viewTop;
  return true;
}

void forgetShown(Shown& shown) { shown = Shown{}; }

void renderUpdate(Shown& shown, Placement& placement, const ConsoleState& state,
                  const Changes& changes, bool noColor, std::string& out) {
  size_t start = out.size();
  // When the view of a short terminal moves, its rows show other console rows: all drawn again.
  bool moved = followCursor(placement, state.cursorY);
  if (moved) {
    forgetShown(shown);
  } else {
    for (int i = 0; i < changes.scrollCount; ++i)
      scrollRows(shown, changes.scrolls[i], placement, out);
  }
  for (int row = placement.viewTop; row < placement.viewTop + placement.rows; ++row)
    drawRow(shown, state, placement, noColor, moved, row, out);
  int cursorRow = placement.firstRow + state.cursorY - placement.viewTop;
  if (cursorRow >= 1 && cursorRow <= placement.termRows)
    moveTo(shown, cursorRow, std::min(state.cursorX, placement.termColumns), out);
  // A large update is drawn with the cursor hidden, so that it does not flicker across the screen.
  if (out.size() - start > kHiddenCursorBytes) {
    out.insert(start, "\x1b[?25l");
    out += "\x1b[?25h";
  }
  out.append(static_cast<size_t>(changes.bells), '\a');
}

std::string restoreBytes(const Placement& placement, const ConsoleState& state,
                         bool linuxConsole) {
  std::string bytes = "\x1b[0m\x1b[?25h";
  if (linuxConsole) bytes += "\x1b[10]\x1b[11]";  // the bell's own pitch and duration again
  int row = std::clamp(placement.firstRow + state.cursorY - placement.viewTop, 1,
                       placement.termRows);
  bytes += absoluteMove(row, std::min(state.cursorX, placement.termColumns));
  if (state.cursorX > 1) bytes += "\r\n";
  return bytes;
}

std::string toneBytes(int hertz, int milliseconds, bool linuxConsole) {
  if (!linuxConsole) return "\a";
  return "\x1b[10;" + std::to_string(hertz) + "]\x1b[11;" + std::to_string(milliseconds) + "]\a";
}

}  // namespace console
