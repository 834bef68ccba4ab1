// The terminal's screen as the program uses it: the grid drawn as the profile says, only what
// changed (terminal_renderer.h); a grid presented while keys wait is put off until the program
// is about to wait; cells that blink are blinked by the program where the terminal does not;
// a terminal too small for the grid shows a notice instead; and when what the terminal shows is
// no longer known (a resize, a write cut short) the next picture is drawn whole.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "platform/terminal/drawing/terminal_profile.h"
#include "platform/terminal/drawing/terminal_renderer.h"
#include "platform/video.h"

namespace quorrand {

class TerminalDisplay {
 public:
  using Clock = std::chrono::steady_clock;

  // Draws on `fd`, which stays owned by the caller, as `profile` says; `columns` and `lines`
  // are the size to assume for a terminal that does not report its own (-1: none known).
  void Open(int fd, const TerminalProfile& profile, int columns, int lines);

  // Writes `bytes` to the terminal while the program has it. A write the terminal took only
  // in part makes the screen unknown; a terminal that has gone away ends the process as a
  // hang-up does (terminal_signals.h).
  void Send(const std::string& bytes);

  // How the grid is drawn on this terminal.
  const TerminalProfile& Profile() const { return profile_; }

  // The terminal's size, as it was last looked at (Open, Resized).
  int Width() const { return width_; }
  int Height() const { return height_; }
  // True while the terminal is too small for the grid: the notice shows instead.
  bool TooSmall() const;

  // Takes `video` as the grid to show. With `later` (keys wait, and the grid the program
  // presents after answering them replaces this one) it is only noted: `video` must then live
  // until DrawDue or LastWords reads it (the platform passes its one grid).
  void Present(const VideoState& video, bool later);
  // Shows the grid that Present put off, if any: called just before the program waits.
  void DrawDue();

  // The terminal was resized (or handed back and taken again): its size is looked at anew and
  // the grid, or the notice, drawn whole.
  void Resized();

  // When the program's own blink changes phase next; nullopt when nothing blinks that way.
  std::optional<Clock::time_point> BlinkDue() const;
  // Changes the blink's phase when it is due at `now`.
  void BlinkIfDue(Clock::time_point now);

  // The bytes that leave the last grid's last words on the user's screen, once it has been
  // given back (RenderLastWords): the grid put off included, which is never drawn.
  std::string LastWords();

 private:
  void Draw();
  // Takes `video` as the grid on the terminal and draws what changed.
  void Show(const VideoState& video);
  // What the terminal shows is no longer known: the next frame, or the size notice, is drawn
  // whole, with the cursor's shape and colour.
  void ForgetScreen();

  int fd_ = -1;              // where the screen goes
  TerminalProfile profile_;  // how to draw on this terminal
  TerminalScreen screen_;    // what the terminal shows of the grid
  VideoState video_;         // the last grid shown
  bool have_video_ = false;  // Present has been called
  // A grid was presented while keys waited and is not shown yet: it is the platform's grid,
  // which lives as long as the program, and is read when the program is about to wait.
  const VideoState* due_video_ = nullptr;
  int width_ = kScreenCols;  // the terminal's size
  int height_ = kScreenRows;
  int info_columns_ = -1;  // the size to assume for a terminal that does not say
  int info_lines_ = -1;
  int notice_width_ = 0;  // the size that the size notice on screen was made for
  int notice_height_ = 0;

  bool soft_blink_ = false;         // blinking cells exist and the program blinks them itself
  bool blink_hidden_ = false;       // they are in their off phase
  Clock::time_point next_blink_{};  // when they toggle next
};

}  // namespace quorrand
