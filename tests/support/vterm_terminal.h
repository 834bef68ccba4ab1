// A terminal emulator for end-to-end tests: runs a program in a pseudo-terminal, feeds all it
// writes into libvterm, and lets the test type keys, resize the terminal, send signals and
// read the screen back cell by cell. Nothing here blocks without a time-out, and the child is
// killed when the terminal goes away.
#pragma once

#include <sys/types.h>
#include <termios.h>
#include <vterm.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorrand::testing {

using std::chrono::milliseconds;

// How long a test waits for something to appear on the screen or for the child to end.
inline constexpr milliseconds kWaitTimeout{8000};

// What to run and in what kind of terminal.
struct LaunchOptions {
  std::string program;            // path of the executable (a bare name is looked up in PATH)
  std::vector<std::string> args;  // arguments after argv[0]
  int cols = 80;                  // terminal size
  int rows = 25;
  // With inherit_environment false the child sees only PATH, HOME, the sanitizers' options
  // and what `environment` sets; with true it sees the test's own environment changed by it.
  bool inherit_environment = false;
  // Applied in order: a value sets the variable, nullopt removes it.
  std::vector<std::pair<std::string, std::optional<std::string>>> environment = {
      {"TERM", "xterm-256color"}, {"LANG", "C.UTF-8"}};
  std::string directory;     // working directory of the child; empty: the test's own
  std::optional<uid_t> uid;  // drop to this user (and gid) before exec
  std::optional<gid_t> gid;
  // True: the terminal speaks Latin-1, as an 8-bit xterm does: each byte from 0xA0 up shows
  // as the character of that code point.
  bool latin1 = false;
  std::string stdin_file;   // non-empty: standard input comes from this file instead
  std::string stdout_file;  // non-empty: standard output goes to this file instead

  LaunchOptions& Set(std::string name, std::string value) {
    environment.emplace_back(std::move(name), std::move(value));
    return *this;
  }
  LaunchOptions& Unset(std::string name) {
    environment.emplace_back(std::move(name), std::nullopt);
    return *this;
  }
};

// One screen cell as the emulator shows it. Colours are 0xRRGGBB: direct colours as sent,
// palette entries 16..255 as xterm shows them, 0..15 from the emulator's own palette.
struct TerminalCell {
  std::string glyph;     // UTF-8 text of the cell; a blank for an empty cell
  std::uint32_t fg = 0;  // foreground colour
  std::uint32_t bg = 0;  // background colour
  int fg_index = -1;     // palette index the foreground was given by, -1 for direct RGB
  int bg_index = -1;
  bool fg_default = false;  // the terminal's default colours, no colour was set
  bool bg_default = false;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  bool underline = false;
};

// How the child ended.
struct ChildEnd {
  bool ended = false;  // false: still running when the wait timed out
  int exit_code = -1;  // its exit status when it exited, else -1
  int signal = 0;      // the signal that killed it, else 0
};

class VtermTerminal {
 public:
  // Starts `options.program` in a new pseudo-terminal. Fails the test (and leaves no child)
  // when the program cannot be started.
  explicit VtermTerminal(const LaunchOptions& options);
  ~VtermTerminal();  // kills the child if it still runs
  VtermTerminal(const VtermTerminal&) = delete;
  VtermTerminal& operator=(const VtermTerminal&) = delete;

  // True when the child was started.
  bool Started() const { return pid_ > 0 || end_.ended; }

  // --- Input.
  // Types `bytes` as the terminal would send them.
  void Send(std::string_view bytes);
  // Sends a lone Esc and lets the program's Esc time-out pass.
  void SendEsc();

  // --- Output.
  // Reads what the child writes during the next `length` (with 0: what is there now).
  void Pump(milliseconds length = milliseconds{0});
  // Pumps output until `ready()` holds; false when `timeout` passes first or the child ended
  // without making it hold.
  bool WaitFor(const std::function<bool()>& ready, milliseconds timeout = kWaitTimeout);
  // Waits until `text` appears anywhere on the screen, or on row `row` (from 1).
  bool WaitForText(std::string_view text, milliseconds timeout = kWaitTimeout);
  bool WaitForRow(int row, std::string_view text, milliseconds timeout = kWaitTimeout);
  // Waits until the raw output from byte `from` on holds `bytes`.
  bool WaitForOutput(std::string_view bytes, std::size_t from = 0,
                     milliseconds timeout = kWaitTimeout);
  // Pumps until nothing new arrived for `quiet`.
  void Settle(milliseconds quiet = milliseconds{150}, milliseconds timeout = kWaitTimeout);

  // Every byte the child wrote so far, and the part from `mark` (an earlier Output().size()).
  const std::string& Output() const { return log_; }
  std::string OutputSince(std::size_t mark) const {
    return log_.substr(std::min(mark, log_.size()));
  }

  // --- The screen, rows and columns from 1.
  TerminalCell Cell(int row, int col) const;
  std::string RowText(int row) const;     // the whole row, trailing blanks kept
  std::string ScreenText() const;         // every row, trailing blanks cut, each ended by '\n'
  std::pair<int, int> CursorPos() const;  // (row, col)
  bool CursorVisible() const { return cursor_visible_; }
  int CursorShape() const { return cursor_shape_; }  // VTERM_PROP_CURSORSHAPE_*
  bool CursorBlinks() const { return cursor_blink_; }
  bool AltScreen() const { return alt_screen_; }
  int Rows() const { return rows_; }
  int Cols() const { return cols_; }
  // Lines that scrolled off the top of the normal screen, oldest first.
  const std::vector<std::string>& Scrollback() const { return scrollback_; }
  // The glyphs of `length` cells from column `col` on (cells off the screen give nothing).
  std::string TextAt(int row, int col, int length) const;
  // The screen, cursor and the last output bytes, for failure messages.
  std::string Describe() const;

  // --- Control.
  // Changes the terminal size; the kernel sends SIGWINCH to the child.
  void Resize(int cols, int rows);
  // Sends `signal` to the child.
  void Kill(int signal);
  // Closes the terminal's master side, as when a terminal window is closed.
  void Hangup();
  // Waits for the child to end, pumping its output meanwhile.
  ChildEnd WaitExit(milliseconds timeout = kWaitTimeout);
  // The terminal's modes as the child left them (readable after it ended).
  termios Termios() const;
  // The modes the terminal had when the child started.
  const termios& InitialTermios() const { return initial_termios_; }

 private:
  bool ReadAvailable(int timeout_ms);
  void ReapChild(int options);
  static int OnTermProp(VTermProp prop, VTermValue* value, void* user);
  static int OnPushLine(int cols, const VTermScreenCell* cells, void* user);
  static void OnOutput(const char* bytes, std::size_t length, void* user);

  int master_ = -1;      // our side of the pseudo-terminal
  int slave_ = -1;       // the child's side, kept open to read its modes after it ends
  pid_t pid_ = -1;       // the running child; -1 once reaped
  ChildEnd end_;         // how it ended, once reaped
  VTerm* vt_ = nullptr;  // the emulator
  VTermScreen* screen_ = nullptr;
  int rows_ = 25;  // current size
  int cols_ = 80;
  std::string log_;      // raw output
  bool latin1_ = false;  // LaunchOptions::latin1
  bool cursor_visible_ = true;
  int cursor_shape_ = 1;      // block, the emulator's default
  bool cursor_blink_ = true;  // the emulator's default
  bool alt_screen_ = false;
  std::vector<std::string> scrollback_;
  termios initial_termios_{};
};

// Paths the tests run: the real program (QUORRAND_BINARY) and the small programs built next
// to the tests (in QUORRAND_TEST_BIN_DIR, else beside the running test executable).
std::string QuorrandBinary();
std::string TestProgram(std::string_view name);

// A fresh temporary directory that `uid`/`gid` may write into, removed with all it holds when
// this goes away (also after a test took its write permission away).
class ScratchDirectory {
 public:
  explicit ScratchDirectory(std::optional<uid_t> uid = std::nullopt,
                            std::optional<gid_t> gid = std::nullopt);
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// The user a test runs a program as where the program must have no more rights than an
// ordinary user: the test's own user, or user nobody when the tests run as root (root may write
// into any directory).
struct PlainUser {
  std::optional<uid_t> uid;  // nullopt: the test's own user
  std::optional<gid_t> gid;
  bool IsOther() const { return uid.has_value(); }  // true: a switch away from the test's user
};
PlainUser ThePlainUser();

// Makes `options` run its program as the plain user. When that is another user, the program
// runs from a copy in a directory that every user may enter, since the build may lie in a
// private one; each program is copied once per test process and the copies go with it.
void RunAsPlainUser(LaunchOptions& options);

// A scratch directory of the plain user's, with `options` made to run its program there as that
// user (RunAsPlainUser): how a test runs the program the way an ordinary user would.
class PlainUserDirectory {
 public:
  explicit PlainUserDirectory(LaunchOptions& options);
  const std::string& Path() const { return dir_.Path(); }

 private:
  PlainUser user_;        // whom the directory belongs to
  ScratchDirectory dir_;  // the directory itself
};

}  // namespace quorrand::testing
