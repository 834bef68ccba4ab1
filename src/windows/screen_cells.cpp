#include "windows/screen_cells.h"

#include <algorithm>
#include <cstddef>

#include "platform/console.h"
#include "platform/video.h"

namespace quorrand {

std::uint8_t WindowCount = 0;
std::array<WindowRecord, kMaxWindows + 1> WindowStack{};
std::array<std::uint8_t*, kMaxWindows + 1> SaveAreas{};
std::uint16_t OpenDelay = 0;
bool MenuAccepted = false;
bool MenuAuto = false;
std::int16_t MenuStep = 0;
std::uint8_t MenuKeyChar = 0;
std::uint8_t MenuKeyScan = 0;

namespace {

constexpr std::uint16_t kInitialOpenDelay = 500;

std::uint8_t LowByte(int value) {
  return static_cast<std::uint8_t>(value & 0xFF);
}

// The number of columns per row of screen memory, as the video BIOS records it.
long RowLength() {
  return static_cast<long>(Video().columns);
}

// Calls `visit(cell, block_index)` for each on-screen cell of the rectangle, where
// `block_index` is the cell's place in a rows x cols cell block. The visible part of each row
// is worked out once, so that huge or negative arguments cost no more than the screen.
template <typename Visit>
void ForEachRectCell(int row, int col, int rows, int cols, Visit visit) {
  if (rows < 1 || cols < 1) return;
  const long row_length = RowLength();
  const long first_col = std::max<long>(col, 1);
  const long last_col = std::min<long>(static_cast<long>(col) + cols - 1, row_length);
  if (first_col > last_col) return;
  for (long r = 0; r < rows; ++r) {
    const long screen_row = row + r;
    if (screen_row < 1) continue;
    const long row_start = (screen_row - 1) * row_length;
    if (row_start >= kScreenCells) break;
    for (long c = first_col; c <= last_col; ++c) {
      Cell* cell = ScreenCell(row_start + c - 1);
      if (cell == nullptr) break;  // the last row of the grid may end before the rectangle
      visit(*cell, static_cast<std::size_t>(r * cols + (c - col)));
    }
  }
}

}  // namespace

void ResetWindowsState() {
  WindowCount = 0;
  WindowStack.fill(WindowRecord{});
  SaveAreas.fill(nullptr);
  OpenDelay = 0;
  MenuAccepted = false;
  MenuAuto = false;
  MenuStep = 0;
  MenuKeyChar = 0;
  MenuKeyScan = 0;
}

void InitWindows() {
  WindowCount = 0;
  WindowRecord& screen = WindowStack[0];
  screen.Top = 1;
  screen.Left = 1;
  screen.Height = kScreenRows;
  screen.Width = kScreenCols;
  screen.TextAttr = ConsoleAttr;
  screen.CursorX = static_cast<std::int16_t>(ConsoleColumn());
  screen.CursorY = static_cast<std::int16_t>(ConsoleRow());
  screen.FrameAttr = 0;
  screen.Style = 0;
  screen.Shadow = 0;
  MenuAuto = false;
  MenuAccepted = false;
  MenuStep = 0;
  OpenDelay = kInitialOpenDelay;
}

long CellNumber(int row, int col) {
  const long row_length = RowLength();
  if (row < 1 || col < 1 || col > row_length) return -1;
  const long cell = (static_cast<long>(row) - 1) * row_length + (col - 1);
  return cell < kScreenCells ? cell : -1;
}

void WriteScreen(int row, int col, std::string_view text, int attr) {
  const std::size_t length = std::min(text.size(), kMaxText);
  // Text runs on through screen memory, so past the last column it continues on the next row.
  const long start = (static_cast<long>(row) - 1) * RowLength() + (col - 1);
  const ScreenAttr a = LowByte(attr);
  for (std::size_t i = 0; i < length; ++i) {
    if (Cell* cell = ScreenCell(start + static_cast<long>(i))) {
      *cell = Cell{static_cast<std::uint8_t>(text[i]), a};
    }
  }
}

void FillScreen(int row, int col, int rows, int cols, int ch, int attr) {
  const Cell fill{LowByte(ch), LowByte(attr)};
  ForEachRectCell(row, col, rows, cols, [&](Cell& cell, std::size_t) { cell = fill; });
}

void PaintAttr(int row, int col, int rows, int cols, int attr) {
  const ScreenAttr a = LowByte(attr);
  ForEachRectCell(row, col, rows, cols, [&](Cell& cell, std::size_t) { cell.attr = a; });
}

void SaveRect(int row, int col, int rows, int cols, std::uint8_t* buffer) {
  ForEachRectCell(row, col, rows, cols, [&](Cell& cell, std::size_t index) {
    buffer[2 * index] = cell.ch;
    buffer[2 * index + 1] = cell.attr;
  });
}

void RestoreRect(int row, int col, int rows, int cols, const std::uint8_t* buffer) {
  ForEachRectCell(row, col, rows, cols, [&](Cell& cell, std::size_t index) {
    cell = Cell{buffer[2 * index], buffer[2 * index + 1]};
  });
}

void PutCell(long cell, int ch, int attr) {
  if (Cell* target = ScreenCell(cell)) *target = Cell{LowByte(ch), LowByte(attr)};
}

ScreenAttr MakeAttr(int fg, int bg) {
  int attr = (bg << 4) & 0xFF;
  attr = (fg & 0x10) != 0 ? (attr | 0x80) : (attr & 0x7F);
  return static_cast<ScreenAttr>(attr + (fg & 0x0F));
}

void CursorOff() {
  Registers regs;
  regs.ax = 0x0300;  // read cursor position and shape of page 0
  CallInterrupt(0x10, regs);
  regs.cx = static_cast<std::uint16_t>(regs.cx | kCursorHiddenBit);
  regs.ax = 0x0100;  // set cursor shape
  CallInterrupt(0x10, regs);
}

void CursorOn() {
  Registers regs;
  regs.ax = 0x0100;
  regs.cx = ConsoleMode() == 7 ? 0x0B0C : 0x0607;
  CallInterrupt(0x10, regs);
}

}  // namespace quorrand
