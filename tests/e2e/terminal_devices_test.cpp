// The terminal devices end to end: the window probe runs in a pseudo-terminal, and the test
// reads back through a terminal emulator what the user would see, and types keys the way
// terminals send them.
#include <gtest/gtest.h>
#include <signal.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/pc_keys.h"
#include "support/vterm_terminal.h"

namespace quorrand::testing {
namespace {

// Where the probe puts things: its window's frame corner at row 7, column 25, 6 x 28 cells,
// the shadow two columns wide on the right, the status row at the bottom.
constexpr int kFrameTop = 7, kFrameLeft = 25, kFrameBottom = 12, kFrameRight = 52;
constexpr int kStatusRow = 25;

// How the probe shows an extended key: its two codes.
std::string Extended(std::uint8_t scan) {
  return "0 " + std::to_string(scan);
}

LaunchOptions Probe() {
  LaunchOptions options;
  options.program = TestProgram("window_probe");
  return options;
}

// The column of the first `glyph` on `row`, 0 when there is none.
int FindGlyph(const VtermTerminal& term, int row, const std::string& glyph) {
  for (int c = 1; c <= term.Cols(); ++c) {
    if (term.Cell(row, c).glyph == glyph) return c;
  }
  return 0;
}

bool ProbeShown(VtermTerminal& term) {
  return term.WaitFor([&] {
    return term.Cell(kFrameBottom, kFrameRight).glyph == "\u255D" &&
           term.RowText(kStatusRow).starts_with("KEY");
  });
}

// Each test: the window probe in a terminal of its own.
class TerminalDevices : public ::testing::Test {
 protected:
  // Starts the probe as `options` say (a fresh terminal for each start) and waits until its
  // window is drawn; false, with the screen as a failure, when it is not.
  bool Start(const LaunchOptions& options = Probe()) {
    term_.reset();
    term_ = std::make_unique<VtermTerminal>(options);
    const bool shown = ProbeShown(*term_);
    EXPECT_TRUE(shown) << term_->Describe();
    return shown;
  }
  // Quits the probe with q: it ends by itself, with status 0.
  void Quit() {
    term_->Send("q");
    EXPECT_EQ(term_->WaitExit().exit_code, 0) << term_->Describe();
  }

  std::unique_ptr<VtermTerminal> term_;
};

// Compiles a terminfo entry for a 16-colour xterm into `dir` (many systems lack one), for a
// TERMINFO setting.
void CompileSixteenColourEntry(const std::string& dir) {
  const std::string source = dir + "/xterm-16color.ti";
  FILE* file = std::fopen(source.c_str(), "w");
  ASSERT_NE(file, nullptr);
  std::fputs(
      "xterm-16color|xterm with 16 colours,\n"
      "\tcolors#16, pairs#256,\n"
      "\tsetab=\\E[%?%p1%{8}%<%t%p1%{40}%+%e%p1%{92}%+%;%dm,\n"
      "\tsetaf=\\E[%?%p1%{8}%<%t%p1%{30}%+%e%p1%{82}%+%;%dm,\n"
      "\tuse=xterm,\n",
      file);
  std::fclose(file);
  ASSERT_EQ(std::system(("tic -o " + dir + " " + source).c_str()), 0);
}

// The status row with its trailing blanks cut.
std::string StatusRow(const VtermTerminal& term) {
  std::string row = term.RowText(kStatusRow);
  while (!row.empty() && row.back() == ' ') row.pop_back();
  return row;
}

TEST_F(TerminalDevices, DrawsTheBackdropAndWindowInEachColourDepth) {
  // The sample cells and their PC attributes: the backdrop 1B, the frame 17, the interior
  // 1F, the shadow 07 over the backdrop, the title 1E.
  struct Sample {
    const char* what;
    int row, col;
    const char* glyph;
  };
  const std::array<Sample, 5> samples = {{
      {"backdrop", 1, 1, "\u2591"},
      {"frame", kFrameTop, kFrameLeft, "\u2554"},
      {"interior", kFrameTop + 1, kFrameLeft + 1, " "},
      {"shadow", kFrameTop + 1, kFrameRight + 1, "\u2591"},
      {"title", kFrameTop, 0, "P"},  // column 0: wherever the title's first letter is
  }};
  ScratchDirectory terminfo;
  CompileSixteenColourEntry(terminfo.Path());
  struct Profile {
    const char* name;
    std::vector<std::pair<std::string, std::optional<std::string>>> env;
    bool direct;  // colours compared as RGB, else as palette indexes
    // Per sample: foreground, background, bold.
    std::array<std::array<int, 3>, 5> colours;
  };
  const Profile profiles[] = {
      {"truecolor",
       {{"TERM", "xterm-256color"}, {"COLORTERM", "truecolor"}},
       true,
       {{{0x55FFFF, 0x0000AA, 0},
         {0xAAAAAA, 0x0000AA, 0},
         {0xFFFFFF, 0x0000AA, 0},
         {0xAAAAAA, 0x000000, 0},
         {0xFFFF55, 0x0000AA, 0}}}},
      // The nearest entries of the 6x6x6 cube and grey ramp, never the themable 0..15.
      {"256 colours",
       {{"TERM", "xterm-256color"}},
       false,
       {{{87, 19, 0}, {248, 19, 0}, {231, 19, 0}, {248, 16, 0}, {227, 19, 0}}}},
      // ANSI colour numbers: PC blue 1 is ANSI 4, PC cyan 3 is ANSI 6, bright ones 8 up.
      {"16 colours",
       {{"TERM", "xterm-16color"}, {"TERMINFO", terminfo.Path()}},
       false,
       {{{14, 4, 0}, {7, 4, 0}, {15, 4, 0}, {7, 0, 0}, {11, 4, 0}}}},
      // Bright letters as bold; the backdrop's shade, which bold would smear, is not.
      {"8 colours, bright as bold",
       {{"TERM", "xterm"}},
       false,
       {{{6, 4, 0}, {7, 4, 0}, {7, 4, 1}, {7, 0, 0}, {3, 4, 1}}}},
  };

  for (const Profile& profile : profiles) {
    SCOPED_TRACE(profile.name);
    LaunchOptions options = Probe();
    for (const auto& [name, value] : profile.env) options.environment.emplace_back(name, value);
    ASSERT_TRUE(Start(options));
    VtermTerminal& term = *term_;
    term.Settle();

    EXPECT_EQ(term.Cell(kFrameTop, kFrameLeft + 1).glyph, "\u2550");
    EXPECT_EQ(term.Cell(kFrameTop + 1, kFrameLeft).glyph, "\u2551");
    EXPECT_EQ(term.Cell(kFrameBottom + 1, kFrameLeft + 2).glyph, "\u2591");  // bottom shadow
    for (std::size_t i = 0; i < samples.size(); ++i) {
      const Sample& sample = samples[i];
      SCOPED_TRACE(sample.what);
      int col = sample.col != 0 ? sample.col : FindGlyph(term, sample.row, sample.glyph);
      ASSERT_NE(col, 0) << term.Describe();
      TerminalCell cell = term.Cell(sample.row, col);
      EXPECT_EQ(cell.glyph, sample.glyph);
      EXPECT_FALSE(cell.fg_default || cell.bg_default);
      auto [fg, bg, bold] = profile.colours[i];
      if (profile.direct) {
        EXPECT_EQ(cell.fg_index, -1);
        EXPECT_EQ(cell.fg, static_cast<std::uint32_t>(fg)) << std::hex << cell.fg;
        EXPECT_EQ(cell.bg, static_cast<std::uint32_t>(bg)) << std::hex << cell.bg;
      } else {
        EXPECT_EQ(cell.fg_index, fg);
        EXPECT_EQ(cell.bg_index, bg);
      }
      EXPECT_EQ(cell.bold, bold != 0);
      EXPECT_FALSE(cell.blink || cell.reverse || cell.underline);
    }
    Quit();
  }
}

TEST_F(TerminalDevices, MonochromeShowsAttributesWithoutColours) {
  LaunchOptions options = Probe();
  options.Set("NO_COLOR", "1");
  ASSERT_TRUE(Start(options));
  VtermTerminal& term = *term_;
  term.Settle();
  struct Case {
    const char* what;
    int row, col;
    bool bold, reverse;
  };
  const Case cases[] = {
      {"backdrop 1B: bright foreground, but a shade, never bold", 1, 1, false, false},
      {"frame 17", kFrameTop, kFrameLeft, false, false},
      {"interior 1F: bright foreground", kFrameTop + 1, kFrameLeft + 1, true, false},
      {"status row 70: light background", kStatusRow, 1, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TerminalCell cell = term.Cell(c.row, c.col);
    EXPECT_TRUE(cell.fg_default && cell.bg_default) << std::hex << cell.fg << " " << cell.bg;
    EXPECT_EQ(cell.bold, c.bold);
    EXPECT_EQ(cell.reverse, c.reverse);
    EXPECT_FALSE(cell.blink || cell.underline);
  }
  Quit();
}

TEST_F(TerminalDevices, WithoutUtf8TheFrameIsDrawnInTheTerminalsOwnCharacters) {
  LaunchOptions options = Probe();
  options.Set("LANG", "C");
  VtermTerminal term(options);
  ASSERT_TRUE(term.WaitForRow(kStatusRow, "KEY")) << term.Describe();
  term.Settle();
  // Line drawing through the terminal's alternate character set, or plain ASCII; never the
  // bytes of a UTF-8 encoding that this terminal would show as garbage.
  for (unsigned char byte : term.Output()) ASSERT_LT(byte, 0x80) << term.Describe();
  const std::string corner = term.Cell(kFrameTop, kFrameLeft).glyph;
  EXPECT_TRUE(corner == "\u250C" || corner == "+") << corner;
  const std::string line = term.Cell(kFrameTop, kFrameLeft + 1).glyph;
  EXPECT_TRUE(line == "\u2500" || line == "=" || line == "-") << line;
  EXPECT_NE(term.Cell(1, 1).glyph, " ");  // the backdrop shade has a stand-in
  term.Send("q");
  EXPECT_EQ(term.WaitExit().exit_code, 0);
}

TEST_F(TerminalDevices, KeysArriveAsPcCodesAndQuitRestoresTheTerminal) {
  // As an unprivileged user, in a directory of its own, the way a user runs it.
  LaunchOptions options = Probe();
  const PlainUserDirectory dir(options);
  ASSERT_TRUE(Start(options));
  VtermTerminal& term = *term_;

  struct Case {
    const char* what;
    std::string bytes;
    std::string codes;
  };
  const Case cases[] = {
      {"Up, CSI form", "\x1b[A", Extended(kScanUp)},
      {"Up, keypad-transmit form", "\x1bOA", Extended(kScanUp)},
      {"Alt+P sent as Esc p", "\x1bp", Extended(kScanAltP)},
      {"lone Esc", "\x1b", std::to_string(kKeyEsc)},
      {"F1", "\x1bOP", Extended(kScanF1)},
      {"letter", "a", "97"},
      {"Enter", "\r", std::to_string(kKeyEnter)},
      {"Backspace as DEL", "\x7f", std::to_string(kKeyBackspace)},
      {"e acute in UTF-8", "\xc3\xa9", "130"},
  };
  std::string expected = "KEY";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.bytes == "\x1b") {
      term.SendEsc();
    } else {
      term.Send(c.bytes);
    }
    expected += " " + c.codes;
    EXPECT_TRUE(term.WaitFor([&] { return StatusRow(term) == expected; }))
        << "expected " << expected << "\n"
        << term.Describe();
  }

  term.Send("q");
  ChildEnd end = term.WaitExit();
  EXPECT_TRUE(end.ended);
  EXPECT_EQ(end.exit_code, 0);
  EXPECT_FALSE(term.AltScreen());
  EXPECT_TRUE(term.CursorVisible());
  termios now = term.Termios(), before = term.InitialTermios();
  EXPECT_EQ(now.c_lflag, before.c_lflag);
  EXPECT_EQ(now.c_iflag, before.c_iflag);
  EXPECT_EQ(now.c_oflag, before.c_oflag);
}

TEST_F(TerminalDevices, CtrlCWithTheBreakCheckOnEndsAsAnOperatorBreak) {
  ASSERT_TRUE(Start());
  VtermTerminal& term = *term_;
  term.Send("\x03");
  ChildEnd end = term.WaitExit();
  EXPECT_TRUE(end.ended) << term.Describe();
  EXPECT_EQ(end.exit_code, 255);
  EXPECT_FALSE(term.AltScreen());
  EXPECT_EQ(term.Termios().c_lflag, term.InitialTermios().c_lflag);
}

// The notice of a terminal too small, and the grid once it has grown, are the program's own
// (program_terminals_test.cpp); a larger terminal has the grid in its top left corner.
TEST_F(TerminalDevices, TheGridSitsTopLeftInALargerTerminal) {
  LaunchOptions options = Probe();
  options.cols = 100;
  options.rows = 30;
  ASSERT_TRUE(Start(options));
  VtermTerminal& term = *term_;
  term.Settle();
  EXPECT_EQ(term.Cell(1, 80).glyph, "\u2591");
  EXPECT_EQ(term.Cell(1, 81).glyph, " ");
  EXPECT_EQ(term.RowText(26), std::string(100, ' '));
  Quit();
}

}  // namespace
}  // namespace quorrand::testing
