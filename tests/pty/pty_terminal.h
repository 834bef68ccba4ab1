// A program in a pseudo-terminal, with a terminal emulator in front of it: all the program
// writes is fed into libvterm (terminal_emulator.h), and the caller types keys, resizes the
// terminal, sends signals and reads the screen back cell by cell. Nothing here blocks without a
// time-out, and the child is killed when the terminal goes away. No test framework: what goes
// wrong is handed to the ProblemReport given (the tests make it a test failure, the benchmarks
// print it).
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pty/terminal_answers.h"
#include "pty/terminal_emulator.h"

namespace quorrand::testing {

using std::chrono::milliseconds;

// How long a wait for something on the screen or for the child's end lasts by default.
inline constexpr milliseconds kWaitTimeout{8000};

// What to run and in what kind of terminal.
struct LaunchOptions {
  std::string program;            // path of the executable (a bare name is looked up in PATH)
  std::vector<std::string> args;  // arguments after argv[0]
  // Non-empty: the child runs this instead of a program and exits with what it returns.
  std::function<int()> child_main;
  int cols = 80;  // terminal size
  int rows = 25;
  // With inherit_environment false the child sees only PATH, HOME, the sanitizers' options
  // and what `environment` sets; with true it sees the caller's own environment changed by it.
  bool inherit_environment = false;
  // Applied in order: a value sets the variable, nullopt removes it.
  std::vector<std::pair<std::string, std::optional<std::string>>> environment = {
      {"TERM", "xterm-256color"}, {"LANG", "C.UTF-8"}};
  std::string directory;     // working directory of the child; empty: the caller's own
  std::optional<uid_t> uid;  // drop to this user (and gid) before exec
  std::optional<gid_t> gid;
  // True: the terminal speaks Latin-1, as an 8-bit xterm does: each byte from 0xA0 up shows
  // as the character of that code point.
  bool latin1 = false;
  std::string stdin_file;   // non-empty: standard input comes from this file instead
  std::string stdout_file;  // non-empty: standard output goes to this file instead
  // The terminal's answers to the program's queries (terminal_answers.h); empty: libvterm's
  // own answers alone.
  TerminalResponder responder;

  LaunchOptions& Set(std::string name, std::string value) {
    environment.emplace_back(std::move(name), std::move(value));
    return *this;
  }
  LaunchOptions& Unset(std::string name) {
    environment.emplace_back(std::move(name), std::nullopt);
    return *this;
  }
};

// How the child ended.
struct ChildEnd {
  bool ended = false;    // false: still running when the wait timed out
  int exit_code = -1;    // its exit status when it exited, else -1
  int signal = 0;        // the signal that killed it, else 0
  long peak_rss_kb = 0;  // its peak resident memory (of its largest process, for a script)
};

// Where a PtyTerminal reports what went wrong (a program that cannot start, input the program
// does not read): one line of text each.
using ProblemReport = std::function<void(const std::string& problem)>;
// Prints the problem on standard error.
void PrintProblem(const std::string& problem);

class PtyTerminal {
 public:
  // Starts `options.program` in a new pseudo-terminal. Reports a problem (and leaves no child)
  // when the program cannot be started.
  explicit PtyTerminal(const LaunchOptions& options, ProblemReport report = PrintProblem);
  ~PtyTerminal();  // kills the child if it still runs
  PtyTerminal(const PtyTerminal&) = delete;
  PtyTerminal& operator=(const PtyTerminal&) = delete;

  // True when the child was started.
  bool Started() const { return pid_ > 0 || end_.ended; }
  // The child's process id while it runs, else -1.
  pid_t Pid() const { return pid_; }

  // --- Input.
  // Types `bytes` as the terminal would send them, reading the child's output meanwhile so that
  // neither side blocks.
  void Send(std::string_view bytes);
  // Sends a lone Esc and lets the program's Esc time-out pass.
  void SendEsc();
  // True once the child has read everything typed so far: nothing waits in the terminal's
  // input queue, and the child has read at least as many bytes since.
  bool InputTaken() const;
  // Waits until InputTaken holds, reading the child's output meanwhile; false when `timeout`
  // passes first.
  bool WaitInputTaken(milliseconds timeout = kWaitTimeout);

  // --- Output.
  // Reads what the child writes during the next `length` (with 0: what is there now).
  void Pump(milliseconds length = milliseconds{0});
  // Pumps output until `ready()` holds; false when `timeout` passes first or the child ended
  // without making it hold. As on a terminal that takes synchronized output, `ready()` is
  // asked only between frames, never while the child is halfway through one (for at most a
  // second, as such a terminal waits).
  bool WaitFor(const std::function<bool()>& ready, milliseconds timeout = kWaitTimeout);
  // Waits until `text` appears anywhere on the screen, or on row `row` (from 1).
  bool WaitForText(std::string_view text, milliseconds timeout = kWaitTimeout);
  bool WaitForRow(int row, std::string_view text, milliseconds timeout = kWaitTimeout);
  // Waits until the raw output from byte `from` on holds `bytes`.
  bool WaitForOutput(std::string_view bytes, std::size_t from = 0,
                     milliseconds timeout = kWaitTimeout);
  // Pumps until nothing new arrived for `quiet` while the child could have run: a quiet period
  // in which the child waited for a processor (a loaded machine) or that ends inside a frame
  // does not count.
  void Settle(milliseconds quiet = milliseconds{150}, milliseconds timeout = kWaitTimeout);

  // Every byte the child wrote so far, and the part from `mark` (an earlier Output().size()).
  const std::string& Output() const { return log_; }
  std::string OutputSince(std::size_t mark) const {
    return log_.substr(std::min(mark, log_.size()));
  }

  // --- The screen (terminal_emulator.h), rows and columns from 1.
  const TerminalEmulator& Screen() const { return *screen_; }
  TerminalCell Cell(int row, int col) const { return screen_->Cell(row, col); }
  std::string RowText(int row) const { return screen_->RowText(row); }
  std::string ScreenText() const { return screen_->ScreenText(); }
  std::pair<int, int> CursorPos() const { return screen_->CursorPos(); }
  bool CursorVisible() const { return screen_->CursorVisible(); }
  int CursorShape() const { return screen_->CursorShape(); }
  bool CursorBlinks() const { return screen_->CursorBlinks(); }
  bool AltScreen() const { return screen_->AltScreen(); }
  int Rows() const { return screen_->Rows(); }
  int Cols() const { return screen_->Cols(); }
  const std::vector<std::string>& Scrollback() const { return screen_->Scrollback(); }
  std::string TextAt(int row, int col, int length) const {
    return screen_->TextAt(row, col, length);
  }
  // The screen, cursor, the child's state and the last output bytes, for failure messages.
  std::string Describe() const;

  // --- Control.
  // Changes the terminal size; the kernel sends SIGWINCH to the child.
  void Resize(int cols, int rows);
  // Sends `signal` to the child.
  void Kill(int signal);
  // Closes the terminal's master side, as when a terminal window is closed.
  void Hangup();
  // Stops reading what the child writes, as a terminal that stopped reading (a stalled link,
  // a suspended window): fills what the terminal holds, so that the child's next write
  // waits, and reads nothing more.
  void StopReading();
  // Waits for the child to end, pumping its output meanwhile.
  ChildEnd WaitExit(milliseconds timeout = kWaitTimeout);
  // The terminal's modes as the child left them (readable after it ended).
  termios Termios() const;
  // The modes the terminal had when the child started.
  const termios& InitialTermios() const { return initial_termios_; }

 private:
  bool ReadAvailable(int timeout_ms);
  void Show(std::string_view bytes);
  void Answer(std::string_view bytes);
  void TrackFrames(std::size_t from);
  bool InFrame() const;  // the child is halfway through a frame
  void ReapChild(int options);

  ProblemReport report_;  // where problems go
  int master_ = -1;       // our side of the pseudo-terminal
  int slave_ = -1;        // the child's side, kept open to read its modes after it ends
  pid_t pid_ = -1;        // the running child; -1 once reaped
  ChildEnd end_;          // how it ended, once reaped
  std::unique_ptr<TerminalEmulator> screen_;  // what the terminal shows
  TerminalResponder responder_;               // LaunchOptions::responder
  ControlSequenceSplitter splitter_;          // cuts the output for the responder
  std::string log_;                           // raw output
  bool reading_ = true;                       // false: the terminal stopped reading
  bool frame_open_ = false;                   // the output is inside a synchronized-output bracket
  std::chrono::steady_clock::time_point frame_opened_;  // when that bracket began
  std::size_t typed_ = 0;     // bytes typed since the input was last known to be taken
  long long read_mark_ = -1;  // what the child had read when they began (-1: unknown)
  termios initial_termios_{};
};

// Finds a bare program name in PATH, the way a shell would; a path is returned as it is.
std::string ResolveProgram(const std::string& program);

}  // namespace quorrand::testing
