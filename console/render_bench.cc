// Bytes the terminal driver sends: per character typed in sequence, per scrolled line, and for
// drawing a full screen again (after a resize), with the driver's own renderer.
#include <cstdio>
#include <string>

#include "console/console.h"
#include "console/render.h"

namespace {

struct Terminal {
  console::Placement placement;
  console::Shown shown;
  bool noColor = false;
};

size_t update(Terminal& terminal) {
  std::string out;
  console::renderUpdate(terminal.shown, terminal.placement, console::state(),
                        console::takeChanges(), terminal.noColor, out);
  return out.size();
}

Terminal startAt(int row) {
  Terminal terminal;
  int consoleRow = 0;
  terminal.placement = console::placeConsole(console::kColumns, console::kRows, row, consoleRow);
  terminal.shown.cursorRow = row;
  terminal.shown.cursorColumn = 1;
  console::setUpDetached();
  console::moveCursor(1, consoleRow);
  update(terminal);
  return terminal;
}

// Types `count` characters one update each, as a user at a prompt does; bytes per character.
double typing(Terminal& terminal, int count) {
  size_t bytes = 0;
  for (int i = 0; i < count; ++i) {
    console::writeField(static_cast<char>('a' + i % 26));
    bytes += update(terminal);
  }
  return double(bytes) / count;
}

void fullScreen() {
  for (int row = 1; row <= console::kRows; ++row) {
    console::setForeground(row % 3 == 0   ? console::kYellow + console::kBlink
                           : row % 3 == 1 ? console::kYellow
                                          : console::kLightGrey);
    console::moveCursor(1, row);
    std::string text;
    for (int column = 0; column < console::kColumns - (row == console::kRows); ++column)
      text += static_cast<char>(row % 2 ? 'A' + column % 26 : 0xB0 + column % 48);
    console::writeField(text);
  }
  console::restoreColors();
}

}  // namespace

int main() {
  Terminal prompt = startAt(10);
  console::writeField("Name of the listing : ");
  update(prompt);
  std::printf("typed in sequence at a prompt: %.2f bytes per character\n", typing(prompt, 40));

  Terminal box = startAt(1);
  console::setWindow(30, 9, 51, 15);
  update(box);
  std::printf("typed in sequence in a box of 22 columns: %.2f bytes per character\n",
              typing(box, 21));

  Terminal screen = startAt(1);
  fullScreen();
  size_t first = update(screen);
  console::forgetShown(screen.shown);
  size_t again = update(screen);
  std::printf("full screen of 2000 cells in three attributes: %zu bytes drawn, %zu bytes redrawn\n",
              first, again);

  console::clearWindow();
  std::printf("clearing that screen: %zu bytes\n", update(screen));

  Terminal scrolling = startAt(25);
  for (int line = 0; line < 30; ++line) {
    console::writeField("a line of output that scrolls the screen");
    console::writeLineEnd();
  }
  update(scrolling);
  size_t bytes = 0;
  for (int line = 0; line < 100; ++line) {
    console::writeField("a line of output that scrolls the screen");
    console::writeLineEnd();
    bytes += update(scrolling);
  }
  std::printf("a line of 40 characters and a scroll of the full screen: %.1f bytes\n",
              double(bytes) / 100);
  return 0;
}
