// The terminal plan for each kind of terminal, from facts written out as terminfo and the
// environment give them: no terminal needed.
#include "platform/terminal/terminal_plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/pc_keys.h"
#include "pty/escaped_bytes.h"

namespace quorrand {
namespace {

using testing::EscapedBytes;

using Strings = std::map<std::string, std::string>;

// The string capabilities of the terminfo entries xterm and xterm-256color (as ncurses has
// them), those the program reads.
const Strings kXtermStrings = {
    {"cup", "\x1b[%i%p1%d;%p2%dH"},
    {"smcup", "\x1b[?1049h\x1b[22;0;0t"},
    {"rmcup", "\x1b[?1049l\x1b[23;0;0t"},
    {"smkx", "\x1b[?1h\x1b="},
    {"rmkx", "\x1b[?1l\x1b>"},
    {"rmam", "\x1b[?7l"},
    {"smam", "\x1b[?7h"},
    {"acsc", "``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~"},
    {"smacs", "\x1b(0"},
    {"rmacs", "\x1b(B"},
    {"civis", "\x1b[?25l"},
    {"cnorm", "\x1b[?12l\x1b[?25h"},
    {"clear", "\x1b[H\x1b[2J"},
    {"bel", "\a"},
    {"Ss", "\x1b[%p1%d q"},
    {"Se", "\x1b[2 q"},
    {"rep", "%p1%c\x1b[%p2%{1}%-%db"},
    {"khome", "\x1bOH"},
    {"kend", "\x1bOF"},
};

// The Linux console's: no alternate screen, no keypad mode, no cursor shapes.
const Strings kLinuxStrings = {
    {"cup", "\x1b[%i%p1%d;%p2%dH"},
    {"enacs", "\x1b)0"},
    {"rmam", "\x1b[?7l"},
    {"smam", "\x1b[?7h"},
    {"acsc", "++,,--..00``aaffgghhiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~"},
    {"smacs", "\x0e"},
    {"rmacs", "\x0f"},
    {"civis", "\x1b[?25l\x1b[?1c"},
    {"cnorm", "\x1b[?25h\x1b[?0c"},
    {"clear", "\x1b[H\x1b[J"},
    {"bel", "\a"},
    {"khome", "\x1b[1~"},
    {"kend", "\x1b[4~"},
    {"kf1", "\x1b[[A"},
    {"kcbt", "\x1b\t"},
};

// tmux-256color's: automatic margins cannot be switched off.
const Strings kTmuxStrings = {
    {"cup", "\x1b[%i%p1%d;%p2%dH"},
    {"smcup", "\x1b[?1049h"},
    {"rmcup", "\x1b[?1049l"},
    {"enacs", "\x1b(B\x1b)0"},
    {"smkx", "\x1b[?1h\x1b="},
    {"rmkx", "\x1b[?1l\x1b>"},
    {"acsc", "++,,--..00``aaffgghhiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~"},
    {"smacs", "\x0e"},
    {"rmacs", "\x0f"},
    {"civis", "\x1b[?25l"},
    {"cnorm", "\x1b[34h\x1b[?25h"},
    {"clear", "\x1b[H\x1b[J"},
    {"Ss", "\x1b[%p1%d q"},
    {"Se", "\x1b[2 q"},
    {"khome", "\x1b[1~"},
};

// kitty's own entry (xterm-kitty).
const Strings kKittyStrings = {
    {"cup", "\x1b[%i%p1%d;%p2%dH"},
    {"smcup", "\x1b[?1049h"},
    {"rmcup", "\x1b[?1049l"},
    {"smkx", "\x1b[?1h"},
    {"rmkx", "\x1b[?1l"},
    {"rmam", "\x1b[?7l"},
    {"smam", "\x1b[?7h"},
    {"acsc", "++,,--..00``aaffgghhiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~"},
    {"smacs", "\x1b(0"},
    {"rmacs", "\x1b(B"},
    {"civis", "\x1b[?25l"},
    {"cnorm", "\x1b[?12h\x1b[?25h"},
    {"clear", "\x1b[H\x1b[2J"},
    {"Ss", "\x1b[%p1%d q"},
    {"Se", "\x1b[2 q"},
    {"rep", "%p1%c\x1b[%p2%{1}%-%db"},
    {"khome", "\x1bOH"},
};

// rxvt-unicode-256color's: no cursor-style capabilities of its own.
const Strings kRxvtStrings = {
    {"cup", "\x1b[%i%p1%d;%p2%dH"},
    {"smcup", "\x1b[?1049h"},
    {"rmcup", "\x1b[r\x1b[?1049l"},
    {"smkx", "\x1b="},
    {"rmkx", "\x1b>"},
    {"rmam", "\x1b[?7l"},
    {"smam", "\x1b[?7h"},
    {"acsc", "+C,D-A.B0E``aaffgghFiGjjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~"},
    {"smacs", "\x1b(0"},
    {"rmacs", "\x1b(B"},
    {"civis", "\x1b[?25l"},
    {"cnorm", "\x1b[?12l\x1b[?25h"},
    {"clear", "\x1b[H\x1b[2J"},
    {"khome", "\x1b[7~"},
};

TerminalFacts Facts(const char* term, int colours, const Strings& strings,
                    GlyphEncoding encoding = GlyphEncoding::kUtf8) {
  TerminalFacts facts;
  facts.term = term;
  facts.colours = colours;
  facts.strings = strings;
  facts.encoding = encoding;
  if (encoding == GlyphEncoding::kLatin1) {
    // As the system's converter gives Latin-1: byte and code point alike.
    for (char32_t c = 0x80; c <= 0xFF; ++c) facts.upper_half.push_back(c);
  }
  return facts;
}

// `facts` after `change`.
TerminalFacts With(TerminalFacts facts, const std::function<void(TerminalFacts&)>& change) {
  change(facts);
  return facts;
}

// What xterm's entries make of setup and restore.
const std::string kXtermSetup =
    "\x1b[?1049h\x1b[22;0;0t"  // the alternate screen
    "\x1b[?1h\x1b="            // the keypad
    "\x1b[?1036h\x1b[?2004h"   // Meta as Esc, bracketed paste
    "\x1b[?7l";                // no automatic margins
const std::string kXtermRestore =
    "\x18\x1b[?2026l\x1b[0m"  // a cut-off sequence ended, synchronized output off, colours
    "\x1b(B"                  // out of line drawing
    "\x1b[?12l\x1b[?25h"      // the cursor shown
    "\x1b[2 q"                // the terminal's own cursor shape
    "\x1b[?7h"
    "\x1b[?2004l\x1b[?1036l"
    "\x1b[?1l\x1b>"
    "\x1b[?1049l\x1b[23;0;0t";  // the user's screen back

// The VGA colours in the 16 palette entries, as xterm and the Linux console take them.
const std::string kXtermPalette =
    "\x1b]4;0;rgb:00/00/00;1;rgb:aa/00/00;2;rgb:00/aa/00;3;rgb:aa/55/00;4;rgb:00/00/aa;"
    "5;rgb:aa/00/aa;6;rgb:00/aa/aa;7;rgb:aa/aa/aa;8;rgb:55/55/55;9;rgb:ff/55/55;"
    "10;rgb:55/ff/55;11;rgb:ff/ff/55;12;rgb:55/55/ff;13;rgb:ff/55/ff;14;rgb:55/ff/ff;"
    "15;rgb:ff/ff/ff\x1b\\";
const std::string kLinuxPalette =
    "\x1b]P0000000\x1b]P1aa0000\x1b]P200aa00\x1b]P3aa5500\x1b]P40000aa\x1b]P5aa00aa"
    "\x1b]P600aaaa\x1b]P7aaaaaa\x1b]P8555555\x1b]P9ff5555\x1b]Pa55ff55\x1b]Pbffff55"
    "\x1b]Pc5555ff\x1b]Pdff55ff\x1b]Pe55ffff\x1b]Pfffffff";
// The question for the user's cursor shape (DECRQSS for DECSCUSR).
const std::string kAskCursorStyle = "\x1bP$q q\x1b\\";
// The cursor's colour given back.
const std::string kCursorColourReset = "\x1b]112\x1b\\";

TerminalFacts Xterm(const char* term, int colours, const Strings& strings = kXtermStrings) {
  return With(Facts(term, colours, strings), [](TerminalFacts& f) { f.xterm = true; });
}

// What xterm itself (XTERM_VERSION) makes of setup and restore: the private modes saved first
// and restored last, the palette, the question for the cursor shape.
const std::string kXtermItselfSetup =
    "\x1b[?1;1036;2004;7;25s"
    "\x1b[?1049h\x1b[22;0;0t" +
    kXtermPalette +
    "\x1b[?1h\x1b="
    "\x1b[?1036h\x1b[?2004h"
    "\x1b[?7l" +
    kAskCursorStyle;
const std::string kXtermItselfRestore =
    "\x18\x1b[?2026l\x1b[0m\x1b(B\x1b[?12l\x1b[?25h"
    "\x1b[2 q" +
    kCursorColourReset +
    "\x1b[?7h"
    "\x1b[?2004l\x1b[?1036l\x1b[?1l\x1b>"
    "\x1b]104\x1b\\"
    "\x1b[?1049l\x1b[23;0;0t"
    "\x1b[?1;1036;2004;7;25r";

TEST(TerminalPlan, EachKindOfTerminal) {
  struct Case {
    const char* kind;
    TerminalFacts facts;
    ColourDepth depth;
    bool blink;          // the terminal blinks text itself
    bool shapes;         // it takes cursor shapes
    std::string corner;  // what shows the double frame's top-left corner
    bool corner_in_line_drawing;
    std::string e_acute;   // what shows é
    bool eight_bit_input;  // typed bytes above 127 are characters of the locale
    bool alternate_screen;
    std::string home;  // what terminfo says Home sends
    std::string setup;
    std::string restore;
  };
  const std::string xterm_corner = "\u2554";
  const Case cases[] = {
      {"xterm-256color", Facts("xterm-256color", 256, kXtermStrings), ColourDepth::kPalette256,
       true, true, xterm_corner, false, "\u00e9", false, true, "\x1bOH", kXtermSetup,
       kXtermRestore},
      {"xterm with 8 colours", Facts("xterm", 8, kXtermStrings), ColourDepth::kAnsi8, true, true,
       xterm_corner, false, "\u00e9", false, true, "\x1bOH", kXtermSetup, kXtermRestore},
      {"the Linux console, without an alternate screen", Facts("linux", 8, kLinuxStrings),
       ColourDepth::kAnsi8, true, false, xterm_corner, false, "\u00e9", false, false, "\x1b[1~",
       "\x1b)0" +  // the line-drawing set made available
           kLinuxPalette + "\x1b[?1036h\x1b[?2004h\x1b[?7l",
       "\x18\x1b[?2026l\x1b[0m\x0f"
       "\x1b[?25h\x1b[?0c"  // no cursor shape to reset
       "\x1b[?7h\x1b[?2004l\x1b[?1036l"
       "\x1b]R"          // the console's palette back
       "\x1b[H\x1b[J"},  // the program's screen cleared away
      {"xterm itself, whatever TERM says", Xterm("xterm", 8), ColourDepth::kAnsi16, true, true,
       xterm_corner, false, "\u00e9", false, true, "\x1bOH", kXtermItselfSetup,
       kXtermItselfRestore},
      {"xterm itself, with 256 colours", Xterm("xterm-256color", 256), ColourDepth::kAnsi16, true,
       true, xterm_corner, false, "\u00e9", false, true, "\x1bOH", kXtermItselfSetup,
       kXtermItselfRestore},
      {"screen inside xterm: screen answers, not xterm",
       With(Xterm("screen", 8), [](TerminalFacts& f) { f.multiplexer = true; }),
       ColourDepth::kAnsi8, true, true, xterm_corner, false, "\u00e9", false, true, "\x1bOH",
       kXtermSetup, kXtermRestore},
      {"tmux", Facts("tmux-256color", 256, kTmuxStrings), ColourDepth::kPalette256, true, true,
       xterm_corner, false, "\u00e9", false, true, "\x1b[1~",
       "\x1b(B\x1b)0\x1b[?1049h\x1b[?1h\x1b=\x1b[?1036h\x1b[?2004h",
       "\x18\x1b[?2026l\x1b[0m\x0f\x1b[34h\x1b[?25h\x1b[2 q"
       "\x1b[?2004l\x1b[?1036l\x1b[?1l\x1b>\x1b[?1049l"},
      // tmux keeps a palette for each pane, and draws it in the colours the outer terminal has.
      {"a pane of tmux, inside xterm",
       With(Xterm("screen", 8, kTmuxStrings),
            [](TerminalFacts& f) { f.multiplexer = f.tmux = true; }),
       ColourDepth::kAnsi16, true, true, xterm_corner, false, "\u00e9", false, true, "\x1b[1~",
       "\x1b(B\x1b)0\x1b[?1049h" + kXtermPalette + "\x1b[?1h\x1b=\x1b[?1036h\x1b[?2004h",
       "\x18\x1b[?2026l\x1b[0m\x0f\x1b[34h\x1b[?25h\x1b[2 q"
       "\x1b[?2004l\x1b[?1036l\x1b[?1l\x1b>\x1b]104\x1b\\\x1b[?1049l"},
      {"a VTE terminal",
       With(Facts("xterm-256color", 256, kXtermStrings),
            [](TerminalFacts& f) {
              f.vte = true;
              f.colorterm = "truecolor";
            }),
       ColourDepth::kTrueColour, false, true, xterm_corner, false, "\u00e9", false, true, "\x1bOH",
       kXtermSetup + kAskCursorStyle,
       "\x18\x1b[?2026l\x1b[0m\x1b(B\x1b[?12l\x1b[?25h\x1b[2 q" + kCursorColourReset +
           "\x1b[?7h\x1b[?2004l\x1b[?1036l\x1b[?1l\x1b>"
           "\x1b[?1049l\x1b[23;0;0t"},
      {"kitty",
       With(Facts("xterm-kitty", 256, kKittyStrings),
            [](TerminalFacts& f) {
              f.kitty = true;
              f.colorterm = "truecolor";
            }),
       ColourDepth::kTrueColour, false, true, xterm_corner, false, "\u00e9", false, true, "\x1bOH",
       "\x1b[?1049h\x1b[?1h\x1b[?1036h\x1b[?2004h\x1b[?7l" + kAskCursorStyle,
       "\x18\x1b[?2026l\x1b[0m\x1b(B\x1b[?12h\x1b[?25h\x1b[2 q" + kCursorColourReset +
           "\x1b[?7h\x1b[?2004l\x1b[?1036l\x1b[?1l\x1b[?1049l"},
      {"rxvt", Facts("rxvt-unicode-256color", 256, kRxvtStrings), ColourDepth::kPalette256, false,
       true, xterm_corner, false, "\u00e9", false, true, "\x1b[7~",
       "\x1b[?1049h\x1b=\x1b[?1036h\x1b[?2004h\x1b[?7l",
       "\x18\x1b[?2026l\x1b[0m\x1b(B\x1b[?12l\x1b[?25h"
       "\x1b[0 q"  // no Se: the reset to the terminal's default shape
       "\x1b[?7h\x1b[?2004l\x1b[?1036l\x1b>\x1b[r\x1b[?1049l"},
      {"NO_COLOR",
       With(Facts("xterm-256color", 256, kXtermStrings),
            [](TerminalFacts& f) { f.no_color = true; }),
       ColourDepth::kMonochrome, true, true, xterm_corner, false, "\u00e9", false, true, "\x1bOH",
       kXtermSetup, kXtermRestore},
      {"the C locale", Facts("xterm-256color", 256, kXtermStrings, GlyphEncoding::kAscii),
       ColourDepth::kPalette256, true, true, "l", true, "e", false, true, "\x1bOH", kXtermSetup,
       kXtermRestore},
      {"a Latin-1 locale", Facts("xterm-256color", 256, kXtermStrings, GlyphEncoding::kLatin1),
       ColourDepth::kPalette256, true, true, "l", true, "\xe9", true, true, "\x1bOH", kXtermSetup,
       kXtermRestore},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    const TerminalPlan plan = MakeTerminalPlan(c.facts);
    EXPECT_EQ(plan.refusal, "");
    EXPECT_EQ(plan.profile.depth, c.depth);
    EXPECT_EQ(plan.profile.blink, c.blink);
    EXPECT_EQ(plan.profile.cursor_shapes, c.shapes);
    EXPECT_EQ(plan.profile.glyphs.text[0xC9], c.corner);
    EXPECT_EQ(plan.profile.glyphs.line_drawing[0xC9], c.corner_in_line_drawing);
    EXPECT_EQ(plan.profile.glyphs.text[0x82], c.e_acute);
    EXPECT_EQ(plan.input_encoding.eight_bit, c.eight_bit_input);
    EXPECT_EQ(plan.alternate_screen, c.alternate_screen);
    const KeyStroke home{0, kScanHome};
    EXPECT_NE(std::find(plan.keys.begin(), plan.keys.end(), std::pair{c.home, home}),
              plan.keys.end());
    EXPECT_EQ(EscapedBytes(plan.setup), EscapedBytes(c.setup));
    EXPECT_EQ(EscapedBytes(plan.restore), EscapedBytes(c.restore));
    EXPECT_EQ(plan.restore, MakeRestore(c.facts, TerminalAnswers()));
    EXPECT_EQ(plan.asks_cursor_style, plan.setup.find(kAskCursorStyle) != std::string::npos);
    EXPECT_LE(plan.setup.size(), 1024u);  // well inside what the hand-back can keep
  }
}

TEST(TerminalPlan, TheRestoreGivesBackWhatTheTerminalSaidAndItsSize) {
  struct Case {
    const char* what;
    TerminalAnswers answers;
    std::string cursor_reset;  // in the frame reset
    std::string end;           // the last bytes
  };
  const Case cases[] = {
      {"no answer: terminfo's reset", {}, "\x1b[2 q", "\x1b[?1;1036;2004;7;25r"},
      {"the user's blinking bar", {.cursor_style = 5}, "\x1b[5 q", "\x1b[?1;1036;2004;7;25r"},
      {"the terminal's default", {.cursor_style = 0}, "\x1b[0 q", "\x1b[?1;1036;2004;7;25r"},
      {"grown from 80x24: its size comes back only at the end",
       {.columns = 80, .lines = 24},
       "\x1b[2 q",
       "\x1b[?1;1036;2004;7;25r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string restore = MakeRestore(Xterm("xterm", 8), c.answers);
    EXPECT_EQ(restore.find("\x1b[0m\x1b(B\x1b[?12l\x1b[?25h" + c.cursor_reset + kCursorColourReset),
              9u)
        << EscapedBytes(restore);
    EXPECT_TRUE(restore.ends_with(c.end)) << EscapedBytes(restore);
  }
  EXPECT_EQ(MakeFarewell({}), "");
  EXPECT_EQ(MakeFarewell({.cursor_style = 2}), "");
  EXPECT_EQ(MakeFarewell({.columns = 80, .lines = 24}), "\x1b[8;24;80t");
  EXPECT_EQ(MakeFarewell({.columns = 132, .lines = 20}), "\x1b[8;20;132t");
}

TEST(TerminalPlan, ResizeRequestOnlyForASmallTerminalThatTakesIt) {
  const TerminalFacts xterm = Xterm("xterm", 8);
  const TerminalFacts vte =
      With(Facts("xterm-256color", 256, kXtermStrings), [](TerminalFacts& f) { f.vte = true; });
  EXPECT_EQ(ResizeRequest(xterm, 80, 24), "\x1b[8;25;80t");
  EXPECT_EQ(ResizeRequest(xterm, 132, 20), "\x1b[8;25;132t");  // wider stays wider
  EXPECT_EQ(ResizeRequest(xterm, 60, 30), "\x1b[8;30;80t");
  EXPECT_EQ(ResizeRequest(xterm, 80, 25), "");
  EXPECT_EQ(ResizeRequest(vte, 80, 24), "\x1b[8;25;80t");
  EXPECT_EQ(ResizeRequest(Facts("xterm", 8, kXtermStrings), 80, 24), "");  // not known to be xterm
  EXPECT_EQ(ResizeRequest(With(xterm, [](TerminalFacts& f) { f.multiplexer = true; }), 80, 24), "");
}

TEST(TerminalPlan, CursorStyleReports) {
  const std::pair<const char*, int> cases[] = {
      {"1$r2 q", 2},   {"1$r0 q", 0},  {"0$r4 q", 4},  // DEC's own terminals say 0 for valid
      {"1$r6 q", 6},   {"0$r", -1},    {"1$r q", -1}, {"1$r7 q", -1},       {"1$r2 t", -1},
      {"1$r22 q", -1}, {"1$rx q", -1}, {"", -1},      {">|xterm(390)", -1},
  };
  for (const auto& [report, style] : cases) {
    EXPECT_EQ(ParseCursorStyleReport(report), style) << report;
  }
}

TEST(TerminalPlan, RepeatsCharactersBeyondAsciiOnlyOnTerminalsKnownToDoIt) {
  struct Case {
    const char* kind;
    TerminalFacts facts;
    bool any_character;
  };
  const Case cases[] = {
      {"xterm itself", Xterm("xterm-256color", 256), true},
      {"a terminal that calls itself xterm-256color",
       Facts("xterm-256color", 256, kXtermStrings), false},
      {"VTE", With(Facts("xterm-256color", 256, kXtermStrings),
                   [](TerminalFacts& f) { f.vte = true; }),
       true},
      {"kitty", With(Facts("xterm-kitty", 256, kKittyStrings),
                     [](TerminalFacts& f) { f.kitty = true; }),
       true},
  };
  for (const Case& c : cases) {
    const TerminalProfile profile = MakeTerminalPlan(c.facts).profile;
    EXPECT_TRUE(profile.repeat) << c.kind;
    EXPECT_EQ(profile.repeat_any_character, c.any_character) << c.kind;
  }
}

TEST(TerminalPlan, RepeatsCharactersOnlyWhereTerminfoHasRep) {
  struct Case {
    const char* kind;
    TerminalFacts facts;
    bool repeat;
  };
  const Case cases[] = {
      {"xterm-256color", Facts("xterm-256color", 256, kXtermStrings), true},
      {"kitty", Facts("xterm-kitty", 256, kKittyStrings), true},
      {"linux", Facts("linux", 8, kLinuxStrings), false},
      {"tmux", Facts("tmux-256color", 256, kTmuxStrings), false},
      {"screen", Facts("screen", 8, kTmuxStrings), false},
      // Inside tmux or screen with TERM left at the outer terminal's name: tmux 3.3 repeats
      // only ASCII characters, so the shaded backdrop would come out as single cells.
      {"xterm-256color inside a multiplexer",
       With(Facts("xterm-256color", 256, kXtermStrings),
            [](TerminalFacts& f) { f.multiplexer = true; }),
       false},
      // A repeat the renderer does not write itself is not used.
      {"another form of rep",
       With(Facts("xterm-256color", 256, kXtermStrings),
            [](TerminalFacts& f) { f.strings["rep"] = "%p1%c\x1b[%p2%db"; }),
       false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MakeTerminalPlan(c.facts).profile.repeat, c.repeat) << c.kind;
  }
}

TEST(TerminalPlan, TypedCharactersAreReadInTheLocalesEncoding) {
  // UTF-8 and ASCII locales: UTF-8 where it parses, else a byte above 127 is an Alt key.
  EXPECT_EQ(MakeTerminalPlan(Facts("xterm", 8, kXtermStrings)).input_encoding, InputEncoding{});
  EXPECT_EQ(
      MakeTerminalPlan(Facts("xterm", 8, kXtermStrings, GlyphEncoding::kAscii)).input_encoding,
      InputEncoding{});
  const InputEncoding latin1 =
      MakeTerminalPlan(Facts("xterm", 8, kXtermStrings, GlyphEncoding::kLatin1)).input_encoding;
  EXPECT_TRUE(latin1.eight_bit);
  EXPECT_EQ(latin1.cp437[0xF2 - 0x80], 0x95);  // o-grave
  EXPECT_EQ(latin1.cp437[0xF0 - 0x80], 0);     // eth: not in the code page
  // Another 8-bit codeset, its glyphs shown in ASCII: KOI8-R's degree sign is byte 0x9C.
  TerminalFacts koi8 = Facts("xterm", 8, kXtermStrings, GlyphEncoding::kAscii);
  koi8.upper_half.assign(128, U'\u0430');
  koi8.upper_half[0x9C - 0x80] = U'\u00b0';
  const InputEncoding koi8_input = MakeTerminalPlan(koi8).input_encoding;
  EXPECT_TRUE(koi8_input.eight_bit);
  EXPECT_EQ(koi8_input.cp437[0x9C - 0x80], 0xF8);
  EXPECT_EQ(koi8_input.cp437[0xC1 - 0x80], 0);
}

TEST(TerminalPlan, KeysAreWhatTerminfoSaysTheySend) {
  const TerminalPlan plan = MakeTerminalPlan(Facts("linux", 8, kLinuxStrings));
  // Only the keys the entry has, each as the PC key it is.
  const std::vector<std::pair<std::string, KeyStroke>> keys = {
      {"\x1b[1~", {0, kScanHome}},
      {"\x1b[4~", {0, kScanEnd}},
      {"\x1b\t", {0, kScanShiftTab}},
      {"\x1b[[A", {0, kScanF1}},
  };
  EXPECT_EQ(plan.keys, keys);
}

TEST(TerminalPlan, ATerminalThatCannotPlaceTheCursorIsRefused) {
  TerminalFacts facts = Facts("dumb", -1, {{"bel", "\a"}});
  EXPECT_EQ(MakeTerminalPlan(facts).refusal,
            "quorrand: the terminal type 'dumb' cannot place the cursor");
  facts.strings["cup"] = "\x1b[%i%p1%d;%p2%dH";
  EXPECT_EQ(MakeTerminalPlan(facts).refusal, "");
}

TEST(TerminalPlan, BellAndSoundAndSize) {
  TerminalFacts facts = Facts("xterm-256color", 256, kXtermStrings);
  facts.columns = 132;
  facts.lines = 43;
  TerminalPlan plan = MakeTerminalPlan(facts);
  EXPECT_TRUE(plan.local_sound);
  EXPECT_EQ(plan.bell, "\a");
  EXPECT_EQ(plan.columns, 132);
  EXPECT_EQ(plan.lines, 43);
  // Over a remote login the tones go to the bell; a terminal that names its own bell rings it.
  facts.remote = true;
  facts.strings["bel"] = "\x1b[1t";
  plan = MakeTerminalPlan(facts);
  EXPECT_FALSE(plan.local_sound);
  EXPECT_EQ(plan.bell, "\x1b[1t");
  facts.strings.erase("bel");
  EXPECT_EQ(MakeTerminalPlan(facts).bell, "\a");
}

TEST(TerminalPlan, ColourDepthFromTerminfoAndEnvironment) {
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

TEST(TerminalPlan, BlinkAndCursorShapesByTerminal) {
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
      {"rxvt-unicode", false, false, false, false, true},  // the rxvt family: blinked here
      {"rxvt", false, false, false, false, true},
      {"vt100", false, false, true, true, true},  // terminfo's Ss decides
  };
  for (const Case& c : cases) {
    TerminalFacts facts;
    facts.term = c.term;
    facts.kitty = c.kitty_env;
    facts.vte = c.vte_env;
    if (c.has_ss) facts.strings["Ss"] = "\x1b[%p1%d q";
    EXPECT_EQ(BlinksText(facts), c.blinks) << c.term;
    EXPECT_EQ(TakesCursorShapes(facts), c.shapes) << c.term;
  }
}

TEST(TerminalPlan, LineDrawingNeedsMapAndSwitches) {
  TerminalFacts facts;
  facts.encoding = GlyphEncoding::kAscii;
  facts.strings["acsc"] = "qqxx";
  EXPECT_FALSE(MakeTerminalProfile(facts).glyphs.line_drawing[0xC4]);  // no smacs/rmacs
  facts.strings["smacs"] = "\x1b(0";
  facts.strings["rmacs"] = "\x1b(B";
  const TerminalProfile profile = MakeTerminalProfile(facts);
  EXPECT_TRUE(profile.glyphs.line_drawing[0xC4]);
  EXPECT_EQ(profile.glyphs.text[0xC4], "q");
  EXPECT_FALSE(profile.glyphs.line_drawing[0xDA]);  // 'l' is not in this terminal's map
  EXPECT_EQ(profile.glyphs.text[0xDA], "+");
  EXPECT_EQ(profile.enter_line_drawing, "\x1b(0");
}

}  // namespace
}  // namespace quorrand
