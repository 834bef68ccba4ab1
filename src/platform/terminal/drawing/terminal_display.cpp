#include "platform/terminal/drawing/terminal_display.h"

#include <errno.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cstring>

#include "platform/posix/fd_io.h"
#include "platform/terminal/tty/terminal_signals.h"
#include "platform/terminal/tty/tty_mode.h"

namespace quorrand {
namespace {

// Half of a blink cycle, for terminals that the program blinks itself.
constexpr auto kBlinkHalf = std::chrono::milliseconds(500);

}  // namespace

void TerminalDisplay::Open(int fd, const TerminalProfile& profile, int columns, int lines) {
  fd_ = fd;
  profile_ = profile;
  info_columns_ = columns;
  info_lines_ = lines;
  Resized();
}

bool TerminalDisplay::TooSmall() const {
  return width_ < kScreenCols || height_ < kScreenRows;
}

void TerminalDisplay::Send(const std::string& bytes) {
  if (bytes.empty() || !TtyTaken()) return;
  if (WriteFully(fd_, bytes.data(), bytes.size())) return;
  if (TerminalGone(errno)) EndAsHangup();
  // The terminal took only part of it (it stopped reading for a while): what it shows is not
  // known, so the next frame draws everything.
  ForgetScreen();
}

void TerminalDisplay::ForgetScreen() {
  screen_.known = false;
  screen_.cursor_style = -1;
  screen_.cursor_colour = -1;
  notice_width_ = notice_height_ = 0;
}

void TerminalDisplay::Resized() {
  winsize size{};
  if (ioctl(fd_, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
    width_ = size.ws_col;
    height_ = size.ws_row;
  } else {
    width_ = info_columns_ > 0 ? info_columns_ : kScreenCols;
    height_ = info_lines_ > 0 ? info_lines_ : kScreenRows;
  }
  screen_.width = width_;
  ForgetScreen();
  Draw();
}

void TerminalDisplay::Draw() {
  if (!have_video_) return;
  if (TooSmall()) {
    if (notice_width_ != width_ || notice_height_ != height_) {
      Send(RenderSizeNotice(screen_, width_, height_, profile_));
      notice_width_ = width_;
      notice_height_ = height_;
    }
    return;
  }
  notice_width_ = notice_height_ = 0;
  Send(RenderFrame(screen_, MakeFrame(video_, soft_blink_ && blink_hidden_), profile_));
}

void TerminalDisplay::Present(const VideoState& video, bool later) {
  if (later) {
    due_video_ = &video;
    return;
  }
  due_video_ = nullptr;
  Show(video);
}

void TerminalDisplay::DrawDue() {
  if (due_video_ == nullptr) return;
  const VideoState& video = *due_video_;
  due_video_ = nullptr;
  Show(video);
}

void TerminalDisplay::Show(const VideoState& video) {
  // A frame like the one drawn last sends nothing, so a flood of keys that change nothing
  // is not slowed down by rendering the screen once per key.
  const bool unchanged =
      have_video_ &&
      std::memcmp(video.cells.data(), video_.cells.data(), sizeof video.cells) == 0 &&
      video.cursor_row == video_.cursor_row && video.cursor_col == video_.cursor_col &&
      video.cursor_shape == video_.cursor_shape;
  video_ = video;
  have_video_ = true;
  if (unchanged) return;
  const bool blinking =
      !profile_.blink && std::any_of(video.cells.begin(), video.cells.end(),
                                     [](const Cell& cell) { return AttrBlinks(cell.attr); });
  if (blinking && !soft_blink_) {
    blink_hidden_ = false;
    next_blink_ = Clock::now() + kBlinkHalf;
  }
  soft_blink_ = blinking;
  Draw();
}

std::optional<TerminalDisplay::Clock::time_point> TerminalDisplay::BlinkDue() const {
  if (!soft_blink_) return std::nullopt;
  return next_blink_;
}

void TerminalDisplay::BlinkIfDue(Clock::time_point now) {
  if (!soft_blink_ || now < next_blink_) return;
  blink_hidden_ = !blink_hidden_;
  next_blink_ += kBlinkHalf;
  if (next_blink_ <= now) next_blink_ = now + kBlinkHalf;
  Draw();
}

std::string TerminalDisplay::LastWords() {
  // The last grid is not drawn: the alternate screen it would go to is left (or, without
  // one, the screen cleared) at once. The last words come from it.
  if (due_video_ != nullptr) {
    video_ = *due_video_;
    have_video_ = true;
    due_video_ = nullptr;
  }
  if (!have_video_) return {};
  return RenderLastWords(MakeFrame(video_, false), video_.last_words_top, video_.last_words_bottom,
                         profile_);
}

}  // namespace quorrand
