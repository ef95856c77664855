// The box that mirrors the calculator's display: a double-line frame around seven lines of 22
// characters, each shown as the calculator shows its code, and the editor that lets the user type
// into it until Escape.
#pragma once

#include <array>
#include <cstdint>

namespace display_writer {

constexpr int kGridColumns = 22;
constexpr int kGridRows = 7;

// The typed display, [row - 1][column - 1], one code of the calculator's character set per cell.
using DisplayGrid = std::array<std::array<uint8_t, kGridColumns>, kGridRows>;

// Writes beside the box; gets the screen row of the box's top border.
using InstructionWriter = void (*)(int boxTop);

// Draws the box one row below the cursor, from column 1, calls `instructions` (when given) with
// the window still the whole screen, then makes the box's inside the console window, with the
// cursor on its first cell.
void drawBox(InstructionWriter instructions);

// From now on the characters typed are taken in the calculator's set (π is 135, x and a combining
// macron 129), as the box needs them; called as soon as the keys are the box's, so that keys typed
// ahead are taken so too.
void typeCalculatorCharacters();

// Blanks the grid and runs the key loop until Escape; a character the calculator lacks is refused
// as the double quote is. The editing window stays set.
void editDisplay();

// The grid as the editing left it.
const DisplayGrid& displayGrid();

}  // namespace display_writer
