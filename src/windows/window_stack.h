// The stack of framed, shadowed windows. Opening a window saves the cells it and its shadow
// cover and makes its interior the console window; closing it puts everything back.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "windows/screen_cells.h"
#include "windows/window_record.h"

namespace quorrand {

// One frame style: top-left, top-right, bottom-left and bottom-right corners, the vertical
// line (both sides) and the horizontal line (top and bottom), as code-page-437 characters.
struct FrameChars {
  std::uint8_t TopLeft, TopRight, BottomLeft, BottomRight, Vertical, Horizontal;
};

// The 17 frame styles, 0 (blanks) to 16.
inline constexpr int kFrameStyles = 17;
extern const std::array<FrameChars, kFrameStyles> FrameTable;

// A run-time error ends the program when a window cannot be opened: the stack already holds
// its 30 windows, or the window itself is malformed (a side below 3, an unknown frame style or
// a negative shadow kind).
inline constexpr int kErrorWindowStackFull = 213;
inline constexpr int kErrorInvalidWindow = 214;

// One OpenDelay count lasts this long, so the default 500 counts make a 15 ms animation step.
inline constexpr unsigned kMicrosecondsPerDelayCount = 30;

// Bytes of the save area of a window of `height` x `width` with shadow kind `shadow`.
std::size_t SaveAreaSize(int height, int width, int shadow);

// Opens a window with its top-left frame corner at (top, left), `height` x `width` cells with
// the frame, and pushes it on the stack. Style 0..16 picks the frame; shadow 0 is none, odd
// kinds lie on the left and even kinds on the right (1, 2 recolour; 3..10 overwrite; above 10
// only reserve the room). explode 1 grows the window out of its centre, pausing before each
// step. The interior becomes the console window in text_attr, the cursor on its first cell.
// Parts of a window or shadow off the screen are neither drawn nor saved.
void OpenWindow(int top, int left, int height, int width, int text_attr, int frame_attr, int style,
                int shadow_attr, int shadow, int explode);

// Closes the top window: restores what it covered, frees its save area and gives the console
// the window, attribute and cursor of the entry below. With no window open only the console
// is set back to the whole screen.
void CloseWindow();

}  // namespace quorrand
