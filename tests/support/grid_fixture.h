// Test fixtures: a display grid built from texts placed at cells.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "display-writer/box_editor.h"

namespace display_writer {

struct Placement {
  int column;  // 1-based
  int row;     // 1-based
  std::string text;
};

inline DisplayGrid gridWith(const std::vector<Placement>& placements) {
  DisplayGrid grid;
  for (auto& row : grid) row.fill(' ');
  for (const Placement& p : placements)
    for (size_t i = 0; i < p.text.size(); ++i)
      grid[p.row - 1][p.column - 1 + i] = static_cast<uint8_t>(p.text[i]);
  return grid;
}

}  // namespace display_writer
