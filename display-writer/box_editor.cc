// The display box editor: the framed grid of the calculator's display, edited key by key.
#include "display-writer/box_editor.h"

#include <string>

#include "console/console.h"
#include "listing/calculator_characters.h"

namespace display_writer {
namespace {

// Code page 437 double-line box glyphs.
constexpr char kTopLeft = static_cast<char>(201);
constexpr char kTopRight = static_cast<char>(187);
constexpr char kBottomLeft = static_cast<char>(200);
constexpr char kBottomRight = static_cast<char>(188);
constexpr char kHorizontal = static_cast<char>(205);
constexpr char kVertical = static_cast<char>(186);

// The double quote would end the calculator string, so it only sounds this tone; so does a
// character the calculator lacks.
constexpr uint8_t kDoubleQuote = '"';
constexpr int kRefusalHertz = 220;
constexpr int kRefusalMs = 200;

// Characters typed in the box are taken in the calculator's set (x̄ is x and a combining macron).
constexpr console::TypedCharacterSet kCalculatorTyping{listing::calculatorCode, listing::takesMark};

struct EditorState {
  DisplayGrid grid;  // what the box shows, cell for cell
  int boxLeft = 1;   // screen column of the box's top-left corner
  int boxTop = 1;    // screen row of the box's top-left corner
};
EditorState editor;

bool onTopRow() { return console::cursorRow() == 1; }
bool onBottomRow() { return console::cursorRow() == kGridRows; }
bool onFirstColumn() { return console::cursorColumn() == 1; }
bool onLastColumn() { return console::cursorColumn() == kGridColumns; }

void storeAtCursor(uint8_t code) {
  editor.grid[console::cursorRow() - 1][console::cursorColumn() - 1] = code;
}

void refuseKey() {
  console::startTone(kRefusalHertz);
  console::waitMs(kRefusalMs);
  console::stopTone();
}

// The cell shows the code as the calculator shows it.
void typeCharacter(uint8_t code) {
  bool lastCell = onLastColumn() && onBottomRow();
  storeAtCursor(code);
  const listing::CalculatorCharacter& shown = listing::calculatorCharacter(code);
  console::writeCharacter(shown.character, shown.mark);
  // The window's eighth row catches the cursor after the last cell; it belongs back on that cell.
  if (lastCell) console::moveCursor(kGridColumns, kGridRows);
}

// step 1: Backspace, 0: Delete. At the first cell of the grid the left move is refused by the
// console, so both keys blank the first cell and the cursor stays on it.
void eraseCell(int step) {
  if (onFirstColumn() && !onTopRow())
    console::moveCursor(kGridColumns, console::cursorRow() - 1);
  else
    console::moveCursor(console::cursorColumn() - step, console::cursorRow());
  int column = console::cursorColumn();
  int row = console::cursorRow();
  storeAtCursor(' ');
  console::writeField(' ');
  console::moveCursor(column, row);
}

void handleExtendedKey() {
  uint8_t scan = console::getKey();
  int column = console::cursorColumn();
  int row = console::cursorRow();
  switch (scan) {
    case console::scanCode(console::Key::del):
      eraseCell(0);
      break;
    case console::scanCode(console::Key::left):
      if (onFirstColumn() && !onTopRow())
        console::moveCursor(kGridColumns, row - 1);
      else if (!onFirstColumn())
        console::moveCursor(column - 1, row);
      break;
    case console::scanCode(console::Key::right):
      if (onLastColumn() && !onBottomRow())
        console::moveCursor(1, row + 1);
      else if (!onLastColumn())
        console::moveCursor(column + 1, row);
      break;
    case console::scanCode(console::Key::down):
      if (!onBottomRow()) console::moveCursor(column, row + 1);
      break;
    case console::scanCode(console::Key::up):
      if (!onTopRow()) console::moveCursor(column, row - 1);
      break;
    case console::kScanNoCode:
      refuseKey();
      break;
    default:
      break;
  }
}

}  // namespace

void drawBox(InstructionWriter instructions) {
  console::moveCursor(console::cursorColumn(), console::cursorRow() + 1);
  editor.boxLeft = console::cursorColumn();
  editor.boxTop = console::cursorRow();
  const std::string horizontal(kGridColumns, kHorizontal);
  console::writeField(kTopLeft + horizontal + kTopRight);
  for (int row = 1; row <= kGridRows; ++row) {
    console::moveCursor(editor.boxLeft, editor.boxTop + row);
    console::writeField(kVertical);
    console::moveCursor(editor.boxLeft + kGridColumns + 1, editor.boxTop + row);
    console::writeField(kVertical);
  }
  console::moveCursor(editor.boxLeft, editor.boxTop + kGridRows + 1);
  console::writeField(kBottomLeft + horizontal + kBottomRight);
  if (instructions != nullptr) instructions(editor.boxTop);
  console::setWindow(editor.boxLeft + 1, editor.boxTop + 1, editor.boxLeft + kGridColumns,
                     editor.boxTop + kGridRows + 1);
}

void typeCalculatorCharacters() { console::setTypedCharacters(&kCalculatorTyping); }

void editDisplay() {
  for (auto& row : editor.grid) row.fill(' ');
  uint8_t lastKey = console::getKey();
  while (lastKey != console::kKeyEscape) {
    if (lastKey == kDoubleQuote) {
      refuseKey();
    } else if (lastKey >= 32) {
      typeCharacter(lastKey);
    } else if (lastKey == console::kKeyEnter) {
      if (!onBottomRow()) console::writeLineEnd();
    } else if (lastKey == console::kKeyBackspace) {
      eraseCell(1);
    } else if (lastKey == console::kKeyExtended) {
      handleExtendedKey();
    }
    lastKey = console::getKey();
  }
}

const DisplayGrid& displayGrid() { return editor.grid; }

}  // namespace display_writer
