#include "pty/terminal_emulator.h"

#include <vterm.h>

#include <cstdio>

#include "platform/cp437.h"

namespace quorrand::testing {
namespace {

std::uint32_t Rgb(const VTermColor& colour) {
  return static_cast<std::uint32_t>(colour.rgb.red) << 16 |
         static_cast<std::uint32_t>(colour.rgb.green) << 8 | colour.rgb.blue;
}

// The colour xterm shows for palette entry `index` of its 6x6x6 cube and grey ramp (16..255).
// libvterm's own table for these entries uses other levels, and real terminals follow xterm.
std::uint32_t XtermPaletteRgb(int index) {
  static constexpr std::uint32_t kLevels[] = {0x00, 0x5F, 0x87, 0xAF, 0xD7, 0xFF};
  if (index >= 232) {
    std::uint32_t grey = 8 + 10 * static_cast<std::uint32_t>(index - 232);
    return grey << 16 | grey << 8 | grey;
  }
  int cube = index - 16;
  return kLevels[cube / 36] << 16 | kLevels[cube / 6 % 6] << 8 | kLevels[cube % 6];
}

std::string CellText(const VTermScreenCell& cell) {
  std::string text;
  for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
    if (cell.chars[i] == static_cast<std::uint32_t>(-1)) break;  // right half of a wide glyph
    AppendUtf8(text, static_cast<char32_t>(cell.chars[i]));
  }
  return text.empty() ? std::string(" ") : text;
}

}  // namespace

// libvterm calls these with the emulator as its user data.
struct EmulatorCallbacks {
  static void OnOutput(const char* bytes, std::size_t length, void* user) {
    auto* self = static_cast<TerminalEmulator*>(user);
    if (self->answer_sink_) self->answer_sink_(std::string_view(bytes, length));
  }

  static int OnTermProp(VTermProp prop, VTermValue* value, void* user) {
    auto* self = static_cast<TerminalEmulator*>(user);
    switch (prop) {
      case VTERM_PROP_CURSORVISIBLE:
        self->cursor_visible_ = value->boolean != 0;
        break;
      case VTERM_PROP_CURSORSHAPE:
        self->cursor_shape_ = value->number;
        break;
      case VTERM_PROP_CURSORBLINK:
        self->cursor_blink_ = value->boolean != 0;
        break;
      case VTERM_PROP_ALTSCREEN:
        self->alt_screen_ = value->boolean != 0;
        break;
      default:
        break;
    }
    return 1;
  }

  static int OnPushLine(int cols, const VTermScreenCell* cells, void* user) {
    std::string line;
    for (int c = 0; c < cols; ++c) line += CellText(cells[c]);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    static_cast<TerminalEmulator*>(user)->scrollback_.push_back(line);
    return 1;
  }
};

TerminalEmulator::TerminalEmulator(int cols, int rows, bool latin1)
    : rows_(rows), cols_(cols), latin1_(latin1) {
  vt_ = vterm_new(rows_, cols_);
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, &EmulatorCallbacks::OnOutput, this);
  screen_ = vterm_obtain_screen(vt_);
  static const VTermScreenCallbacks callbacks = {
      .damage = nullptr,
      .moverect = nullptr,
      .movecursor = nullptr,
      .settermprop = &EmulatorCallbacks::OnTermProp,
      .bell = nullptr,
      .resize = nullptr,
      .sb_pushline = &EmulatorCallbacks::OnPushLine,
      .sb_popline = nullptr,
  };
  vterm_screen_set_callbacks(screen_, &callbacks, this);
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);
}

TerminalEmulator::~TerminalEmulator() {
  vterm_free(vt_);
}

void TerminalEmulator::Feed(std::string_view bytes) {
  if (!latin1_) {
    vterm_input_write(vt_, bytes.data(), bytes.size());
    return;
  }
  // The emulator reads UTF-8: each Latin-1 character is handed to it as such.
  std::string utf8;
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0xA0) {
      utf8 += c;
    } else {
      AppendUtf8(utf8, byte);
    }
  }
  vterm_input_write(vt_, utf8.data(), utf8.size());
}

void TerminalEmulator::Resize(int cols, int rows) {
  rows_ = rows;
  cols_ = cols;
  vterm_set_size(vt_, rows, cols);
}

TerminalCell TerminalEmulator::Cell(int row, int col) const {
  TerminalCell result;
  if (row < 1 || row > rows_ || col < 1 || col > cols_) {
    result.glyph = "";
    return result;
  }
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &cell);
  result.glyph = CellText(cell);
  VTermColor fg = cell.fg, bg = cell.bg;
  result.fg_default = VTERM_COLOR_IS_DEFAULT_FG(&fg);
  result.bg_default = VTERM_COLOR_IS_DEFAULT_BG(&bg);
  if (VTERM_COLOR_IS_INDEXED(&fg)) result.fg_index = fg.indexed.idx;
  if (VTERM_COLOR_IS_INDEXED(&bg)) result.bg_index = bg.indexed.idx;
  vterm_screen_convert_color_to_rgb(screen_, &fg);
  vterm_screen_convert_color_to_rgb(screen_, &bg);
  result.fg = result.fg_index >= 16 ? XtermPaletteRgb(result.fg_index) : Rgb(fg);
  result.bg = result.bg_index >= 16 ? XtermPaletteRgb(result.bg_index) : Rgb(bg);
  result.bold = cell.attrs.bold != 0;
  result.blink = cell.attrs.blink != 0;
  result.reverse = cell.attrs.reverse != 0;
  result.underline = cell.attrs.underline != 0;
  return result;
}

std::string TerminalEmulator::RowText(int row) const {
  std::string text;
  for (int c = 1; c <= cols_; ++c) {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, c - 1}, &cell);
    text += CellText(cell);
    if (cell.width > 1) c += cell.width - 1;
  }
  return text;
}

std::string TerminalEmulator::TextAt(int row, int col, int length) const {
  std::string text;
  for (int c = col; c < col + length; ++c) text += Cell(row, c).glyph;
  return text;
}

std::string TerminalEmulator::ScreenText() const {
  std::string text;
  for (int r = 1; r <= rows_; ++r) {
    std::string line = RowText(r);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    text += line + "\n";
  }
  return text;
}

std::pair<int, int> TerminalEmulator::CursorPos() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return {pos.row + 1, pos.col + 1};
}

std::string TerminalEmulator::FirstDifference(const TerminalEmulator& other) const {
  if (rows_ != other.rows_ || cols_ != other.cols_) return "the size";
  // libvterm's own cells, compared field by field: a property test compares whole screens
  // after every frame.
  const auto same = [](const VTermScreenCell& a, const VTermScreenCell& b) {
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL; ++i) {
      if (a.chars[i] != b.chars[i]) return false;
      if (a.chars[i] == 0) break;
    }
    return a.width == b.width && a.attrs.bold == b.attrs.bold &&
           a.attrs.underline == b.attrs.underline && a.attrs.italic == b.attrs.italic &&
           a.attrs.blink == b.attrs.blink && a.attrs.reverse == b.attrs.reverse &&
           a.attrs.strike == b.attrs.strike && a.attrs.font == b.attrs.font &&
           vterm_color_is_equal(&a.fg, &b.fg) && vterm_color_is_equal(&a.bg, &b.bg);
  };
  for (int row = 0; row < rows_; ++row) {
    for (int col = 0; col < cols_; ++col) {
      VTermScreenCell mine{}, theirs{};
      vterm_screen_get_cell(screen_, VTermPos{row, col}, &mine);
      vterm_screen_get_cell(other.screen_, VTermPos{row, col}, &theirs);
      if (!same(mine, theirs)) {
        return "row " + std::to_string(row + 1) + " col " + std::to_string(col + 1);
      }
    }
  }
  return "";
}

std::string TerminalEmulator::Describe() const {
  std::string text = "screen (" + std::to_string(cols_) + "x" + std::to_string(rows_) +
                     (alt_screen_ ? ", alternate" : ", normal") + "):\n";
  for (int r = 1; r <= rows_; ++r) {
    std::string line = RowText(r);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    char number[16];
    std::snprintf(number, sizeof number, "%2d|", r);
    text += number + line + "\n";
  }
  auto [row, col] = CursorPos();
  text += "cursor " + std::to_string(row) + "," + std::to_string(col) +
          (cursor_visible_ ? " visible" : " hidden") + "\n";
  return text;
}

}  // namespace quorrand::testing
