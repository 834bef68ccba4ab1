// One entry of the window stack: the rectangle of an open window, its colours, frame and
// shadow, and where the console cursor stood in it when another window covered it.
#pragma once

#include <cstdint>

namespace quorrand {

// Entry 0 of the stack is the whole screen; entries 1..kMaxWindows are open windows.
inline constexpr int kMaxWindows = 30;

// Ten signed 16-bit fields, in this order. Screen coordinates count from 1.
struct WindowRecord {
  std::int16_t Top = 0;        // screen row of the top frame line
  std::int16_t Height = 0;     // rows, both frame lines included
  std::int16_t Left = 0;       // screen column of the left frame line
  std::int16_t Width = 0;      // columns, both frame lines included
  std::int16_t TextAttr = 0;   // interior attribute (low byte); ConsoleAttr while on top
  std::int16_t FrameAttr = 0;  // frame attribute (low byte)
  std::int16_t Style = 0;      // frame style, a row of FrameTable (0..16)
  std::int16_t Shadow = 0;     // shadow kind: 0 none, odd on the left, even on the right
  std::int16_t CursorX = 0;    // console cursor column in this window when it was covered
  std::int16_t CursorY = 0;    // console cursor row in this window when it was covered
  friend bool operator==(const WindowRecord&, const WindowRecord&) = default;
};

}  // namespace quorrand
