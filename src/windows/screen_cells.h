// The text screen as a grid of character and attribute cells, the primitives that write it
// directly, and the state of the whole window subsystem.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/pc_types.h"
#include "windows/window_record.h"

namespace quorrand {

// --- Module state of the window subsystem, fields of one record (screen_cells.cpp). All of it
// is zero at program load.

// Number of open windows, which is also the index of the top WindowStack entry.
extern std::uint8_t& WindowCount;
// Entry 0 is the whole screen; entries 1..WindowCount are the open windows, bottom to top.
extern std::array<WindowRecord, kMaxWindows + 1>& WindowStack;
// For each open entry 1..30, the cell block holding what the window and its shadow covered.
extern std::array<std::uint8_t*, kMaxWindows + 1>& SaveAreas;
// Length of the pause before each step of a window's opening animation, in delay counts.
extern std::uint16_t& OpenDelay;
// True from the start of every menu-bar run; false again when Esc ends one.
extern bool& MenuAccepted;
// Automatic menu mode: a run moves by MenuStep and stops by itself on flagged items. The
// application never sets it; the menu bar keeps it on purpose (menu_bar.h).
extern bool& MenuAuto;
// Step added to the menu selection at the start of a run in automatic mode; each run clears it.
extern std::int16_t& MenuStep;
// Character of the last key the menu bar read; 0 for an extended key.
extern std::uint8_t& MenuKeyChar;
// Scan code of the last extended key the menu bar read; 0 for an ordinary key.
extern std::uint8_t& MenuKeyScan;

// Puts the whole record above back to its program-load value (zero, no save areas). Called at
// the start of each program run, before InitWindows, by ResetModuleStates (app/quorrand_main.h).
void ResetWindowsState();

// Starts the subsystem: no window open, entry 0 is the whole screen with the console's current
// attribute and cursor, menu state cleared, OpenDelay 500. Call once, after the console is up.
void InitWindows();

// --- Screen primitives. They write screen memory directly and never touch the console.
// Rows and columns are screen coordinates from 1; attributes and characters are the low byte
// of their argument. Each row of a rectangle is a run of cells in screen memory, as text is:
// a run that passes the last column goes on at column 1 of the next row. Cells before the first
// or after the last cell of the grid are skipped, whatever the arguments.

// The cell number of (row, col) in screen memory, or -1 when the cell lies off the screen
// (a column outside 1..RowLength, or a row outside the grid).
long CellNumber(int row, int col);

// Writes `text` (at most 255 characters) into consecutive cells from (row, col) in `attr`;
// a run past the last column goes on at column 1 of the next row. Empty text writes nothing.
void WriteScreen(int row, int col, std::string_view text, int attr);

// Sets the `rows` x `cols` rectangle at (row, col) to `ch` in `attr`. Rows or cols below 1
// change no cell.
void FillScreen(int row, int col, int rows, int cols, int ch, int attr);

// Replaces only the attributes of the rectangle, keeping the characters. Rows or cols below 1
// change no cell.
void PaintAttr(int row, int col, int rows, int cols, int attr);

// Copies the rectangle into `buffer`, a cell block of rows x cols cells (two bytes each, rows
// from the top). The block places of off-screen cells are left as they are.
void SaveRect(int row, int col, int rows, int cols, std::uint8_t* buffer);

// Copies a cell block made by SaveRect back onto the same rectangle (on-screen cells only).
void RestoreRect(int row, int col, int rows, int cols, const std::uint8_t* buffer);

// Writes one character in one attribute at cell number `cell`; a cell outside the grid is
// skipped.
void PutCell(long cell, int ch, int attr);

// The ScreenAttr for foreground `fg` and background `bg`: fg 16..31 is fg - 16 blinking, and
// bit 3 of bg gives way to the blink bit.
ScreenAttr MakeAttr(int fg, int bg);

// Hides the hardware cursor, keeping its start and end scan lines in the shape.
void CursorOff();

// Shows the hardware cursor with the fixed underline shape (lines 6-7; 11-12 in mode 7).
void CursorOn();

}  // namespace quorrand
