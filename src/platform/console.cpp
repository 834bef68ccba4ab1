#include "platform/console.h"

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "platform/created_files.h"
#include "platform/current_devices.h"
#include "platform/exits.h"
#include "platform/never_destroyed.h"
#include "platform/pc_keys.h"
#include "platform/video.h"

namespace quorrand {

namespace {

// The keys taken from the device before they were asked for, oldest first. Unlike a deque it
// takes no memory until a key comes, so that the program's globals need none before it runs
// (and a process short of memory gets as far as saying so).
class KeyQueue {
 public:
  void Add(const KeyStroke& key) { keys_.push_back(key); }
  // Adds the keys that `devices` have read and decoded already.
  void AddQueued(Devices& devices) { devices.TakeQueuedKeys(keys_); }
  // True when `ch` is among the keys not yet taken.
  bool Holds(std::uint8_t ch) const {
    return std::any_of(keys_.begin() + static_cast<std::ptrdiff_t>(next_), keys_.end(),
                       [ch](const KeyStroke& key) { return key.ch == ch; });
  }
  // Takes the oldest key into `key`; false when there is none.
  bool Take(KeyStroke& key) {
    if (next_ == keys_.size()) return false;
    key = keys_[next_++];
    if (next_ == keys_.size() || next_ >= kCompactAfter) Tidy();
    return true;
  }
  void Clear() {
    keys_.clear();
    next_ = 0;
  }

 private:
  // Gives back the room of the keys taken: all of it once the queue is empty, or the keys
  // read so far of a long paste while more of it comes.
  [[gnu::noinline]] void Tidy() {
    if (next_ == keys_.size()) {
      Clear();
    } else if (2 * next_ >= keys_.size()) {
      keys_.erase(keys_.begin(), keys_.begin() + static_cast<std::ptrdiff_t>(next_));
      next_ = 0;
    }
  }

  static constexpr std::size_t kCompactAfter = 4096;
  std::vector<KeyStroke> keys_;
  std::size_t next_ = 0;  // the oldest key not yet taken
};

// The console's own state; screen coordinates from 1.
struct ConsoleState {
  int left = 1, top = 1, right = kScreenCols, bottom = kScreenRows;  // the console window
  int column = 1, row = 1;  // cursor, relative to the window
  ScreenAttr attr = 0;      // ConsoleAttr
  bool break_check = true;  // Ctrl-C ends the program while on
  // The break check was turned on while the type-ahead queue held a Ctrl-C, taken in with the
  // check off.
  bool ctrl_c_ahead = false;
  std::uint16_t mode = 3;   // text mode at start (+256 for more than 25 rows)
  bool scan_held = false;   // ConsoleWaitKey returned 0 and holds `held_scan`
  std::uint8_t held_scan = 0;
  bool direct_scan_held = false;  // the same for direct console input
  std::uint8_t direct_held_scan = 0;
  KeyQueue type_ahead;      // keys taken from the device before they were asked for
};

// Never destroyed: console output from a global's destructor may come after this module's
// globals have gone. Bound at compile time, so that the names are valid whenever anything runs.
NeverDestroyed<ConsoleState> g_console_storage;
constinit ConsoleState& g_console = g_console_storage.value;

int Width() {
  return g_console.right - g_console.left + 1;
}
int Height() {
  return g_console.bottom - g_console.top + 1;
}

// The hardware cursor follows the console cursor.
void SyncCursor() {
  VideoState& video = Video();
  video.cursor_row = g_console.top + g_console.row - 1;
  video.cursor_col = g_console.left + g_console.column - 1;
}

Cell& CellAt(int screen_row, int screen_col) {
  return Video().cells[static_cast<std::size_t>((screen_row - 1) * kScreenCols + screen_col - 1)];
}

void ForgetLastWords() {
  Video().last_words_top = 0;
  Video().last_words_bottom = 0;
}

void NoteLastWords(int screen_row) {
  VideoState& v = Video();
  if (v.last_words_top == 0 || screen_row < v.last_words_top) v.last_words_top = screen_row;
  if (screen_row > v.last_words_bottom) v.last_words_bottom = screen_row;
}

// Scrolls the console window up one row; the new bottom row is blank in ConsoleAttr.
void ScrollUp() {
  for (int r = g_console.top; r < g_console.bottom; ++r) {
    for (int c = g_console.left; c <= g_console.right; ++c) CellAt(r, c) = CellAt(r + 1, c);
  }
  for (int c = g_console.left; c <= g_console.right; ++c) {
    CellAt(g_console.bottom, c) = Cell{' ', ConsoleAttr};
  }
  ForgetLastWords();
}

void LineFeed() {
  // An empty line that output moves past still belongs to what the program last said.
  if (Video().last_words_top != 0) NoteLastWords(g_console.top + g_console.row - 1);
  if (g_console.row < Height()) {
    ++g_console.row;
  } else {
    ScrollUp();
  }
}

// Takes what the device already has into the type-ahead queue; true when a Ctrl-C came.
bool TakeWaitingKeys() {
  bool control_c = false;
  KeyStroke key;
  while (CurrentDevices().PollKey(key)) {
    g_console.type_ahead.Add(key);
    control_c = control_c || key.ch == kKeyCtrlC;
  }
  return control_c;
}

// Every console operation first looks for a break: one from outside always ends the program;
// a Ctrl-C waiting in the keyboard buffer does so while the break check is on. Keys enter the
// type-ahead queue only here, with the check on, so only the keys just taken need a look (a
// long paste would otherwise be searched once per character drawn).
[[gnu::noinline]] void CheckTypedBreak() {
  if (TakeWaitingKeys() || std::exchange(g_console.ctrl_c_ahead, false)) {
    g_console.type_ahead.Clear();
    OperatorBreak();
  }
}
void CheckBreak() {
  CheckOperatorBreak();
  if (g_console.break_check) CheckTypedBreak();
}

// The user asked the devices to leave while the screen could not be shown. The program ends
// with the status it was ending with (0 while it ran; a report due then keeps its run-time
// error or break); the scratch file of a search goes, as at an end from outside; and nothing
// more is said: no row of a screen the user did not see stays on the user's screen.
[[noreturn]] void LeaveAsAsked() {
  ForgetLastWords();
  DeleteCreatedFiles();
  Terminate(ExitStatus);
}

// Ends the program when a wait of the devices ended otherwise than by its key or its time.
void EndIfAsked(WaitEnd end) {
  if (end == WaitEnd::kBreak) OperatorBreak();
  if (end == WaitEnd::kLeave) LeaveAsAsked();
}

// Shows the screen, then waits for a key.
[[gnu::noinline]] void PresentAndWait(KeyStroke& key) {
  ConsolePresent();
  EndIfAsked(CurrentDevices().WaitKey(key));
}

// Shows the screen, then waits `length`; a break from outside ends the program before or
// after the wait.
void PauseFor(std::chrono::microseconds length) {
  CheckOperatorBreak();
  ConsolePresent();
  EndIfAsked(CurrentDevices().Sleep(length));
  CheckOperatorBreak();
}

}  // namespace

constinit ScreenAttr& ConsoleAttr = g_console.attr;

void ResetConsole(const DisplayKind& display) {
  g_console = ConsoleState{};
  const int mode = display.colour ? 3 : 7;
  g_console.mode = static_cast<std::uint16_t>(display.rows > kScreenRows ? mode + 256 : mode);
  SyncCursor();
  ConsoleAttr = static_cast<ScreenAttr>(CellAt(g_console.top, g_console.left).attr & ~kAttrBlink);
}

void ConsoleWindow(int left, int top, int right, int bottom) {
  if (left < 1 || top < 1 || right > kScreenCols || bottom > kScreenRows || left > right ||
      top > bottom) {
    return;
  }
  g_console.left = left;
  g_console.top = top;
  g_console.right = right;
  g_console.bottom = bottom;
  g_console.column = 1;
  g_console.row = 1;
  SyncCursor();
}

void ConsoleClear() {
  CheckBreak();
  for (int r = g_console.top; r <= g_console.bottom; ++r) {
    for (int c = g_console.left; c <= g_console.right; ++c) CellAt(r, c) = Cell{' ', ConsoleAttr};
  }
  g_console.column = 1;
  g_console.row = 1;
  SyncCursor();
  ForgetLastWords();
}

void ConsoleGoto(int column, int row) {
  // The hardware cursor follows every move, so a move to where the cursor is changes nothing
  // (a form asks for it before each key).
  if (column == g_console.column && row == g_console.row) return;
  if (column < 1 || row < 1 || column > Width() || row > Height()) return;
  g_console.column = column;
  g_console.row = row;
  SyncCursor();
}

int ConsoleColumn() {
  return g_console.column;
}
int ConsoleRow() {
  return g_console.row;
}

void ConsoleForeground(int colour) {
  ConsoleAttr =
      static_cast<ScreenAttr>((ConsoleAttr & kAttrBackground) | (colour & kAttrForeground));
}

void ConsoleBackground(int colour) {
  const unsigned background = static_cast<unsigned>(colour) << kAttrBackgroundShift;
  ConsoleAttr = static_cast<ScreenAttr>((ConsoleAttr & ~kAttrBackground) |
                                        (background & kAttrBackground));
}

void ConsoleWriteChar(std::uint8_t ch) {
  CheckBreak();
  // Only the line controls act; every other code, the bell and backspace among them, is drawn
  // as its code-page-437 glyph.
  switch (ch) {
    case 13:
      g_console.column = 1;
      break;
    case 10:
      LineFeed();
      break;
    default: {
      const int screen_row = g_console.top + g_console.row - 1;
      CellAt(screen_row, g_console.left + g_console.column - 1) = Cell{ch, ConsoleAttr};
      NoteLastWords(screen_row);
      if (++g_console.column > Width()) {
        g_console.column = 1;
        LineFeed();
      }
      break;
    }
  }
  SyncCursor();
}

void ConsoleWriteText(std::string_view text) {
  for (char c : text) ConsoleWriteChar(static_cast<std::uint8_t>(c));
}

std::uint8_t ConsoleWaitKey() {
  CheckBreak();
  if (g_console.scan_held) {
    g_console.scan_held = false;
    return g_console.held_scan;
  }
  KeyStroke key;
  if (!g_console.type_ahead.Take(key)) {
    // The rest of a paste comes from the device in one go, which draws the grid as it then is
    // when it next waits.
    g_console.type_ahead.AddQueued(CurrentDevices());
    if (!g_console.type_ahead.Take(key)) PresentAndWait(key);
  }
  if (key.ch == kKeyCtrlC && g_console.break_check) OperatorBreak();
  if (key.ch == 0) {
    g_console.scan_held = true;
    g_console.held_scan = key.scan;
  }
  return key.ch;
}

bool ConsoleReadNoWait(std::uint8_t& ch) {
  CheckOperatorBreak();
  if (g_console.direct_scan_held) {
    g_console.direct_scan_held = false;
    ch = g_console.direct_held_scan;
    return true;
  }
  KeyStroke key;
  if (!g_console.type_ahead.Take(key) && !CurrentDevices().PollKey(key)) return false;
  if (key.ch == 0) {
    g_console.direct_scan_held = true;
    g_console.direct_held_scan = key.scan;
  }
  ch = key.ch;
  return true;
}

void ConsoleBreakCheck(bool on) {
  // Keys taken in while the check was off were not looked at.
  g_console.ctrl_c_ahead = on && !g_console.break_check && g_console.type_ahead.Holds(kKeyCtrlC);
  g_console.break_check = on;
}
bool ConsoleBreakCheckOn() {
  return g_console.break_check;
}

std::uint16_t ConsoleMode() {
  return g_console.mode;
}

void PauseMicroseconds(unsigned microseconds) {
  PauseFor(std::chrono::microseconds(microseconds));
}

void Pause(unsigned milliseconds) {
  // In 64-bit microseconds: every unsigned count of milliseconds fits, none wraps.
  PauseFor(std::chrono::milliseconds(milliseconds));
}

void ToneOn(unsigned hertz) {
  CurrentDevices().Tone(hertz);
}
void ToneOff() {
  CurrentDevices().Tone(0);
}

void ConsolePresent() {
  CurrentDevices().Present(Video());
}

}  // namespace quorrand
