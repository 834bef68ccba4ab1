#include "platform/terminal/terminal_devices.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <string_view>
#include <vector>

#include "platform/created_files.h"
#include "platform/exits.h"
#include "platform/pc_keys.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/speaker.h"
#include "platform/terminal/terminal_facts.h"
#include "platform/terminal/terminal_plan.h"
#include "platform/terminal/terminal_query.h"
#include "platform/terminal/terminal_renderer.h"
#include "platform/terminal/terminal_signals.h"
#include "platform/terminal/tty_mode.h"

namespace quorrand {
namespace {

using Clock = std::chrono::steady_clock;

// How long the rest of an escape sequence may take before a lone Esc is decided.
constexpr auto kEscTimeout = std::chrono::milliseconds(40);
// How long the rest of a string (a terminal's answer) may take before it is given up.
constexpr auto kStringTimeout = std::chrono::milliseconds(1000);
// Half of a blink cycle, for terminals that the program blinks itself.
constexpr auto kBlinkHalf = std::chrono::milliseconds(500);

// The terminal's size in columns and rows; `columns` and `lines` are terminfo's when the
// terminal does not say.
void TerminalSize(int fd, int columns, int lines, int& width, int& height) {
  winsize size{};
  if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
    width = size.ws_col;
    height = size.ws_row;
    return;
  }
  width = columns > 0 ? columns : kScreenCols;
  height = lines > 0 ? lines : kScreenRows;
}

bool TerminalGone(int error) {
  return error == EIO || error == ENXIO || error == EPIPE;
}

class TerminalDevices : public Devices {
 public:
  TerminalDevices(int input_fd, int output_fd) : input_fd_(input_fd), output_fd_(output_fd) {}
  ~TerminalDevices() override;
  TerminalDevices(const TerminalDevices&) = delete;
  TerminalDevices& operator=(const TerminalDevices&) = delete;

  // Gathers the terminal's facts, plans for it and takes it over; false with `error` when it
  // cannot.
  bool Open(std::string& error);

  void Present(const VideoState& video) override;
  bool WaitKey(KeyStroke& key) override;
  bool PollKey(KeyStroke& key) override;
  bool TakeBreak() override { return TakeInterrupt(); }
  ClockReading Now() override;
  void Sleep(std::chrono::microseconds length) override;
  void Tone(unsigned hertz) override { speaker_->Tone(hertz); }
  int WorkDirectory() override { return AT_FDCWD; }
  std::string ProgramPath() override;
  DisplayKind Display() override {
    return {profile_.depth != ColourDepth::kMonochrome, kScreenRows};
  }
  void Finish() override;

 private:
  void Draw();
  // Takes `video` as the grid on the terminal and draws what changed.
  void Show(const VideoState& video);
  // Shows the grid that Present put off, if any: called just before the program waits.
  void DrawDue();
  void Send(const std::string& bytes);
  // What the terminal shows is no longer known (a resize, a write cut short): the next frame,
  // or the size notice, is drawn whole, with the cursor's shape and colour.
  void ForgetScreen();
  // Appends keys the decoder made: dropped while the terminal is too small for the grid, where
  // Esc and Ctrl-C ask to leave instead.
  void TakeKeys(const std::vector<KeyStroke>& keys);
  // Ends the program as an ordinary end when a key at the size notice asked to.
  void LeaveIfAsked();
  // Takes the terminal's answers out of the decoder.
  void TakeReports();
  // Makes the restore bytes what the answers so far call for.
  void UpdateRestore();
  bool TooSmall() const { return width_ < kScreenCols || height_ < kScreenRows; }
  void HandleSignals();
  void ReadInput();
  // Decodes bytes from the terminal into keys (and its late answers).
  void Decode(std::string_view bytes);
  // True when a key is waiting: decoded, or in the terminal's input (which is then read). Asks
  // the terminal only when it was not found empty since the last wait.
  bool KeyWaiting();
  // How long the rest of the pending bytes may take: an escape sequence's, or a string's.
  Clock::duration PendingTimeout() const;
  void DecideEscape(Clock::time_point now);
  void ToggleBlinkIfDue(Clock::time_point now);
  // The time until the next thing a wait must wake up for (Esc time-out, blink), or `limit`.
  Clock::duration WakeIn(Clock::time_point now, Clock::duration limit) const;
  void WaitFor(bool with_input, Clock::duration timeout);

  int input_fd_;             // where keys come from
  int output_fd_;            // where the screen goes
  TerminalProfile profile_;  // how to draw on this terminal
  TerminalFacts facts_;      // what the plan was made from, for the restore after answers
  TerminalAnswers answers_;  // what the terminal said since (its user's cursor shape, ...)
  std::string restore_;      // gives the terminal back (prepared at start and on answers)
  std::string farewell_;     // sent after it at the end (the user's window size)
  std::string bell_;         // rings the bell
  bool open_ = false;        // the terminal is taken over and the handlers installed
  bool finished_ = false;    // Finish has given the terminal back

  TerminalScreen screen_;    // what the terminal shows of the grid
  VideoState video_;         // the last grid presented
  bool have_video_ = false;  // Present has been called
  // A grid was presented while keys waited and is not shown yet: it is the platform's grid,
  // which lives as long as the program, and is read when the program is about to wait.
  const VideoState* due_video_ = nullptr;
  int width_ = kScreenCols;  // the terminal's size
  int height_ = kScreenRows;
  int info_columns_ = -1;  // the size terminfo gives, for a terminal that does not say
  int info_lines_ = -1;
  int notice_width_ = 0;  // the size that the size notice on screen was made for
  int notice_height_ = 0;
  bool leave_asked_ = false;  // Esc or Ctrl-C was typed at the size notice
  // The size the terminal had at start, while it was asked to grow and has not answered by a
  // resize yet (0: not asked, or answered).
  int asked_from_columns_ = 0;
  int asked_from_lines_ = 0;

  bool soft_blink_ = false;         // blinking cells exist and the program blinks them itself
  bool blink_hidden_ = false;       // they are in their off phase
  Clock::time_point next_blink_{};  // when they toggle next

  InputEncoding input_encoding_;    // how the locale spells characters beyond ASCII
  KeyDecoder decoder_;              // bytes to keystrokes
  std::deque<KeyStroke> keys_;      // keystrokes decoded and not yet taken
  std::vector<KeyStroke> decoded_;  // the decoder's output for one read (kept for its storage)
  Clock::time_point last_byte_{};   // when the last byte from the terminal arrived
  // The terminal's input was found empty, and not waited on since: the console asks for keys
  // on every operation, and asking the terminal each time would cost a system call per cell.
  // A key typed meanwhile is read at the next wait, or after kUncheckedPolls more questions.
  bool input_empty_ = false;
  int unchecked_polls_ = 0;  // questions answered from input_empty_ since the last look

  std::unique_ptr<Speaker> speaker_;  // tones, or the bell
};

// A checklist: the descriptors, the facts, the signals, raw mode, the terminal's answers, the
// plan, the program's modes. Each step that changes something is undone when a later one
// fails.
bool TerminalDevices::Open(std::string& error) {
  if (!isatty(input_fd_)) {
    error = "quorrand: the standard input is not a terminal";
    return false;
  }
  if (!isatty(output_fd_)) {
    error = "quorrand: the standard output is not a terminal";
    return false;
  }
  TerminalFacts facts;
  if (!GatherTerminalFacts(output_fd_, facts, error)) return false;
  // Whether the program can run here at all terminfo tells: a terminal it cannot use is not
  // asked anything.
  if (std::string refusal = MakeTerminalPlan(facts).refusal; !refusal.empty()) {
    error = std::move(refusal);
    return false;
  }
  if (!InstallTerminalSignals(error)) return false;
  // Raw mode, and nothing else yet: the answers must not be echoed, and what the terminal says
  // of its modes is then the user's own. From here on the destructor gives the terminal back
  // and removes the handlers.
  if (!TakeTty(input_fd_, output_fd_, "", "", error)) {
    RemoveTerminalSignals();
    return false;
  }
  open_ = true;
  std::string typed;  // keys typed while the terminal was asked
  facts.replies = AskTerminal(input_fd_, output_fd_, facts, kQueryBound, typed);
  const TerminalPlan plan = MakeTerminalPlan(facts);
  profile_ = plan.profile;
  facts_ = facts;
  restore_ = plan.restore;
  bell_ = plan.bell;
  input_encoding_ = plan.input_encoding;
  decoder_.SetInputEncoding(input_encoding_);
  for (const auto& [sequence, key] : plan.keys) decoder_.AddSequence(sequence, key);
  info_columns_ = plan.columns;
  info_lines_ = plan.lines;
  TerminalSize(output_fd_, info_columns_, info_lines_, width_, height_);
  if (!EnterTtyModes(plan.setup, restore_, error)) return false;
  Decode(typed);
  // A terminal too small for the grid is asked once to grow; if it does, its size comes back
  // at the end.
  if (const std::string request = ResizeRequest(facts_, width_, height_); !request.empty()) {
    Send(request);
    asked_from_columns_ = width_;
    asked_from_lines_ = height_;
  }
  speaker_ = std::make_unique<Speaker>(plan.local_sound, [this] { Send(bell_); });
  return true;
}

TerminalDevices::~TerminalDevices() {
  speaker_.reset();
  if (!open_) return;
  GiveBackTty(true, true);
  RemoveTerminalSignals();
  ReleaseTty();
}

void TerminalDevices::Send(const std::string& bytes) {
  if (bytes.empty() || !TtyTaken()) return;
  if (WriteFully(output_fd_, bytes.data(), bytes.size())) return;
  if (TerminalGone(errno)) EndAsHangup();
  // The terminal took only part of it (it stopped reading for a while): what it shows is not
  // known, so the next frame draws everything.
  ForgetScreen();
}

void TerminalDevices::ForgetScreen() {
  screen_.known = false;
  screen_.cursor_style = -1;
  screen_.cursor_colour = -1;
  notice_width_ = notice_height_ = 0;
}

void TerminalDevices::TakeKeys(const std::vector<KeyStroke>& keys) {
  if (!TooSmall()) {
    keys_.insert(keys_.end(), keys.begin(), keys.end());
    return;
  }
  // Keys typed at the notice would act on a screen that nobody sees.
  for (const KeyStroke& key : keys) {
    if (key.ch == kKeyEsc || key.ch == kKeyCtrlC) leave_asked_ = true;
  }
}

void TerminalDevices::LeaveIfAsked() {
  if (!leave_asked_) return;
  leave_asked_ = false;
  // The user may leave in the middle of a search: its scratch file goes, as at an end from
  // outside.
  DeleteCreatedFiles();
  Terminate(0);
}

void TerminalDevices::TakeReports() {
  std::string report;
  while (decoder_.TakeReport(report)) {
    const int style = ParseCursorStyleReport(report);
    if (style < 0) continue;
    answers_.cursor_style = style;
    UpdateRestore();
  }
}

void TerminalDevices::UpdateRestore() {
  std::string restore = MakeRestore(facts_, answers_);
  std::string farewell = MakeFarewell(answers_);
  std::string error;
  // Too long to keep: the bytes made at start stay, which give back all but the answers.
  if (!ReplaceTtyRestore(restore, farewell, error)) return;
  restore_ = std::move(restore);
  farewell_ = std::move(farewell);
}

void TerminalDevices::Draw() {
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

void TerminalDevices::DrawDue() {
  if (due_video_ == nullptr) return;
  const VideoState& video = *due_video_;
  due_video_ = nullptr;
  Show(video);
}

void TerminalDevices::HandleSignals() {
  DrainSignalWake();
  if (!TakeRepaint()) return;
  TerminalSize(output_fd_, info_columns_, info_lines_, width_, height_);
  if (asked_from_columns_ > 0) {
    // The first resize after the request is its answer (or the user's own): if the terminal
    // grew, the user's size comes back at the end.
    if (width_ > asked_from_columns_ || height_ > asked_from_lines_) {
      answers_.columns = asked_from_columns_;
      answers_.lines = asked_from_lines_;
      UpdateRestore();
    }
    asked_from_columns_ = asked_from_lines_ = 0;
  }
  ForgetScreen();
  Draw();
}

void TerminalDevices::Present(const VideoState& video) {
  HandleSignals();
  // While keys wait, the program answers them before it waits again, and the grid it then
  // presents replaces this one: drawing (or even comparing) this one would only slow a paste
  // down.
  if (KeyWaiting()) {
    due_video_ = &video;
    return;
  }
  due_video_ = nullptr;
  Show(video);
}

void TerminalDevices::Show(const VideoState& video) {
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
                                     [](const Cell& cell) { return (cell.attr & 0x80) != 0; });
  if (blinking && !soft_blink_) {
    blink_hidden_ = false;
    next_blink_ = Clock::now() + kBlinkHalf;
  }
  soft_blink_ = blinking;
  Draw();
}

void TerminalDevices::ToggleBlinkIfDue(Clock::time_point now) {
  if (!soft_blink_ || now < next_blink_) return;
  blink_hidden_ = !blink_hidden_;
  next_blink_ += kBlinkHalf;
  if (next_blink_ <= now) next_blink_ = now + kBlinkHalf;
  Draw();
}

void TerminalDevices::ReadInput() {
  char bytes[4096];
  const ssize_t count = read(input_fd_, bytes, sizeof bytes);
  if (count == 0 || (count < 0 && TerminalGone(errno))) EndAsHangup();
  if (count < 0) return;
  Decode(std::string_view(bytes, static_cast<std::size_t>(count)));
}

void TerminalDevices::Decode(std::string_view bytes) {
  decoded_.clear();
  for (char byte : bytes) decoder_.Add(static_cast<std::uint8_t>(byte), decoded_);
  TakeKeys(decoded_);
  TakeReports();
  if (decoder_.Pending()) last_byte_ = Clock::now();
}

bool TerminalDevices::KeyWaiting() {
  if (!keys_.empty()) return true;
  constexpr int kUncheckedPolls = 64;
  if (input_empty_ && ++unchecked_polls_ < kUncheckedPolls) return false;
  unchecked_polls_ = 0;
  // Take everything the terminal has sent so far, without waiting for more.
  for (int round = 0; round < 64; ++round) {
    pollfd input = {input_fd_, POLLIN, 0};
    if (poll(&input, 1, 0) <= 0) break;
    ReadInput();
  }
  input_empty_ = keys_.empty();
  return !input_empty_;
}

Clock::duration TerminalDevices::PendingTimeout() const {
  return decoder_.InString() ? kStringTimeout : kEscTimeout;
}

void TerminalDevices::DecideEscape(Clock::time_point now) {
  if (!decoder_.Pending() || now - last_byte_ < PendingTimeout()) return;
  std::vector<KeyStroke> decoded;
  decoder_.Timeout(decoded);
  TakeKeys(decoded);
}

Clock::duration TerminalDevices::WakeIn(Clock::time_point now, Clock::duration limit) const {
  if (decoder_.Pending()) {
    limit = std::min<Clock::duration>(limit, last_byte_ + PendingTimeout() - now);
  }
  if (soft_blink_) limit = std::min<Clock::duration>(limit, next_blink_ - now);
  return std::max<Clock::duration>(limit, Clock::duration::zero());
}

// Waits for the signal pipe (and with `with_input`, the terminal) at most `timeout`; a negative
// timeout waits without limit. Reads what the terminal sent.
void TerminalDevices::WaitFor(bool with_input, Clock::duration timeout) {
  pollfd fds[2] = {{SignalWakeFd(), POLLIN, 0}, {input_fd_, POLLIN, 0}};
  timespec limit{};
  if (timeout >= Clock::duration::zero()) {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(timeout).count();
    limit.tv_sec = static_cast<time_t>(ns / 1000000000);
    limit.tv_nsec = static_cast<long>(ns % 1000000000);
  }
  const int ready = ppoll(fds, with_input ? 2 : 1,
                          timeout >= Clock::duration::zero() ? &limit : nullptr, nullptr);
  // Time has passed: the terminal may have sent something.
  input_empty_ = false;
  if (ready > 0 && with_input && fds[1].revents != 0) ReadInput();
}

bool TerminalDevices::WaitKey(KeyStroke& key) {
  for (;;) {
    HandleSignals();
    if (TakeInterrupt()) return false;
    const bool waiting = KeyWaiting();
    LeaveIfAsked();
    if (waiting) {
      key = keys_.front();
      keys_.pop_front();
      return true;
    }
    // Nothing waits: the one clock reading of this wait decides a lone Esc, the blink and how
    // long to wait, and the frame is shown before the program blocks.
    const auto now = Clock::now();
    DecideEscape(now);
    LeaveIfAsked();
    if (!keys_.empty()) continue;
    DrawDue();
    ToggleBlinkIfDue(now);
    const bool timed = decoder_.Pending() || soft_blink_;
    WaitFor(true, timed ? WakeIn(now, std::chrono::hours(1)) : Clock::duration(-1));
  }
}

bool TerminalDevices::PollKey(KeyStroke& key) {
  HandleSignals();
  if (!KeyWaiting() && decoder_.Pending()) DecideEscape(Clock::now());
  LeaveIfAsked();
  if (keys_.empty()) return false;
  key = keys_.front();
  keys_.pop_front();
  return true;
}

void TerminalDevices::Sleep(std::chrono::microseconds length) {
  const auto deadline = Clock::now() + length;
  if (length.count() > 0) DrawDue();
  for (;;) {
    HandleSignals();
    if (InterruptPending()) return;
    const auto now = Clock::now();
    // At the size notice the keyboard is read during pauses too: what is typed there is
    // dropped, and Esc leaves at once, as at a key wait.
    const bool notice = TooSmall();
    if (notice) {
      DecideEscape(now);
      LeaveIfAsked();
    }
    if (now >= deadline) return;
    ToggleBlinkIfDue(now);
    const Clock::duration rest = deadline - now;
    WaitFor(notice, notice        ? WakeIn(now, rest)
                    : soft_blink_ ? std::min<Clock::duration>(rest, next_blink_ - now)
                                  : rest);
  }
}

ClockReading TerminalDevices::Now() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  ClockReading reading;
  reading.year = local.tm_year + 1900;
  reading.month = local.tm_mon + 1;
  reading.day = local.tm_mday;
  reading.day_of_week = local.tm_wday;
  reading.hour = local.tm_hour;
  reading.minute = local.tm_min;
  reading.second = std::min(local.tm_sec, 59);  // a leap second shows as :59
  reading.hundredths = static_cast<int>(now.tv_nsec / 10000000);
  return reading;
}

std::string TerminalDevices::ProgramPath() {
  std::vector<char> path(4096);
  const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) return "quorrand";
  // The name's bytes are in the locale's encoding, as a typed name would be.
  return ToCp437Text(std::string_view(path.data(), static_cast<std::size_t>(length)),
                     input_encoding_);
}

void TerminalDevices::Finish() {
  if (finished_ || !open_) return;
  finished_ = true;
  speaker_->Tone(0);
  // The last grid is not drawn: the alternate screen it would go to is left (or, without
  // one, the screen cleared) at once. The last words below come from it.
  if (due_video_ != nullptr) {
    video_ = *due_video_;
    have_video_ = true;
    due_video_ = nullptr;
  }
  // No stop or resize may come between the hand-back and its last words.
  sigset_t program_signals, previous;
  sigemptyset(&program_signals);
  AddProgramSignals(program_signals);
  sigprocmask(SIG_BLOCK, &program_signals, &previous);
  if (TtyTaken()) {
    std::string bytes = restore_ + farewell_;
    if (have_video_) {
      bytes += RenderLastWords(MakeFrame(video_, false), video_.last_words_top,
                               video_.last_words_bottom, profile_);
    }
    WriteFully(output_fd_, bytes.data(), bytes.size());
  }
  // The user's terminal modes come back last.
  GiveBackTty(false, true);
  sigprocmask(SIG_SETMASK, &previous, nullptr);
}

}  // namespace

std::unique_ptr<Devices> OpenTerminalDevices(int input_fd, int output_fd, std::string& error) {
  auto devices = std::make_unique<TerminalDevices>(input_fd, output_fd);
  if (!devices->Open(error)) return nullptr;
  return devices;
}

std::unique_ptr<Devices> OpenTerminalDevices(std::string& error) {
  return OpenTerminalDevices(STDIN_FILENO, STDOUT_FILENO, error);
}

}  // namespace quorrand
