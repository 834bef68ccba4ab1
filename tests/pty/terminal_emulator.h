// A terminal screen in memory: libvterm fed with the bytes a program writes, read back cell by
// cell. No pseudo-terminal and no test framework: the renderer's tests, the fuzz targets and
// the benchmarks use it as it is, and PtyTerminal (pty_terminal.h) puts a program in front of it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// libvterm's own types stay in the library's source: its header would meet terminfo's macros
// (bell, lines, ...) in a file that includes both.
struct VTerm;
struct VTermScreen;

namespace quorrand::testing {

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

  friend bool operator==(const TerminalCell&, const TerminalCell&) = default;
};

class TerminalEmulator {
 public:
  // A screen of `cols` x `rows`, cleared, with the alternate screen available. With `latin1`
  // the bytes fed are Latin-1, as an 8-bit xterm reads them (each byte from 0xA0 up shows as
  // the character of that code point); else UTF-8.
  TerminalEmulator(int cols, int rows, bool latin1 = false);
  ~TerminalEmulator();
  TerminalEmulator(const TerminalEmulator&) = delete;
  TerminalEmulator& operator=(const TerminalEmulator&) = delete;

  // Where the emulator's own answers to queries it knows (DA1, DSR, ...) go; by default
  // nowhere. PtyTerminal sends them back to the program as terminal input.
  void SetAnswerSink(std::function<void(std::string_view)> sink) { answer_sink_ = std::move(sink); }

  // Shows `bytes` as the terminal would.
  void Feed(std::string_view bytes);
  // Changes the screen's size, as a window does.
  void Resize(int cols, int rows);

  // --- The screen, rows and columns from 1.
  TerminalCell Cell(int row, int col) const;  // off the screen: an empty glyph
  std::string RowText(int row) const;         // the whole row, trailing blanks kept
  std::string ScreenText() const;             // every row, trailing blanks cut, each ended by '\n'
  // The glyphs of `length` cells from column `col` on (cells off the screen give nothing).
  std::string TextAt(int row, int col, int length) const;
  std::pair<int, int> CursorPos() const;  // (row, col)
  bool CursorVisible() const { return cursor_visible_; }
  int CursorShape() const { return cursor_shape_; }  // VTERM_PROP_CURSORSHAPE_* of <vterm.h>
  bool CursorBlinks() const { return cursor_blink_; }
  bool AltScreen() const { return alt_screen_; }
  int Rows() const { return rows_; }
  int Cols() const { return cols_; }
  // Lines that scrolled off the top of the normal screen, oldest first.
  const std::vector<std::string>& Scrollback() const { return scrollback_; }
  // The first cell where this screen and `other` differ (glyph, colours or attributes), as
  // "row R col C", or empty when they show the same.
  std::string FirstDifference(const TerminalEmulator& other) const;
  // The rows with a margin of numbers, the screen's size and the cursor, for failure messages.
  std::string Describe() const;

 private:
  friend struct EmulatorCallbacks;  // libvterm's callbacks, which fill in the fields below

  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  int rows_ = 25;  // current size
  int cols_ = 80;
  bool latin1_ = false;  // the bytes fed are Latin-1
  bool cursor_visible_ = true;
  int cursor_shape_ = 1;      // block, the emulator's default
  bool cursor_blink_ = true;  // the emulator's default
  bool alt_screen_ = false;
  std::vector<std::string> scrollback_;
  std::function<void(std::string_view)> answer_sink_;  // the emulator's answers
};

}  // namespace quorrand::testing
