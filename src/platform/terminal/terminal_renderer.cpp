#include "platform/terminal/terminal_renderer.h"

#include <algorithm>
#include <vector>

namespace quorrand {
namespace {

constexpr const char* kBeginSync = "\x1b[?2026h";
constexpr const char* kEndSync = "\x1b[?2026l";

std::string MoveSequence(int row, int col) {
  return "\x1b[" + std::to_string(row) + ';' + std::to_string(col) + 'H';
}

// Writes cells at the terminal's cursor, sending position, colours and character-set switches
// only when they differ from what the terminal already has.
class CellWriter {
 public:
  CellWriter(std::string& out, const TerminalProfile& profile) : out_(out), profile_(profile) {}

  void MoveTo(int row, int col) {
    if (row == row_ && col == col_) return;
    out_ += MoveSequence(row, col);
    row_ = row;
    col_ = col;
  }

  void Put(Cell cell) {
    if (cell.attr != attr_) {
      out_ += AttrSgr(cell.attr, profile_.depth, profile_.blink);
      attr_ = cell.attr;
    }
    const bool line_drawing = profile_.glyphs.line_drawing[cell.ch];
    if (line_drawing != line_drawing_) {
      out_ += line_drawing ? profile_.enter_line_drawing : profile_.exit_line_drawing;
      line_drawing_ = line_drawing;
    }
    out_ += profile_.glyphs.text[cell.ch];
    // Past the last column the terminal's cursor waits to wrap or sits beyond the grid, so its
    // position is no longer trusted.
    if (col_ != 0 && ++col_ > kScreenCols) col_ = 0;
  }

  // Leaves the line-drawing set, so that whatever comes next is plain text.
  void End() {
    if (line_drawing_) out_ += profile_.exit_line_drawing;
    line_drawing_ = false;
  }

  // Forgets the colours, as after an SGR reset that someone else sent.
  void ForgetAttr() { attr_ = -1; }

 private:
  std::string& out_;
  const TerminalProfile& profile_;
  int row_ = 0, col_ = 0;      // the terminal's cursor, 0 when unknown
  int attr_ = -1;              // the attribute whose SGR is in force, -1 when unknown
  bool line_drawing_ = false;  // the line-drawing set is in force
};

// The notice's words laid out in lines of at most `width` characters; longer words are cut.
std::vector<std::string> WrapWords(const std::string& text, int width) {
  std::vector<std::string> lines;
  std::string line;
  std::size_t start = 0;
  const auto limit = static_cast<std::size_t>(std::max(width, 1));
  while (start < text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(start, end - start).substr(0, limit);
    start = end + 1;
    if (!line.empty() && line.size() + 1 + word.size() > limit) {
      lines.push_back(line);
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace

Frame MakeFrame(const VideoState& video, bool blink_hidden) {
  Frame frame;
  frame.cells = video.cells;
  if (blink_hidden) {
    for (Cell& cell : frame.cells) {
      if (cell.attr & 0x80) cell.ch = ' ';
    }
  }
  frame.cursor_row = video.cursor_row;
  frame.cursor_col = video.cursor_col;
  frame.cursor_shape = video.cursor_shape;
  return frame;
}

int CursorStyle(std::uint16_t shape) {
  const int start = (shape >> 8) & 0x1F;
  const int end = shape & 0x1F;
  // A cursor that starts in the top rows of the cell (or wraps round) looks like a block;
  // anything lower is nearest to an underline.
  return (start <= 1 || start > end) ? 2 : 4;
}

std::string RenderFrame(TerminalScreen& screen, const Frame& next, const TerminalProfile& profile) {
  std::string out;
  CellWriter writer(out, profile);
  if (!screen.known) {
    out += "\x1b[0m" + profile.clear_screen;
    writer.ForgetAttr();
  }
  for (int index = 0; index < kScreenCells; ++index) {
    const auto i = static_cast<std::size_t>(index);
    if (screen.known && screen.frame.cells[i] == next.cells[i]) continue;
    writer.MoveTo(index / kScreenCols + 1, index % kScreenCols + 1);
    writer.Put(next.cells[i]);
  }
  writer.End();
  const bool drew = !out.empty();

  const bool shown = !CursorHidden(next.cursor_shape);
  const int row = std::clamp(next.cursor_row, 1, kScreenRows);
  const int col = std::clamp(next.cursor_col, 1, kScreenCols);
  if (shown) {
    const int style = CursorStyle(next.cursor_shape);
    if (profile.cursor_shapes && style != screen.cursor_style) {
      out += "\x1b[" + std::to_string(style) + " q";
      screen.cursor_style = style;
    }
    if (drew || !screen.known || !screen.cursor_shown || row != screen.frame.cursor_row ||
        col != screen.frame.cursor_col) {
      out += MoveSequence(row, col);
    }
  }
  if (!screen.known || shown != screen.cursor_shown) {
    out += shown ? profile.cursor_visible : profile.cursor_invisible;
  }

  screen.known = true;
  screen.frame = next;
  screen.frame.cursor_row = row;
  screen.frame.cursor_col = col;
  screen.cursor_shown = shown;
  if (out.empty()) return out;
  return kBeginSync + out + kEndSync;
}

std::string RenderSizeNotice(TerminalScreen& screen, int width, int height,
                             const TerminalProfile& profile) {
  const std::string text = "Quorrand needs a terminal of at least " + std::to_string(kScreenCols) +
                           " columns and " + std::to_string(kScreenRows) + " rows; this one is " +
                           std::to_string(width) + "x" + std::to_string(height) + ".";
  const std::vector<std::string> lines = WrapWords(text, width);
  std::string out = kBeginSync;
  out += "\x1b[0m" + profile.clear_screen + profile.cursor_invisible;
  const int first_row = std::max(1, (height - static_cast<int>(lines.size())) / 2 + 1);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const int row = first_row + static_cast<int>(i);
    if (row > std::max(height, 1)) break;
    const int col = std::max(1, (width - static_cast<int>(lines[i].size())) / 2 + 1);
    out += MoveSequence(row, col) + lines[i];
  }
  out += kEndSync;
  screen.known = false;
  screen.cursor_shown = false;
  return out;
}

std::string RenderLastWords(const Frame& frame, int top, int bottom,
                            const TerminalProfile& profile) {
  std::string out;
  if (top < 1) return out;
  top = std::max(top, 1);
  bottom = std::min(bottom, kScreenRows);
  for (int row = top; row <= bottom; ++row) {
    const auto first = static_cast<std::size_t>((row - 1) * kScreenCols);
    int length = kScreenCols;
    while (length > 0) {
      const Cell& cell = frame.cells[first + static_cast<std::size_t>(length - 1)];
      const bool blank = cell.ch == ' ' || cell.ch == 0 || cell.ch == 255;
      if (!blank || (cell.attr & 0x70) != 0) break;
      --length;
    }
    CellWriter writer(out, profile);
    for (int col = 0; col < length; ++col) {
      writer.Put(frame.cells[first + static_cast<std::size_t>(col)]);
    }
    writer.End();
    out += "\x1b[0m\r\n";
  }
  return out;
}

}  // namespace quorrand
