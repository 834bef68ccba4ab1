// Shared helpers of the window tests: ways to look at screen memory inside a program run
// (support/program_runs.h runs the body, with StartUp{.windows = true}).
#pragma once

#include <array>
#include <ostream>

#include "platform/pc_types.h"
#include "platform/video.h"

namespace quorrand::testing {

// The cell at (row, col) of screen memory, screen coordinates from 1.
inline Cell& At(int row, int col) {
  return Video().cells[static_cast<std::size_t>((row - 1) * kScreenCols + (col - 1))];
}

// Gives every cell of the screen its own character and attribute, so that a moved, lost or
// wrongly restored cell shows.
inline void FillPattern() {
  for (std::size_t i = 0; i < Video().cells.size(); ++i) {
    Video().cells[i] =
        Cell{static_cast<std::uint8_t>('!' + i % 90), static_cast<ScreenAttr>(1 + i % 127)};
  }
}

// The smallest rectangle holding every cell of `now` that differs from `before`.
struct Box {
  int top = 0, left = 0, bottom = 0, right = 0;  // all 0 when no cell differs
  friend bool operator==(const Box&, const Box&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Box& b) {
    return out << "rows " << b.top << ".." << b.bottom << ", cols " << b.left << ".." << b.right;
  }
};

inline Box ChangedBox(const std::array<Cell, kScreenCells>& before,
                      const std::array<Cell, kScreenCells>& now) {
  Box box;
  for (int r = 1; r <= kScreenRows; ++r) {
    for (int c = 1; c <= kScreenCols; ++c) {
      const auto i = static_cast<std::size_t>((r - 1) * kScreenCols + (c - 1));
      if (before[i] == now[i]) continue;
      if (box.top == 0 || r < box.top) box.top = r;
      if (box.left == 0 || c < box.left) box.left = c;
      if (r > box.bottom) box.bottom = r;
      if (c > box.right) box.right = c;
    }
  }
  return box;
}

}  // namespace quorrand::testing
