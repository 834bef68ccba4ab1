#include "platform/terminal/terminal_devices.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/posix/fd_io.h"
#include "platform/posix/host.h"
#include "platform/terminal/drawing/terminal_display.h"
#include "platform/terminal/input/terminal_answer.h"
#include "platform/terminal/input/terminal_input.h"
#include "platform/terminal/knowing/terminal_facts.h"
#include "platform/terminal/knowing/terminal_kinds.h"
#include "platform/terminal/knowing/terminal_plan.h"
#include "platform/terminal/knowing/terminal_query.h"
#include "platform/terminal/sound/speaker.h"
#include "platform/terminal/tty/terminal_signals.h"
#include "platform/terminal/tty/tty_mode.h"

namespace quorrand {
namespace {

using Clock = std::chrono::steady_clock;

// The devices of the terminal: its input and its screen (terminal_input.h,
// terminal_display.h), the signals that arrive meanwhile, and the waits over them. They report
// what happened (a key, a break, the user asking to leave at the size notice); the program
// decides what it means.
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
  WaitEnd WaitKey(KeyStroke& key) override;
  bool PollKey(KeyStroke& key) override;
  void TakeQueuedKeys(std::vector<KeyStroke>& keys) override { input_.TakeKeys(keys); }
  bool TakeBreak() override { return TakeInterrupt(); }
  ClockReading Now() override;
  WaitEnd Sleep(std::chrono::microseconds length) override;
  void Tone(unsigned hertz) override { speaker_->Tone(hertz); }
  int WorkDirectory() override { return AT_FDCWD; }
  std::string ProgramPath() override;
  DisplayKind Display() override {
    return {display_.Profile().depth != ColourDepth::kMonochrome, kScreenRows};
  }
  void Finish() override;

 private:
  // Takes what the signals and the terminal's answers brought since the last look: a stop
  // gives the terminal back until the program continues; a resize (or a continue) redraws the
  // screen. Looked at once per batch of input, when the keys read so far are used up: a paste
  // is not slowed down by a look per key.
  void TakeNews();
  // Makes the restore bytes what the answers and changes so far call for.
  void UpdateRestore();
  // Waits until the signal pipe (and with `with_input`, the terminal) has something, or until
  // `deadline` (none: without limit), and reads what the terminal sent.
  void WaitFor(bool with_input, std::optional<Clock::time_point> deadline);

  int input_fd_;               // where keys come from
  int output_fd_;              // where the screen goes
  TerminalFacts facts_;        // what the plan was made from, for the restore after answers
  TerminalPlan plan_;          // what the terminal gets, made once at start
  TerminalChanges changes_;    // what the program did since that is given back
  std::string restore_;        // gives the terminal back (prepared at start and on answers)
  std::string farewell_;       // sent after it at the end (the user's window size)
  std::string bell_;           // rings the bell
  bool open_ = false;          // the terminal is taken over and the handlers installed
  bool finished_ = false;      // Finish has given the terminal back
  bool stop_waiting_ = false;  // the last wait found a stop signal waiting
  // The size the terminal had at start, while it was asked to grow and has not answered by a
  // resize yet (0: not asked, or answered).
  int asked_from_columns_ = 0;
  int asked_from_lines_ = 0;

  TerminalInput input_;               // keys and answers
  TerminalDisplay display_;           // the grid, or the size notice
  std::unique_ptr<Speaker> speaker_;  // tones, or the bell
};

// The earlier of two deadlines; none counts as later than any.
std::optional<Clock::time_point> Earlier(std::optional<Clock::time_point> a,
                                         std::optional<Clock::time_point> b) {
  if (!a) return b;
  if (!b) return a;
  return std::min(*a, *b);
}

// A checklist: the descriptors, the facts, the signals, raw mode, the terminal's answers, the
// plan, the program's modes. Each step that changes something is undone when a later one
// fails.
bool TerminalDevices::Open(std::string& error) {
  // The user's modes, read once: whether the input is a terminal at all, and what it gets back.
  termios user_mode{};
  if (tcgetattr(input_fd_, &user_mode) != 0) {
    error = "quorrand: the standard input is not a terminal";
    return false;
  }
  if (!isatty(output_fd_)) {
    error = "quorrand: the standard output is not a terminal";
    return false;
  }
  TerminalFacts facts;
  if (!GatherTerminalFacts(output_fd_, KindEnvironmentNames(), facts, error)) return false;
  // Whether the program can run here at all terminfo tells: a terminal it cannot use is not
  // asked anything.
  if (std::string refusal = TerminalRefusal(facts); !refusal.empty()) {
    error = std::move(refusal);
    return false;
  }
  if (!InstallTerminalSignals(error)) return false;
  // Raw mode and the questions' screen, nothing else yet: the answers must not be echoed, what
  // a terminal prints of a question it does not know must not stay on the user's screen, and
  // what the terminal says of its modes is then the user's own. From here on the destructor
  // gives the terminal back and removes the handlers.
  const QuestionScreen screen = QuestionScreenOf(facts);
  if (!TakeTty(input_fd_, output_fd_, user_mode, screen.enter, screen.leave, error)) {
    RemoveTerminalSignals();
    return false;
  }
  open_ = true;
  std::string typed;  // keys typed while the terminal was asked
  facts.replies = AskTerminal(input_fd_, output_fd_, facts, kQueryBound, typed);
  plan_ = MakeTerminalPlan(facts);
  const TerminalPlan& plan = plan_;
  facts_ = facts;
  restore_ = plan.restore;
  bell_ = plan.bell;
  input_.Open(input_fd_, plan.input_encoding, plan.keys);
  // Answers still to come over a slow link are awaited a while: the set-up's question about the
  // cursor's shape, asked last, or the start-up questions, of which DA1 is the last.
  if (plan.asks_cursor_style) {
    input_.AwaitAnswer(TerminalAnswer::Kind::kCursorStyle, Clock::now() + kAnswersAwaited);
  } else if (facts.replies.asked && !facts.replies.answered) {
    input_.AwaitAnswer(TerminalAnswer::Kind::kDa1, Clock::now() + kAnswersAwaited);
  }
  if (!EnterTtyModes(plan.setup, plan.setup_after_questions, restore_, error)) return false;
  display_.Open(output_fd_, plan.profile, plan.columns, plan.lines);
  input_.SetUnseen(display_.TooSmall());
  input_.Decode(typed);
  // A terminal too small for the grid is asked once to grow; if it does, its size comes back
  // at the end.
  const int width = display_.Width(), height = display_.Height();
  if (const std::string request = ResizeRequest(plan_, width, height); !request.empty()) {
    display_.Send(request);
    asked_from_columns_ = width;
    asked_from_lines_ = height;
  }
  speaker_ = std::make_unique<Speaker>(plan.local_sound, [this] { display_.Send(bell_); });
  return true;
}

TerminalDevices::~TerminalDevices() {
  speaker_.reset();
  if (!open_) return;
  GiveBackTty(true, true);
  RemoveTerminalSignals();
  ReleaseTty();
}

void TerminalDevices::UpdateRestore() {
  std::string restore = MakeRestore(plan_, facts_, changes_);
  std::string farewell = MakeFarewell(changes_);
  std::string error;
  // Too long to keep: the bytes made at start stay, which give back all but the answers.
  if (!ReplaceTtyRestore(restore, farewell, error)) return;
  restore_ = std::move(restore);
  farewell_ = std::move(farewell);
}

void TerminalDevices::TakeNews() {
  TerminalAnswer answer;
  while (input_.TakeAnswer(answer)) {
    if (answer.kind != TerminalAnswer::Kind::kCursorStyle || answer.number < 0) continue;
    facts_.replies.cursor_style = answer.number;
    UpdateRestore();
  }
  if (stop_waiting_) {
    stop_waiting_ = false;
    TakeStop();
    // Continued: the set-up, sent again, asked again for the cursor's shape.
    if (plan_.asks_cursor_style) {
      input_.AwaitAnswer(TerminalAnswer::Kind::kCursorStyle, Clock::now() + kAnswersAwaited);
    }
  }
  DrainSignalWake();
  if (!TakeRepaint()) return;
  display_.Resized();
  input_.SetUnseen(display_.TooSmall());
  if (asked_from_columns_ > 0) {
    // The first resize after the request is its answer (or the user's own): if the terminal
    // grew, the user's size comes back at the end.
    if (display_.Width() > asked_from_columns_ || display_.Height() > asked_from_lines_) {
      changes_.columns = asked_from_columns_;
      changes_.lines = asked_from_lines_;
      UpdateRestore();
    }
    asked_from_columns_ = asked_from_lines_ = 0;
  }
}

void TerminalDevices::Present(const VideoState& video) {
  if (!input_.KeysQueued()) TakeNews();
  if (!changes_.cursor_shown && !CursorHidden(video.cursor_shape)) {
    // Frames give the cursor the program's shape and colour from now on: the user's come back,
    // from before they are changed.
    changes_.cursor_shown = true;
    UpdateRestore();
  }
  // While keys wait, the program answers them before it waits again, and the grid it then
  // presents replaces this one: drawing (or even comparing) this one would only slow a paste
  // down.
  display_.Present(video, input_.KeyWaiting());
}

void TerminalDevices::WaitFor(bool with_input, std::optional<Clock::time_point> deadline) {
  pollfd fds[3] = {
      {SignalWakeFd(), POLLIN, 0}, {StopSignalFd(), POLLIN, 0}, {input_fd_, POLLIN, 0}};
  const int ready = PollUntil(fds, with_input ? 3 : 2, deadline);
  stop_waiting_ = ready > 0 && fds[1].revents != 0;
  // What the terminal said in this wait: readable or not, or nothing when it was not asked
  // (or the wait was cut short by a signal).
  std::optional<bool> readable;
  if (with_input && ready >= 0) readable = fds[2].revents != 0;
  input_.Waited(readable);
}

WaitEnd TerminalDevices::WaitKey(KeyStroke& key) {
  // The keys of a batch read already are taken straight away (a paste).
  if (input_.KeysQueued()) {
    if (TakeInterrupt()) return WaitEnd::kBreak;
    input_.TakeKey(key);
    return WaitEnd::kDone;
  }
  for (;;) {
    TakeNews();
    if (TakeInterrupt()) return WaitEnd::kBreak;
    const bool waiting = input_.KeyWaiting();
    if (input_.TakeLeave()) return WaitEnd::kLeave;
    if (waiting && input_.TakeKey(key)) return WaitEnd::kDone;
    // Nothing waits: the one clock reading of this wait decides a lone Esc, the blink and how
    // long to wait, and the frame is shown before the program blocks.
    const auto now = Clock::now();
    input_.TimeOut(now);
    if (input_.TakeLeave()) return WaitEnd::kLeave;
    if (input_.TakeKey(key)) return WaitEnd::kDone;
    display_.DrawDue();
    display_.BlinkIfDue(now);
    WaitFor(true, Earlier(input_.Deadline(), display_.BlinkDue()));
  }
}

bool TerminalDevices::PollKey(KeyStroke& key) {
  if (!input_.KeysQueued()) TakeNews();
  if (!input_.KeyWaiting() && input_.Deadline()) input_.TimeOut(Clock::now());
  // A request to leave stays for the next wait, which reports it.
  return input_.TakeKey(key);
}

WaitEnd TerminalDevices::Sleep(std::chrono::microseconds length) {
  const auto deadline = Clock::now() + length;
  if (length.count() > 0) display_.DrawDue();
  for (;;) {
    TakeNews();
    if (TakeInterrupt()) return WaitEnd::kBreak;
    const auto now = Clock::now();
    // At the size notice the keyboard is read during pauses too: what is typed there is
    // dropped, and Esc leaves at once, as at a key wait.
    const bool notice = display_.TooSmall();
    if (notice) input_.TimeOut(now);
    if (input_.TakeLeave()) return WaitEnd::kLeave;
    if (now >= deadline) return WaitEnd::kDone;
    display_.BlinkIfDue(now);
    auto wake = Earlier(deadline, display_.BlinkDue());
    if (notice) wake = Earlier(wake, input_.Deadline());
    WaitFor(notice, wake);
  }
}

ClockReading TerminalDevices::Now() {
  return HostClockNow();
}

std::string TerminalDevices::ProgramPath() {
  // The name's bytes are in the locale's encoding, as a typed name would be.
  return ToCp437Text(HostProgramPath(), input_.Encoding());
}

void TerminalDevices::Finish() {
  if (finished_ || !open_) return;
  finished_ = true;
  speaker_->Tone(0);
  // No stop or resize may come between the hand-back and its last words; an ending signal may,
  // should the terminal not take them.
  sigset_t previous;
  BlockProgramSignalsButEnds(previous);
  if (TtyTaken()) {
    const std::string bytes = restore_ + farewell_ + display_.LastWords();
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
