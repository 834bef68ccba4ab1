// Turns the cell grid into the bytes that show it on a terminal: only what changed since the
// last frame, one string per frame, inside a synchronized-output bracket. A pure function of
// (what the terminal shows, the new frame, the terminal's profile: terminal_profile.h), so that
// it can be tested without a terminal.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/pc_types.h"
#include "platform/terminal/drawing/terminal_profile.h"
#include "platform/video.h"

namespace quorrand {

// One picture of the grid as the terminal is to show it.
struct Frame {
  std::array<Cell, kScreenCells> cells{};  // row after row
  int cursor_row = 1;                      // 1..25
  int cursor_col = 1;                      // 1..80
  std::uint16_t cursor_shape = 0x0607;     // as the video BIOS holds it
};

// What the terminal is known to show.
struct TerminalScreen {
  bool known = false;         // false: unknown (start, resize, notice): the next frame redraws all
  Frame frame;                // the last frame sent, when known
  bool cursor_shown = false;  // the cursor is visible
  int cursor_style = -1;      // the DECSCUSR style last sent, -1 for none
  int attr = -1;  // the look (terminal_colours.h) whose SGR is in force, -1 unknown
  int cursor_colour = -1;  // the PC colour last sent as the cursor's (OSC 12), -1 for none
  // The terminal's columns. Where it has more than the grid, an erase to the end of a row
  // would reach past the grid's last column, so the row's blanks are drawn instead.
  int width = kScreenCols;
};

// The frame of `video`; with `blink_hidden`, blinking cells show as blanks (the off phase of
// a blink the devices do themselves).
Frame MakeFrame(const VideoState& video, bool blink_hidden);

// The DECSCUSR style for a cursor shape: 1 (blinking block) or 3 (blinking underline), as a
// PC's cursor blinks.
int CursorStyle(std::uint16_t shape);

// The bytes that turn the terminal from `screen` into `next`, and `screen` updated to match.
// Empty when nothing changed.
std::string RenderFrame(TerminalScreen& screen, const Frame& next, const TerminalProfile& profile);

// The bytes that show, on a terminal of `width` x `height` too small for the grid, a centred
// notice saying so and how to go on or leave. `screen` becomes unknown, so that the grid is redrawn
// in full later.
std::string RenderSizeNotice(TerminalScreen& screen, int width, int height,
                             const TerminalProfile& profile);

// Rows `top`..`bottom` (1..25) of `frame` in their colours, each ended by an SGR reset and a
// line end, for the user's screen after the program has ended. Blanks on black at the end
// of a row are left out. Nothing for top 0.
std::string RenderLastWords(const Frame& frame, int top, int bottom,
                            const TerminalProfile& profile);

}  // namespace quorrand
