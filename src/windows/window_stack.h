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
// The frame keeps to the screen's cells; the interior, the shadow and the save area are
// rectangles (screen_cells.h), whose rows run on past the last column into the next row. No
// cell before the first or after the last of the grid is drawn or saved.
void OpenWindow(int top, int left, int height, int width, int text_attr, int frame_attr, int style,
                int shadow_attr, int shadow, int explode);

// Frame styles by name: indexes into FrameTable.
inline constexpr int kFrameBlanks = 0;
inline constexpr int kFrameSingle = 1;
inline constexpr int kFrameDouble = 2;
inline constexpr int kFrameDoubleSides = 4;  // single horizontal, double vertical lines
inline constexpr int kFrameLightShade = 6;
inline constexpr int kFrameDarkShade = 8;

// Shadow kinds by name (OpenWindow tells them all).
inline constexpr int kNoShadow = 0;
inline constexpr int kShadowLeft = 1;   // recoloured, on the left
inline constexpr int kShadowRight = 2;  // recoloured, on the right

// OpenWindow's arguments by name, so that a call reads as the window it opens. The geometry,
// colours and frame have no usual value; the decoration defaults to the usual look: a light
// grey shadow on the right, and a window that grows out of its centre.
struct WindowLayout {
  int top = 0, left = 0;      // the top-left frame corner, screen coordinates from 1
  int height = 0, width = 0;  // the size, frame included
  int text_attr = 0;          // attribute of the interior, and of the console inside it
  int frame_attr = 0;         // attribute of the frame
  int style = 0;              // frame style 0..16
  int shadow_attr = 0x07;     // attribute of the shadow
  int shadow = kShadowRight;  // shadow kind, as for OpenWindow
  int explode = 1;            // 1: the window grows out of its centre; 0: at once
};

// Opens the window that `layout` describes, exactly as OpenWindow with its fields does.
void OpenWindow(const WindowLayout& layout);

// Closes the top window: restores what it covered, frees its save area and gives the console
// the window, attribute and cursor of the entry below. With no window open only the console
// is set back to the whole screen.
void CloseWindow();

}  // namespace quorrand
