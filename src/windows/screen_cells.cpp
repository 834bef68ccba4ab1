#include "windows/screen_cells.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "platform/console.h"
#include "platform/video.h"

namespace quorrand {

namespace {

// The window subsystem's state, each field the variable of screen_cells.h named beside it: all
// zero at program load, and put back to that as a whole by ResetWindowsState.
struct WindowsState {
  std::uint8_t count = 0;                                   // WindowCount
  std::array<WindowRecord, kMaxWindows + 1> stack{};        // WindowStack
  std::array<std::uint8_t*, kMaxWindows + 1> save_areas{};  // SaveAreas
  std::uint16_t open_delay = 0;                             // OpenDelay
  bool menu_accepted = false;                               // MenuAccepted
  bool menu_auto = false;                                   // MenuAuto
  std::int16_t menu_step = 0;                               // MenuStep
  std::uint8_t menu_key_char = 0;                           // MenuKeyChar
  std::uint8_t menu_key_scan = 0;                           // MenuKeyScan
};

constinit WindowsState g_windows;

}  // namespace

constinit std::uint8_t& WindowCount = g_windows.count;
constinit std::array<WindowRecord, kMaxWindows + 1>& WindowStack = g_windows.stack;
constinit std::array<std::uint8_t*, kMaxWindows + 1>& SaveAreas = g_windows.save_areas;
constinit std::uint16_t& OpenDelay = g_windows.open_delay;
constinit bool& MenuAccepted = g_windows.menu_accepted;
constinit bool& MenuAuto = g_windows.menu_auto;
constinit std::int16_t& MenuStep = g_windows.menu_step;
constinit std::uint8_t& MenuKeyChar = g_windows.menu_key_char;
constinit std::uint8_t& MenuKeyScan = g_windows.menu_key_scan;

namespace {

constexpr std::uint16_t kInitialOpenDelay = 500;

std::uint8_t LowByte(int value) {
  return static_cast<std::uint8_t>(value & 0xFF);
}

// The number of columns per row of screen memory, as the video BIOS records it.
std::int64_t RowLength() {
  return Video().columns;
}

// Integer division rounding down, for a positive divisor.
std::int64_t FloorDiv(std::int64_t value, std::int64_t divisor) {
  const std::int64_t quotient = value / divisor;
  return value % divisor != 0 && value < 0 ? quotient - 1 : quotient;
}

// The rows of a rectangle, seen in screen memory: row r (from 0) of the rectangle is the run of
// `cols` cells from cell (row - 1 + r) x RowLength + col - 1 on, so that a run that passes the
// last column goes on at column 1 of the next row, as text does. All of it is worked out in 64
// bits, where no argument can overflow.
class RectRuns {
 public:
  RectRuns(int row, int col, int rows, int cols) : row_(row), col_(col), rows_(rows), cols_(cols) {
    const std::int64_t length = RowLength();
    if (rows_ < 1 || cols_ < 1 || length < 1) return;
    length_ = length;
    // Only the rows whose run meets the grid: a run ends after cell 0 once
    // (row - 1 + r) x length > -(col - 1 + cols), and starts before the grid's end while
    // (row - 1 + r) x length < kScreenCells - (col - 1).
    first_ = std::max<std::int64_t>(0, FloorDiv(-(col_ - 1 + cols_), length_) + 1 - (row_ - 1));
    last_ = std::min<std::int64_t>(rows_ - 1, FloorDiv(kScreenCells - col_, length_) - (row_ - 1));
  }

  // False when no cell of the rectangle lies in the grid.
  bool Any() const { return length_ > 0 && first_ <= last_; }
  std::int64_t First() const { return first_; }
  std::int64_t Last() const { return last_; }
  std::int64_t Cols() const { return cols_; }
  // The cell number where row r's run starts (it may lie before the grid).
  std::int64_t Start(std::int64_t r) const { return (row_ - 1 + r) * length_ + col_ - 1; }
  // True when the runs of neighbouring rows meet or overlap, so that together they cover one
  // stretch of cells.
  bool Joined() const { return cols_ >= length_; }

 private:
  std::int64_t row_, col_, rows_, cols_;
  std::int64_t length_ = 0;
  std::int64_t first_ = 0, last_ = -1;
};

// Calls `visit(cell, number)` for each grid cell from number `from` up to (not including) `to`.
template <typename Visit>
void ForEachGridCell(std::int64_t from, std::int64_t to, Visit visit) {
  for (std::int64_t p = std::max<std::int64_t>(from, 0);
       p < std::min<std::int64_t>(to, kScreenCells); ++p) {
    visit(*ScreenCell(static_cast<long>(p)), p);
  }
}

// Calls `visit(cell)` once for each grid cell that the rectangle covers. Where the runs join
// they are walked as the one stretch they cover, so that huge arguments cost no more than the
// screen.
template <typename Visit>
void ForEachCoveredCell(int row, int col, int rows, int cols, Visit visit) {
  const RectRuns runs(row, col, rows, cols);
  if (!runs.Any()) return;
  const auto each = [&visit](Cell& cell, std::int64_t) { visit(cell); };
  if (runs.Joined()) {
    ForEachGridCell(runs.Start(runs.First()), runs.Start(runs.Last()) + runs.Cols(), each);
    return;
  }
  for (std::int64_t r = runs.First(); r <= runs.Last(); ++r) {
    ForEachGridCell(runs.Start(r), runs.Start(r) + runs.Cols(), each);
  }
}

// Calls `visit(cell, block_index)` for each grid cell of each row of the rectangle in turn,
// where `block_index` is the cell's place in a rows x cols cell block. The walk costs no more
// than the block.
template <typename Visit>
void ForEachBlockCell(int row, int col, int rows, int cols, Visit visit) {
  const RectRuns runs(row, col, rows, cols);
  if (!runs.Any()) return;
  for (std::int64_t r = runs.First(); r <= runs.Last(); ++r) {
    const std::int64_t start = runs.Start(r);
    const std::int64_t block_row = r * runs.Cols() - start;
    ForEachGridCell(start, start + runs.Cols(), [&](Cell& cell, std::int64_t p) {
      visit(cell, static_cast<std::size_t>(block_row + p));
    });
  }
}

}  // namespace

void ResetWindowsState() { g_windows = WindowsState{}; }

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
  const std::int64_t row_length = RowLength();
  if (row < 1 || col < 1 || col > row_length) return -1;
  const std::int64_t cell = (std::int64_t{row} - 1) * row_length + (col - 1);
  return cell < kScreenCells ? static_cast<long>(cell) : -1;
}

void WriteScreen(int row, int col, std::string_view text, int attr) {
  const std::size_t length = std::min(text.size(), kMaxText);
  // Text runs on through screen memory, so past the last column it continues on the next row.
  const std::int64_t start = (std::int64_t{row} - 1) * RowLength() + (std::int64_t{col} - 1);
  const ScreenAttr a = LowByte(attr);
  for (std::size_t i = 0; i < length; ++i) {
    if (Cell* cell = ScreenCell(static_cast<long>(start + static_cast<std::int64_t>(i)))) {
      *cell = Cell{static_cast<std::uint8_t>(text[i]), a};
    }
  }
}

void FillScreen(int row, int col, int rows, int cols, int ch, int attr) {
  const Cell fill{LowByte(ch), LowByte(attr)};
  ForEachCoveredCell(row, col, rows, cols, [&](Cell& cell) { cell = fill; });
}

void PaintAttr(int row, int col, int rows, int cols, int attr) {
  const ScreenAttr a = LowByte(attr);
  ForEachCoveredCell(row, col, rows, cols, [&](Cell& cell) { cell.attr = a; });
}

void SaveRect(int row, int col, int rows, int cols, std::uint8_t* buffer) {
  ForEachBlockCell(row, col, rows, cols, [&](Cell& cell, std::size_t index) {
    buffer[2 * index] = cell.ch;
    buffer[2 * index + 1] = cell.attr;
  });
}

void RestoreRect(int row, int col, int rows, int cols, const std::uint8_t* buffer) {
  ForEachBlockCell(row, col, rows, cols, [&](Cell& cell, std::size_t index) {
    cell = Cell{buffer[2 * index], buffer[2 * index + 1]};
  });
}

void PutCell(long cell, int ch, int attr) {
  if (Cell* target = ScreenCell(cell)) *target = Cell{LowByte(ch), LowByte(attr)};
}

ScreenAttr MakeAttr(int fg, int bg) {
  int attr = (bg << kAttrBackgroundShift) & 0xFF;
  attr = (fg & 0x10) != 0 ? (attr | kAttrBlink) : (attr & ~kAttrBlink);
  return static_cast<ScreenAttr>(attr + (fg & kAttrForeground));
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
