#include "platform/terminal/drawing/terminal_renderer.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/terminal/drawing/terminal_sequences.h"

namespace quorrand {
namespace {

// The number of decimal digits of `n` (n >= 0).
std::size_t Digits(int n) {
  std::size_t digits = 1;
  while (n >= 10) {
    n /= 10;
    ++digits;
  }
  return digits;
}

// Writes cells at the terminal's cursor, sending position, colours and character-set switches
// only when they differ from what the terminal already has, each in its shortest form.
class CellWriter {
 public:
  // `erase_row_ends`: an erase to the row's end stops at the grid's last column (the terminal
  // is as wide as the grid).
  CellWriter(std::string& out, const TerminalProfile& profile, int attr = -1,
             bool erase_row_ends = false)
      : out_(out), profile_(profile), attr_(attr), erase_row_ends_(erase_row_ends) {}

  // The cursor is at (row, col), as after a clear that homes it.
  void Know(int row, int col) {
    row_ = row;
    col_ = col;
  }

  void MoveTo(int row, int col) {
    if (row == row_ && col == col_) return;
    if (row == row_ && col_ != 0 && col > col_) {
      // Forward on the same row.
      const int gap = col - col_;
      out_ += CursorForward(gap);
    } else if (row_ != 0 && col_ != 0 && row == row_ + 1 && col == 1) {
      // To the start of the next row. (A cursor past the last column may have wrapped on a
      // terminal whose margins stay on: it is placed instead.)
      out_ += "\r\n";
    } else {
      out_ += MoveCursor(row, col);
    }
    row_ = row;
    col_ = col;
  }

  // The bytes MoveTo would send to reach column `col` further along the row: 0 when the
  // cursor is not on that row before `col`.
  std::size_t ForwardCost(int row, int col) const {
    if (row != row_ || col_ == 0 || col <= col_) return 0;
    return col - col_ == 1 ? 3 : 3 + Digits(col - col_);
  }

  // The look `cell` is drawn in (terminal_colours.h): where bright is bold and bold is struck
  // twice, the shades, blocks and frame lines of code page 437 (0xB0..0xDF) are never drawn
  // bold, unless their colour without it would be their background's, which would hide them.
  int Look(Cell cell) const {
    const bool bold_is_bright =
        profile_.depth == ColourDepth::kMonochrome || profile_.depth == ColourDepth::kAnsi8;
    if (!bold_is_bright || !profile_.bold_struck_twice || cell.ch < 0xB0 || cell.ch > 0xDF) {
      return cell.attr;
    }
    const int fg = AttrForeground(cell.attr);
    const bool hidden = profile_.depth == ColourDepth::kAnsi8 && (fg & 0x08) != 0 &&
                        (fg & 0x07) == AttrBackground(cell.attr);
    return hidden ? cell.attr : cell.attr | kGlyphNeverBold;
  }

  // True when `cell` can be written at the cursor with nothing but its glyph.
  bool Plain(Cell cell) const {
    return Look(cell) == attr_ && profile_.glyphs.line_drawing[cell.ch] == line_drawing_;
  }
  const std::string& Glyph(Cell cell) const { return profile_.glyphs.text[cell.ch]; }
  int Column() const { return col_; }

  void Put(Cell cell) {
    TakeLook(cell);
    const bool line_drawing = profile_.glyphs.line_drawing[cell.ch];
    if (line_drawing != line_drawing_) {
      out_ += line_drawing ? profile_.enter_line_drawing : profile_.exit_line_drawing;
      line_drawing_ = line_drawing;
    }
    out_ += profile_.glyphs.text[cell.ch];
    Advance(1);
  }

  // True when the terminal's repeat can stand for more of `cell`.
  bool CanRepeat(Cell cell) const {
    // The line-drawing set is left out: what a terminal repeats there is its own affair.
    if (!profile_.repeat || profile_.glyphs.line_drawing[cell.ch]) return false;
    const std::string& glyph = Glyph(cell);
    const bool ascii = glyph.size() == 1 && static_cast<unsigned char>(glyph[0]) < 0x80;
    return ascii || profile_.repeat_any_character;
  }

  // After Put(cell): `count` more of it by the terminal's repeat, where that is shorter than
  // the glyphs themselves. False (nothing sent) otherwise.
  bool Repeat(Cell cell, int count) {
    if (count < 1 || !CanRepeat(cell)) return false;
    const std::size_t sequence = 3 + Digits(count);  // RepeatCharacter's
    if (sequence >= Glyph(cell).size() * static_cast<std::size_t>(count)) return false;
    out_ += RepeatCharacter(count);
    Advance(count);
    return true;
  }

  // After MoveTo: the rest of the row, from the cursor on, blanks like `cell`, by erasing it
  // where that is shorter. False (nothing sent) where it is not, or where the terminal's erase
  // would not give the blanks their colour: blinking ones may show a bright background.
  bool EraseRowAs(Cell cell) {
    const int count = kScreenCols - col_ + 1;
    if (!erase_row_ends_ || !Erasable(cell) ||
        static_cast<std::size_t>(count) <= kEraseToRowEnd.size()) {
      return false;
    }
    TakeLook(cell);
    out_ += kEraseToRowEnd;
    return true;
  }

  // After MoveTo: `count` blanks like `cell` from the cursor on, by erasing them where that
  // and the move past them afterwards are shorter; the cursor stays. False (nothing sent)
  // otherwise, as for EraseRowAs.
  bool EraseAs(Cell cell, int count) {
    const std::size_t sequence = 3 + Digits(count);  // EraseCharacters', and a move as long
    if (!Erasable(cell) || 2 * sequence >= static_cast<std::size_t>(count)) return false;
    TakeLook(cell);
    out_ += EraseCharacters(count);
    return true;
  }

  // Leaves the line-drawing set, so that whatever comes next is plain text.
  void End() {
    if (line_drawing_) out_ += profile_.exit_line_drawing;
    line_drawing_ = false;
  }

  // Forgets the colours, as after an SGR reset that someone else sent.
  void ForgetAttr() { attr_ = -1; }
  int Attr() const { return attr_; }

 private:
  // True when the terminal's erase leaves blanks that look like `cell`, at a known cursor.
  bool Erasable(Cell cell) const {
    return profile_.erase_in_colour && col_ != 0 && !AttrBlinks(cell.attr) &&
           !profile_.glyphs.line_drawing[cell.ch] && Glyph(cell) == " ";
  }

  // Puts the look of `cell` in force.
  void TakeLook(Cell cell) {
    const int look = Look(cell);
    if (look == attr_) return;
    out_ += attr_ < 0 ? AttrSgr(look, profile_.depth, profile_.blink, profile_.sgr_reset_apart)
                      : AttrSgrChange(attr_, look, profile_.depth, profile_.blink,
                                      profile_.sgr_reset_apart);
    attr_ = look;
  }

  void Advance(int count) {
    // Past the last column the terminal's cursor waits to wrap or sits beyond the grid, so its
    // position is no longer trusted.
    if (col_ != 0 && (col_ += count) > kScreenCols) col_ = 0;
  }

  std::string& out_;
  const TerminalProfile& profile_;
  int row_ = 0, col_ = 0;      // the terminal's cursor, 0 when unknown
  int attr_ = -1;              // the look whose SGR is in force, -1 when unknown
  bool line_drawing_ = false;  // the line-drawing set is in force
  bool erase_row_ends_;        // an erase to the row's end stops at the grid's edge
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

// `frame` as a monochrome display shows it: a shade in a shadow's look (faint, terminal_colours.h)
// is blank. Faint alone does not show everywhere (xterm draws it only on coloured text, so also
// through a multiplexer inside it), and a shadow that is the backdrop's shade again would not
// stand out from it; the letters under a shadow stay, faint.
const Frame& MonochromeShadows(const Frame& frame, Frame& shown) {
  const auto blanked = [](Cell cell) {
    return cell.ch >= 0xB0 && cell.ch <= 0xB2 && AttrBackground(cell.attr) == 0 &&
           AttrForeground(cell.attr) < 0x08;
  };
  if (std::none_of(frame.cells.begin(), frame.cells.end(), blanked)) return frame;
  shown = frame;
  for (Cell& cell : shown.cells) {
    if (blanked(cell)) cell.ch = ' ';
  }
  return shown;
}

}  // namespace

Frame MakeFrame(const VideoState& video, bool blink_hidden) {
  Frame frame;
  frame.cells = video.cells;
  if (blink_hidden) {
    for (Cell& cell : frame.cells) {
      if (AttrBlinks(cell.attr)) cell.ch = ' ';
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
  return (start <= 1 || start > end) ? 1 : 3;
}

std::string RenderFrame(TerminalScreen& screen, const Frame& frame,
                        const TerminalProfile& profile) {
  Frame monochrome;
  const Frame& next =
      profile.depth == ColourDepth::kMonochrome ? MonochromeShadows(frame, monochrome) : frame;
  std::string out;
  CellWriter writer(out, profile, screen.known ? screen.attr : -1, screen.width == kScreenCols);
  if (!screen.known) {
    out += kResetAttributes;
    out += profile.clear_screen;
    writer.ForgetAttr();
    writer.Know(1, 1);
  }
  const auto changed = [&](int index) {
    const auto i = static_cast<std::size_t>(index);
    return !screen.known || !(screen.frame.cells[i] == next.cells[i]);
  };
  const auto cells_at = [](const Frame& of, int index) { return of.cells.begin() + index; };
  for (int index = 0; index < kScreenCells; ++index) {
    const int row = index / kScreenCols + 1;
    const int col = index % kScreenCols + 1;
    // Most rows of most frames are as they were: a row is compared whole before its cells.
    if (col == 1 && screen.known &&
        std::equal(cells_at(next, index), cells_at(next, index + kScreenCols),
                   cells_at(screen.frame, index))) {
      index += kScreenCols - 1;
      continue;
    }
    if (!changed(index)) continue;
    // A short run of unchanged cells is written again where that is shorter than moving past.
    if (const std::size_t move = writer.ForwardCost(row, col); move > 0) {
      std::size_t bytes = 0;
      const int from = index - (col - writer.Column());
      for (int gap = from; gap < index && bytes < move; ++gap) {
        const Cell cell = next.cells[static_cast<std::size_t>(gap)];
        bytes = writer.Plain(cell) ? bytes + writer.Glyph(cell).size() : move;
      }
      if (bytes < move) {
        for (int gap = from; gap < index; ++gap)
          writer.Put(next.cells[static_cast<std::size_t>(gap)]);
      }
    }
    writer.MoveTo(row, col);
    const Cell cell = next.cells[static_cast<std::size_t>(index)];
    const int row_end = index - col + kScreenCols;  // the row's last cell
    const auto same = [cell](Cell other) { return other == cell; };
    // Blanks to the end of the row, or a run of them where the terminal cannot repeat them.
    const int blanks = static_cast<int>(
        std::find_if_not(cells_at(next, index + 1), cells_at(next, row_end + 1), same) -
        cells_at(next, index));
    if (index + blanks > row_end && writer.EraseRowAs(cell)) {
      index = row_end;
      continue;
    }
    if (!writer.CanRepeat(cell) && writer.EraseAs(cell, blanks)) {
      index += blanks - 1;
      continue;
    }
    writer.Put(cell);
    // Looking for a run of it is no use where the terminal cannot repeat it, and would cost a
    // look along the rest of the row for every cell.
    if (!writer.CanRepeat(cell)) continue;
    // The same cell again further along the row, each one changed: one repeat for them all.
    int run = 0;
    while (col + run < kScreenCols && changed(index + 1 + run) &&
           next.cells[static_cast<std::size_t>(index + 1 + run)] == cell) {
      ++run;
    }
    // A repeat that leaves the cursor on the last column makes some emulators take it for
    // one past the margin: such a run stops a cell short.
    if (col + run == kScreenCols - 1) --run;
    if (writer.Repeat(cell, run)) index += run;
  }
  writer.End();
  const bool drew = !out.empty();

  const bool shown = !CursorHidden(next.cursor_shape);
  const int row = std::clamp(next.cursor_row, 1, kScreenRows);
  const int col = std::clamp(next.cursor_col, 1, kScreenCols);
  if (shown) {
    // The PC's cursor has the colour of the text under it.
    const Cell& under = next.cells[static_cast<std::size_t>((row - 1) * kScreenCols + col - 1)];
    const int colour = AttrForeground(under.attr);
    if (profile.cursor_colour && colour != screen.cursor_colour) {
      const Rgb rgb = VgaColour(colour);
      char text[8];
      std::snprintf(text, sizeof text, "#%02x%02x%02x", rgb.r, rgb.g, rgb.b);
      out += profile.cursor_colour_start + text + profile.cursor_colour_end;
      screen.cursor_colour = colour;
    }
    if (drew) {
      writer.MoveTo(row, col);
    } else if (!screen.known || !screen.cursor_shown || row != screen.frame.cursor_row ||
               col != screen.frame.cursor_col) {
      out += MoveCursor(row, col);
    }
  }
  if (!shown) {
    // The hidden cursor is parked on the top row: a terminal whose window shrinks scrolls its
    // screen to keep the cursor in view, and a cursor low on the screen would scroll the
    // program's rows into the user's screen, or the user's lines away.
    if (drew) {
      writer.MoveTo(1, 1);
    } else if (!screen.known || screen.cursor_shown) {
      out += MoveCursor(1, 1);
    }
  }
  if (!screen.known || shown != screen.cursor_shown) {
    out += shown ? profile.cursor_visible : profile.cursor_invisible;
    // terminfo's way of showing the cursor may also stop its blinking (xterm's does): the
    // shape comes after it.
    if (shown) screen.cursor_style = -1;
  }
  if (shown && profile.cursor_shapes) {
    const int style = CursorStyle(next.cursor_shape);
    if (style != screen.cursor_style) {
      out += SetCursorStyle(style);
      screen.cursor_style = style;
    }
  }

  screen.known = true;
  screen.frame = next;
  screen.frame.cursor_row = row;
  screen.frame.cursor_col = col;
  screen.cursor_shown = shown;
  screen.attr = writer.Attr();
  if (out.empty() || !profile.synchronized) return out;
  std::string synchronized(kBeginSynchronized);
  synchronized += out;
  synchronized += kEndSynchronized;
  return synchronized;
}

std::string RenderSizeNotice(TerminalScreen& screen, int width, int height,
                             const TerminalProfile& profile) {
  const std::string text = "Quorrand needs a terminal of at least " + std::to_string(kScreenCols) +
                           " columns and " + std::to_string(kScreenRows) + " rows; this one is " +
                           std::to_string(width) + "x" + std::to_string(height) +
                           ". Enlarge the window to " + std::to_string(kScreenCols) + "x" +
                           std::to_string(kScreenRows) + ", or press Esc to leave.";
  const std::vector<std::string> lines = WrapWords(text, width);
  std::string out(profile.synchronized ? kBeginSynchronized : "");
  out += kResetAttributes;
  out += profile.clear_screen + profile.cursor_invisible;
  const int first_row = std::max(1, (height - static_cast<int>(lines.size())) / 2 + 1);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const int row = first_row + static_cast<int>(i);
    if (row > std::max(height, 1)) break;
    const int col = std::max(1, (width - static_cast<int>(lines[i].size())) / 2 + 1);
    out += MoveCursor(row, col) + lines[i];
  }
  out += MoveCursor(1, 1);  // parked where a smaller window does not scroll (RenderFrame)
  if (profile.synchronized) out += kEndSynchronized;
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
      if (!blank || AttrBackground(cell.attr) != 0) break;
      --length;
    }
    CellWriter writer(out, profile);
    for (int col = 0; col < length; ++col) {
      writer.Put(frame.cells[first + static_cast<std::size_t>(col)]);
    }
    writer.End();
    out += kResetAttributes;
    out += "\r\n";
  }
  return out;
}

}  // namespace quorrand
