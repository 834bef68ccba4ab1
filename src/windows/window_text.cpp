#include "windows/window_text.h"

#include <cstdint>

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
  WriteScreen(w.Top + row, w.Left + col, text, w.TextAttr);
}

void WriteCentred(int row, std::string_view text) {
  const WindowRecord& w = TopWindow();
  WriteCentredScreen(w.Top + row, w.Left, w.Left + w.Width, text, w.TextAttr);
}

void WriteCentredScreen(int row, int from_col, int to_col, std::string_view text, int attr) {
  const auto distance = static_cast<std::uint16_t>(to_col - from_col);
  const int col = from_col + distance / 2 - TextLength(text) / 2;
  WriteScreen(row, col, text, attr);
}

}  // namespace quorrand
