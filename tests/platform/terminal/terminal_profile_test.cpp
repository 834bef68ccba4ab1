#include "platform/terminal/terminal_profile.h"

#include <gtest/gtest.h>

namespace quorrand {
namespace {

TEST(TerminalProfile, ColourDepthFromTerminfoAndEnvironment) {
  struct Case {
    const char* colorterm;
    int colours;
    bool no_color;
    ColourDepth depth;
  };
  const Case cases[] = {
      {"truecolor", 256, false, ColourDepth::kTrueColour},
      {"24bit", 8, false, ColourDepth::kTrueColour},
      {"", 256, false, ColourDepth::kPalette256},
      {"", 88, false, ColourDepth::kAnsi16},
      {"", 16, false, ColourDepth::kAnsi16},
      {"", 8, false, ColourDepth::kAnsi8},
      {"truecolor", -1, false, ColourDepth::kMonochrome},  // no colours at all
      {"", 2, false, ColourDepth::kMonochrome},
      {"truecolor", 256, true, ColourDepth::kMonochrome},  // NO_COLOR wins
  };
  for (const Case& c : cases) {
    TerminalFacts facts;
    facts.colorterm = c.colorterm;
    facts.colours = c.colours;
    facts.no_color = c.no_color;
    EXPECT_EQ(ChooseColourDepth(facts), c.depth)
        << c.colorterm << " " << c.colours << " " << c.no_color;
  }
}

TEST(TerminalProfile, BlinkAndCursorShapesByTerminal) {
  struct Case {
    const char* term;
    bool kitty_env, vte_env, has_ss;
    bool blinks, shapes;
  };
  const Case cases[] = {
      {"xterm-256color", false, false, false, true, true},
      {"tmux-256color", false, false, false, true, true},
      {"screen", false, false, false, true, true},
      {"xterm-kitty", false, false, false, false, true},
      {"xterm-256color", true, false, false, false, true},  // kitty under another TERM
      {"xterm-256color", false, true, false, false, true},  // VTE
      {"linux", false, false, false, true, false},
      {"vt100", false, false, true, true, true},  // terminfo's Ss decides
  };
  for (const Case& c : cases) {
    TerminalFacts facts;
    facts.term = c.term;
    facts.kitty = c.kitty_env;
    facts.vte = c.vte_env;
    facts.has_cursor_style = c.has_ss;
    EXPECT_EQ(BlinksText(facts), c.blinks) << c.term;
    EXPECT_EQ(TakesCursorShapes(facts), c.shapes) << c.term;
  }
}

TEST(TerminalProfile, LineDrawingNeedsMapAndSwitches) {
  TerminalFacts facts;
  facts.encoding = GlyphEncoding::kAscii;
  facts.acsc = "qqxx";
  EXPECT_FALSE(MakeTerminalProfile(facts).glyphs.line_drawing[0xC4]);  // no smacs/rmacs
  facts.smacs = "\x1b(0";
  facts.rmacs = "\x1b(B";
  const TerminalProfile profile = MakeTerminalProfile(facts);
  EXPECT_TRUE(profile.glyphs.line_drawing[0xC4]);
  EXPECT_EQ(profile.glyphs.text[0xC4], "q");
  EXPECT_FALSE(profile.glyphs.line_drawing[0xDA]);  // 'l' is not in this terminal's map
  EXPECT_EQ(profile.glyphs.text[0xDA], "+");
  EXPECT_EQ(profile.enter_line_drawing, "\x1b(0");
}

}  // namespace
}  // namespace quorrand
