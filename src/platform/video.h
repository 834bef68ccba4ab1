// The PC display as the program reads and writes it: text-screen memory (the cell grid),
// the BIOS data the program looks at, the hardware cursor, and the video BIOS services.
#pragma once

#include <array>
#include <cstdint>

#include "platform/pc_types.h"

namespace quorrand {

// Cursor shapes as (start scan line << 8 | end scan line); bit 5 of the start line hides it.
inline constexpr std::uint16_t kCursorHiddenBit = 0x2000;

// Everything the display hardware and its BIOS hold. The cell grid is the truth; the terminal
// device only presents it.
struct VideoState {
  std::array<Cell, kScreenCells> cells{};  // screen memory, row after row
  std::uint8_t video_mode = 3;             // BIOS video mode: 3 colour text, 7 monochrome
  std::uint16_t columns = kScreenCols;     // BIOS column count (RowLength)
  std::uint8_t equipment = 0x20;           // low byte of the equipment word (bits 4-5: display)
  std::uint16_t cursor_shape = 0x0607;     // start line << 8 | end line
  int cursor_row = 1;                      // hardware cursor, screen row 1..25
  int cursor_col = 1;                      // hardware cursor, screen column 1..80
  // The program's last words: the rows (1..25) that console output wrote since the screen was
  // last cleared or scrolled, up to the cursor's row; 0 and 0 when there are none. A terminal
  // keeps these rows on the user's screen after the program has ended.
  int last_words_top = 0;
  int last_words_bottom = 0;
};

// The machine's display state.
VideoState& Video();

// Puts the display back as a program load on a colour (or monochrome) display leaves it:
// screen memory blank in light grey on black, the cursor on the first cell, video mode 3 (7)
// and the equipment word's display bits to match.
void ResetVideo(bool colour);

// Returns the cell with number `index` (row-major from 0), or nullptr outside the grid:
// callers skip cells that lie outside the screen.
Cell* ScreenCell(long index);

// True when the cursor shape hides the cursor.
inline bool CursorHidden(std::uint16_t shape) { return (shape & kCursorHiddenBit) != 0; }

// The scan lines [first, end) of a VGA's 16-line cell that cursor `shape` lights; false when it
// shows none (hidden, or its start line below its end line). A shape whose end line is below 8
// is in the 8-line form, which the BIOS scales to the 16 lines.
bool VgaCursorLines(std::uint16_t shape, int& first, int& end);

// The ten 16-bit registers that a software interrupt takes and gives back.
struct Registers {
  std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0, bp = 0, si = 0, di = 0, ds = 0, es = 0, flags = 0;
};

// Runs software interrupt `number` with `regs` and stores the results back into them. Only the
// video BIOS (interrupt 10h) is provided: services 01h (set cursor type), 03h (read cursor),
// 12h/BL=10h (EGA information) and 1Ah/AL=00h (display combination). Anything else leaves the
// registers unchanged.
void CallInterrupt(std::uint8_t number, Registers& regs);

}  // namespace quorrand
