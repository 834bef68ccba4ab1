#include "windows/window_text.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "windows/screen_cells.h"

namespace quorrand {

namespace {

const WindowRecord& TopWindow() {
  return WindowStack[WindowCount];
}

// Integer division rounding down, also for negative numerators.
int FloorDiv2(int value) {
  return value >= 0 ? value / 2 : -((1 - value) / 2);
}

// A screen coordinate worked out in 64 bits, brought back into an int. Text is at most 255
// characters, so a value beyond an int lies so far off the screen that the nearest int does too.
int Coordinate(std::int64_t value) {
  return static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(),
                                                   std::numeric_limits<int>::max()));
}

int TextLength(std::string_view text) {
  return static_cast<int>(text.size() < kMaxText ? text.size() : kMaxText);
}

}  // namespace

void WriteTitle(int title_position, int attr, std::string_view text) {
  const WindowRecord& w = TopWindow();
  const bool bottom_line = (title_position & 4) != 0;
  const int row = bottom_line ? w.Top + w.Height - 1 : w.Top;
  const int centred = bottom_line ? 5 : 2;
  const int length = TextLength(text);
  int col;
  if (title_position < centred) {
    col = w.Left + 2;
  } else if (title_position == centred) {
    col = w.Left + FloorDiv2(w.Width) - length / 2;
  } else {
    col = w.Left + w.Width - length - 2;
  }
  WriteScreen(row, col, text, attr);
}

void WriteAt(int row, int col, std::string_view text) {
  const WindowRecord& w = TopWindow();
  WriteScreen(Coordinate(std::int64_t{w.Top} + row), Coordinate(std::int64_t{w.Left} + col), text,
              w.TextAttr);
}

void WriteCentred(int row, std::string_view text) {
  const WindowRecord& w = TopWindow();
  WriteCentredScreen(Coordinate(std::int64_t{w.Top} + row), w.Left, w.Left + w.Width, text,
                     w.TextAttr);
}

void WriteCentredScreen(int row, int from_col, int to_col, std::string_view text, int attr) {
  // The distance is a 16-bit word: its low 16 bits, however far apart the columns are.
  const auto distance = static_cast<std::uint16_t>(std::int64_t{to_col} - from_col);
  const std::int64_t col = std::int64_t{from_col} + distance / 2 - TextLength(text) / 2;
  WriteScreen(row, Coordinate(col), text, attr);
}

}  // namespace quorrand
