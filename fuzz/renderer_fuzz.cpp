// Draws arbitrary sequences of frames, with the size notice between them now and then, on a
// terminal of arbitrary profile (colour depth, encoding, line drawing, repeats, blink, cursor
// shapes and colour), and checks after each frame that libvterm shows exactly what a terminal
// sent that frame alone shows, with the cursor where the frame has it, shown or hidden. A frame
// unchanged since it was last checked, on a screen still known, must send nothing instead: the
// inputs' time goes to what can still go wrong.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "platform/terminal/drawing/terminal_renderer.h"
#include "pty/terminal_emulator.h"

namespace {

using quorrand::Cell;
using quorrand::ColourDepth;
using quorrand::Frame;
using quorrand::GlyphEncoding;
using quorrand::kScreenCells;
using quorrand::kScreenCols;
using quorrand::kScreenRows;
using quorrand::ScreenAttr;
using quorrand::TerminalProfile;
using quorrand::TerminalScreen;
using quorrand::testing::TerminalEmulator;

void Check(bool condition) {
  if (!condition) std::abort();
}

// The input, read a byte at a time; zeros once it is used up.
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool More() const { return at_ < size_; }
  std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  int Word() { return Byte() << 8 | Byte(); }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// The terminal: two bytes of flags.
TerminalProfile ProfileOf(Input& in, bool& latin1) {
  const std::uint8_t look = in.Byte(), features = in.Byte();
  TerminalProfile profile;
  profile.depth = static_cast<ColourDepth>(look % 5);
  const auto encoding = static_cast<GlyphEncoding>(look / 5 % 3);
  const bool line_drawing = (look & 0x80) != 0;
  profile.glyphs =
      quorrand::MakeGlyphSet(encoding, line_drawing ? "``aaffggjjkkllmmnnooqqssttuuvvwwxx~~" : "");
  if (line_drawing) {
    profile.enter_line_drawing = "\x1b(0";
    profile.exit_line_drawing = "\x1b(B";
  }
  profile.blink = (features & 1) != 0;
  profile.cursor_shapes = (features & 2) != 0;
  profile.repeat = (features & 4) != 0;
  profile.repeat_any_character = (features & 8) != 0;
  profile.cursor_colour = (features & 16) != 0;
  latin1 = encoding == GlyphEncoding::kLatin1;
  return profile;
}

// Two frames the terminal is to show alike.
bool SameFrame(const Frame& a, const Frame& b) {
  return a.cells == b.cells && a.cursor_row == b.cursor_row && a.cursor_col == b.cursor_col &&
         a.cursor_shape == b.cursor_shape;
}

// A terminal as it starts, of the encoding: `which` of two kept for all inputs (one shows the
// sequence, one each frame alone) and reset (RIS) for each use instead of made anew. (Made anew
// only once the lines it scrolled off, which a reset keeps, grow many: a notice for a tall
// terminal scrolls.)
TerminalEmulator& FreshTerminal(bool latin1, int which) {
  static std::unique_ptr<TerminalEmulator> kept[2][2];
  std::unique_ptr<TerminalEmulator>& terminal = kept[latin1 ? 1 : 0][which];
  if (!terminal || terminal->Scrollback().size() > 1000) {
    terminal = std::make_unique<TerminalEmulator>(kScreenCols, kScreenRows, latin1);
  }
  terminal->Feed("\x1b" "c");
  return *terminal;
}

// The cursor shown or hidden as `frame` has it, and where it has it.
void CheckCursor(const TerminalEmulator& shown, const TerminalEmulator& alone, const Frame& frame) {
  const bool visible = !quorrand::CursorHidden(frame.cursor_shape);
  Check(shown.CursorVisible() == visible);
  if (visible) Check(shown.CursorPos() == alone.CursorPos());
}

// Checks that `shown`, after the sequence so far, shows what a terminal sent the frame alone
// shows.
class Checker {
 public:
  Checker(const TerminalProfile& profile, bool latin1)
      : profile_(profile), alone_(FreshTerminal(latin1, 1)) {}

  // The first frame of the sequence, sent to `shown` as it started: that is the frame alone,
  // and only whether the cursor shows is left to check.
  void VerifyFirst(const TerminalEmulator& shown, const Frame& frame) {
    Check(shown.CursorVisible() == !quorrand::CursorHidden(frame.cursor_shape));
  }

  // After `screen` was brought to `frame` on `shown` by `sent`. A frame the sequence checked
  // last, on a screen that stayed known since, must send nothing: the terminal shows what was
  // checked. Any other is compared with the frame alone (drawn again only when it changed).
  void Verify(const TerminalEmulator& shown, const Frame& frame, const std::string& sent) {
    const bool same = checked_ && SameFrame(frame, last_);
    if (same && !notice_since_) {
      Check(sent.empty());
      return;
    }
    if (!same) {
      alone_.Feed("\x1b" "c");  // RIS: a terminal as it starts
      TerminalScreen fresh;
      alone_.Feed(quorrand::RenderFrame(fresh, frame, profile_));
      checked_ = true;
      last_ = frame;
    }
    notice_since_ = false;
    Check(shown.FirstDifference(alone_).empty());
    CheckCursor(shown, alone_, frame);
  }

  // The size notice was shown: the next frame redraws everything.
  void NoticeShown() { notice_since_ = true; }

 private:
  const TerminalProfile& profile_;
  TerminalEmulator& alone_;    // the terminal sent each checked frame alone
  bool checked_ = false;       // a frame was checked
  bool notice_since_ = false;  // the size notice came since
  Frame last_;                 // the frame checked last
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in(data, size);
  bool latin1 = false;
  const TerminalProfile profile = ProfileOf(in, latin1);
  TerminalEmulator& shown = FreshTerminal(latin1, 0);
  Checker checker(profile, latin1);
  TerminalScreen screen;
  Frame frame;
  frame.cells.fill(Cell{' ', 0x07});
  bool sent_any = false;  // the terminal was sent anything yet
  // Draws the frame as it is now and checks what the terminal shows.
  const auto draw = [&] {
    const std::string sent = quorrand::RenderFrame(screen, frame, profile);
    shown.Feed(sent);
    if (sent_any) {
      checker.Verify(shown, frame, sent);
    } else {
      checker.VerifyFirst(shown, frame);
    }
    sent_any = true;
  };
  // Each step: a byte that says what changes, and what it needs.
  int frames = 0;
  while (in.More() && frames < 64) {
    switch (in.Byte() % 6) {
      case 0: {  // a run of one cell
        const int start = in.Word() % kScreenCells;
        const int length = in.Byte();
        const Cell cell{in.Byte(), static_cast<ScreenAttr>(in.Byte())};
        for (int i = start; i < start + length && i < kScreenCells; ++i) {
          frame.cells[static_cast<std::size_t>(i)] = cell;
        }
        break;
      }
      case 1: {  // one cell
        const int at = in.Word() % kScreenCells;
        frame.cells[static_cast<std::size_t>(at)] =
            Cell{in.Byte(), static_cast<ScreenAttr>(in.Byte())};
        break;
      }
      case 2:  // the cursor, anywhere (the renderer keeps it on the grid)
        frame.cursor_row = static_cast<std::int8_t>(in.Byte());
        frame.cursor_col = in.Byte();
        frame.cursor_shape = static_cast<std::uint16_t>(in.Word());
        break;
      case 3: {  // the size notice, for a terminal of any size
        const int width = in.Byte(), height = in.Byte();
        shown.Feed(quorrand::RenderSizeNotice(screen, width, height, profile));
        checker.NoticeShown();
        sent_any = true;
        break;
      }
      default:  // a frame
        draw();
        ++frames;
        break;
    }
  }
  draw();
  return 0;
}
