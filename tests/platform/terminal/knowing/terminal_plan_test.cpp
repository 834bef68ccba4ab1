// The terminal plan for each kind of terminal, from facts written out as terminfo and the
// environment give them: no terminal needed.
#include "platform/terminal/knowing/terminal_plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/pc_keys.h"
#include "platform/terminal/knowing/terminal_kinds.h"
#include "platform/terminal/knowing/terminal_modes.h"
#include "platform/terminal/knowing/terminal_query.h"
#include "pty/escaped_bytes.h"
#include "pty/model_terminal.h"
#include "pty/named_terminals.h"

namespace quorrand {
namespace {

using testing::EscapedBytes;
using testing::ModelTerminal;

using Strings = std::map<std::string, std::string>;

// The restore of the plan for `facts` once the program did `changes`.
std::string RestoreFor(const TerminalFacts& facts, const TerminalChanges& changes) {
  return MakeRestore(MakeTerminalPlan(facts), facts, changes);
}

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
    {"Cs", "\x1b]12;%p1%s\a"},
    {"Cr", "\x1b]112\a"},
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
    {"Cs", "\x1b]12;%p1%s\a"},
    {"Cr", "\x1b]112\a"},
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

// st-256color's: no switch for automatic margins, no line drawing of its own in the tests.
const Strings kStStrings = {
    {"cup", "\x1b[%i%p1%d;%p2%dH"},
    {"smcup", "\x1b[?1049h"},
    {"rmcup", "\x1b[?1049l"},
    {"smkx", "\x1b[?1h\x1b="},
    {"rmkx", "\x1b[?1l\x1b>"},
    {"civis", "\x1b[?25l"},
    {"cnorm", "\x1b[?25h"},
    {"clear", "\x1b[H\x1b[2J"},
    {"Ss", "\x1b[%p1%d q"},
    {"Se", "\x1b[2 q"},
    {"rep", "%p1%c\x1b[%p2%{1}%-%db"},
};

// screen's: neither cursor shapes nor a cursor colour.
const Strings kScreenStrings = {
    {"cup", "\x1b[%i%p1%d;%p2%dH"},   {"smcup", "\x1b[?1049h"},  {"rmcup", "\x1b[?1049l"},
    {"smkx", "\x1b[?1h\x1b="},        {"rmkx", "\x1b[?1l\x1b>"}, {"civis", "\x1b[?25l"},
    {"cnorm", "\x1b[34h\x1b[?25h"},   {"clear", "\x1b[H\x1b[J"},
};

// A terminal's answers to the questions of the start-up, as terminal-answers measured them.
struct Answered {
  std::vector<int> da1 = {};  // empty: no answer at all
  std::vector<int> da2 = {};
  std::string version = {};
  std::map<int, ModeReport> modes = {};
  int cursor_style = -1;
  std::string cursor_colour = {};
};

TerminalFacts Facts(const char* term, int colours, const Strings& strings,
                    std::map<std::string, std::string> environment, const Answered& answers) {
  TerminalFacts facts = Facts(term, colours, strings);
  facts.environment = std::move(environment);
  TerminalReplies& replies = facts.replies;
  replies.answered = !answers.da1.empty();
  replies.da1 = answers.da1;
  replies.da2 = answers.da2;
  replies.version = answers.version;
  replies.modes = answers.modes;
  replies.cursor_style = answers.cursor_style;
  replies.cursor_colour = answers.cursor_colour;
  return facts;
}

constexpr ModeReport kOn = ModeReport::kSet;
constexpr ModeReport kOff = ModeReport::kReset;
constexpr ModeReport kNone = ModeReport::kNotRecognised;

// `facts` with the answers that the recorded terminal `name` (tests/pty/named_terminals.h)
// gives to the questions the program asks a terminal of those facts.
TerminalFacts AnsweredAs(const char* name, TerminalFacts facts) {
  ReplyParser parser;
  parser.Add(testing::AnswersTo(testing::NamedTerminalCalled(name), QueryBytes(facts)));
  facts.replies = parser.Replies();
  return facts;
}

// Each kind of the table, as it shows itself: its TERM and terminfo entry, its environment and
// its answers (where the kind was measured), or its environment and TERM alone.
struct KindFacts {
  const char* kind;
  TerminalFacts facts;
};
const std::vector<KindFacts>& EachKind() {
  static const std::vector<KindFacts> kinds = {
      // Over ssh: TERM passed on, XTERM_VERSION not; known by its answers alone.
      {"xterm", AnsweredAs("xterm", Facts("xterm-256color", 256, kXtermStrings, {}, {}))},
      {"VTE", AnsweredAs("xfce4-terminal", Facts("xterm-256color", 256, kXtermStrings,
                                                 {{"VTE_VERSION", "7006"}}, {}))},
      {"urxvt", AnsweredAs("urxvt", Facts("rxvt-unicode-256color", 256, kRxvtStrings, {}, {}))},
      {"st", AnsweredAs("st", Facts("st-256color", 256, kStStrings, {}, {}))},
      // tmux inside xterm: the outer terminal's variables are still set.
      {"tmux",
       AnsweredAs("tmux",
                  Facts("tmux-256color", 256, kTmuxStrings,
                        {{"TMUX", "/tmp/tmux-0/default,1,0"}, {"XTERM_VERSION", "x"}}, {}))},
      {"screen",
       AnsweredAs("screen", Facts("screen", 8, kScreenStrings, {{"STY", "1.pts-0"}}, {}))},
      {"kitty", Facts("xterm-kitty", 256, kKittyStrings, {{"KITTY_WINDOW_ID", "1"}}, {})},
      // The rest of the recorded terminals by their answers, with TERM alone where their
      // answers are enough (as over ssh).
      {"kitty", AnsweredAs("kitty", Facts("xterm-kitty", 256, kKittyStrings, {}, {}))},
      {"Konsole", AnsweredAs("Konsole", Facts("xterm-256color", 256, kXtermStrings, {}, {}))},
      {"qterminal", AnsweredAs("qterminal", Facts("xterm-256color", 256, kXtermStrings, {}, {}))},
      {"alacritty", AnsweredAs("alacritty", Facts("alacritty", 256, kXtermStrings, {}, {}))},
      {"mlterm", AnsweredAs("mlterm", Facts("mlterm", 8, kXtermStrings, {}, {}))},
      {"terminology",
       AnsweredAs("terminology", Facts("xterm-256color", 256, kXtermStrings, {}, {}))},
      {"the Linux console", Facts("linux", 8, kLinuxStrings, {}, {})},
      {"xterm-compatible", Facts("xterm-256color", 256, kXtermStrings, {}, {})},
      {"plain", Facts("vt100", 8, {{"cup", "\x1b[%i%p1%d;%p2%dH"}, {"clear", "\x1b[H\x1b[J"}},
                      {}, {})},
  };
  return kinds;
}

// The state of the terminal before the program: each of the program's private modes as the
// terminal answered, else at its default (the kind's own, or the usual one).
ModelTerminal UsersTerminal(const TerminalFacts& facts, const TerminalKind& kind) {
  ModelTerminal terminal;
  for (const ProgramMode& mode : kProgramModes) {
    bool on = DefaultOf(mode, kind);
    const ModeReport report = facts.replies.Mode(mode.number);
    if (report == kOn || report == kOff) on = report == kOn;
    terminal.modes[mode.number] = on;
  }
  terminal.modes[1049] = false;
  return terminal;
}

// Runs the terminal of `facts` through the program: the set-up, frames that hide and show the
// cursor in the program's shape and colour, then the restore.
ModelTerminal RunThrough(const TerminalFacts& facts, ModelTerminal terminal) {
  const bool before_blink = terminal.modes[12];
  const TerminalPlan plan = MakeTerminalPlan(facts);
  terminal.Feed(plan.setup);
  const TerminalProfile& profile = plan.profile;
  terminal.Feed(profile.cursor_invisible + profile.cursor_visible);
  if (profile.cursor_shapes) terminal.Feed("\x1b[3 q");
  if (profile.cursor_colour) {
    terminal.Feed(profile.cursor_colour_start + "#aaaaaa" + profile.cursor_colour_end);
  }
  if (profile.synchronized) terminal.Feed("\x1b[?2026h");
  terminal.Feed(RestoreFor(facts, {.cursor_shown = true}));
  // The cursor's blink comes back with its shape (DECSCUSR, which sets both), whatever the
  // way of showing the cursor did to mode 12 before it.
  if (profile.cursor_shapes) terminal.modes[12] = before_blink;
  return terminal;
}

TEST(TerminalPlan, EveryKindGetsBackWhatItHad) {
  for (const KindFacts& row : EachKind()) {
    SCOPED_TRACE(row.kind);
    const TerminalKind& kind = KindOf(row.facts);
    ASSERT_EQ(std::string(kind.name), row.kind);
    const ModelTerminal before = UsersTerminal(row.facts, kind);
    const ModelTerminal after = RunThrough(row.facts, before);
    EXPECT_EQ(after.unknown, "");
    EXPECT_EQ(after.Modes(), before.Modes());
  }
}

// The questions are asked on the alternate screen where there is one: the set-up sent after
// them enters everything else, a continue's set-up the screen too, and the end leaves it. The
// Linux console, without one, is asked on its only screen.
TEST(TerminalPlan, TheQuestionsScreenIsEnteredOnceAndLeftAtTheEnd) {
  for (const KindFacts& row : EachKind()) {
    SCOPED_TRACE(row.kind);
    const TerminalPlan plan = MakeTerminalPlan(row.facts);
    const QuestionScreen screen = QuestionScreenOf(row.facts);
    EXPECT_EQ(screen.enter.empty(), !plan.alternate_screen);
    std::string after = plan.setup;
    if (const std::size_t at = after.find(screen.enter); !screen.enter.empty()) {
      ASSERT_NE(at, std::string::npos) << EscapedBytes(plan.setup);
      after.erase(at, screen.enter.size());
      EXPECT_NE(plan.restore.find(screen.leave), std::string::npos) << EscapedBytes(plan.restore);
    }
    EXPECT_EQ(EscapedBytes(plan.setup_after_questions), EscapedBytes(after));
  }
}

TEST(TerminalPlan, ModesAnsweredOtherwiseComeBackAsAnswered) {
  // A user whose terminal had each mode the other way from its default: where the kind saves
  // them nothing need be answered, where it reports them the answers say so.
  struct Case {
    const char* what;
    TerminalFacts facts;
  };
  std::map<int, ModeReport> flipped;
  for (const ProgramMode& mode : kProgramModes) flipped[mode.number] = mode.usual ? kOff : kOn;
  const Case cases[] = {
      {"xterm, saved and restored", Facts("xterm", 8, kXtermStrings, {{"XTERM_VERSION", "x"}}, {})},
      {"VTE, answered", Facts("xterm-256color", 256, kXtermStrings, {{"VTE_VERSION", "7006"}},
                              {{65, 1, 9}, {65, 7006, 1}, "", flipped})},
      {"urxvt, answered", Facts("rxvt-unicode-256color", 256, kRxvtStrings, {},
                                {{1, 2}, {85, 95, 0}, "", flipped})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ModelTerminal before;
    for (const ProgramMode& mode : kProgramModes) before.modes[mode.number] = !mode.usual;
    before.modes[1049] = false;
    const ModelTerminal after = RunThrough(c.facts, before);
    EXPECT_EQ(after.unknown, "");
    EXPECT_EQ(after.Modes(), before.Modes());
  }
}

TEST(TerminalPlan, EveryModeEnteredIsLeftInReverseOrder) {
  for (const KindFacts& row : EachKind()) {
    SCOPED_TRACE(row.kind);
    const TerminalPlan plan = MakeTerminalPlan(row.facts);
    ModelTerminal setup, restore;
    setup.Feed(plan.setup);
    restore.Feed(RestoreFor(row.facts, {.cursor_shown = true}));
    std::vector<int> entered;
    for (int mode : setup.changes) {
      if (std::find(entered.begin(), entered.end(), mode) == entered.end()) {
        entered.push_back(mode);
      }
    }
    ASSERT_FALSE(entered.empty());
    // Each is one the terminal was asked about at start (the alternate screen is always left).
    ModelTerminal frames;
    frames.Feed(plan.profile.cursor_invisible + plan.profile.cursor_visible);
    for (const std::vector<int>* modes : {&entered, &frames.changes}) {
      for (int mode : *modes) {
        EXPECT_TRUE(mode == 1049 || ProgramModeOf(mode) != nullptr)
            << mode << " is changed and never asked about";
      }
    }
    std::size_t last = restore.changes.size();
    for (int mode : entered) {
      SCOPED_TRACE(mode);
      const auto left = std::find(restore.changes.begin(), restore.changes.end(), mode);
      const bool saved = std::find(restore.restored.begin(), restore.restored.end(), mode) !=
                         restore.restored.end();
      if (left == restore.changes.end()) {
        EXPECT_TRUE(saved);  // given back by XTRESTORE alone
        continue;
      }
      const auto at = static_cast<std::size_t>(left - restore.changes.begin());
      EXPECT_LT(at, last);
      last = at;
    }
  }
}

TEST(TerminalPlan, EachKindOfTerminal) {
  // What a kind gets, each field at what most kinds get unless the row says otherwise.
  struct Expected {
    const char* kind;
    ColourDepth depth;
    bool blink = true;                         // the terminal blinks text itself
    bool palette = false;                      // it is given the VGA colours
    bool saves = false;                        // its private modes are saved first (XTSAVE)
    std::string meta_at_exit = "\x1b[?1036l";  // the 1036 that the restore sends, if any
    std::string shape_at_exit = "";            // the cursor shape given back, empty for none
    // The cursor colour given back; empty where the cursor is not coloured (OSC 12 colours it).
    std::string colour_at_exit = "";
    bool repeat = false;
    bool repeat_any_character = false;
    bool synchronized = false;
  };
  const std::string osc112 = "\x1b]112\x1b\\";
  const Expected expected[] = {
      // Known by its answers over ssh: the VGA palette, its modes saved, repeats of any glyph;
      // its cursor's shape and colour back as it said.
      {.kind = "xterm",
       .depth = ColourDepth::kAnsi16,
       .palette = true,
       .saves = true,
       .shape_at_exit = "\x1b[2 q",
       .colour_at_exit = "\x1b]12;rgb:0000/0000/0000\x1b\\",
       .repeat = true,
       .repeat_any_character = true},
      // It had metaSendsEscape on, and keeps it.
      {.kind = "VTE",
       .depth = ColourDepth::kTrueColour,
       .blink = false,
       .meta_at_exit = "\x1b[?1036h",
       .shape_at_exit = "\x1b[0 q",
       .colour_at_exit = "\x1b]12;rgb:ffff/ffff/ffff\x1b\\",
       .repeat = true,
       .repeat_any_character = true},
      // No 1036 at all; its cursor coloured, and its own steady block back.
      {.kind = "urxvt",
       .depth = ColourDepth::kPalette256,
       .blink = false,
       .meta_at_exit = "",
       .shape_at_exit = "\x1b[2 q",
       .colour_at_exit = "\x1b]12;rgb:0000/0000/0000\x1b\\"},
      {.kind = "st",
       .depth = ColourDepth::kTrueColour,
       .shape_at_exit = "\x1b[2 q",
       .colour_at_exit = "\x1b]12;rgb:cccc/cccc/cccc\x1b\\",
       .repeat = true},
      // The pane's cursor colour by terminfo's Cs and Cr; repeats of ASCII alone.
      {.kind = "tmux",
       .depth = ColourDepth::kAnsi16,
       .palette = true,
       .shape_at_exit = "\x1b[2 q",
       .colour_at_exit = "\x1b]112\a",
       .repeat = true},
      {.kind = "screen", .depth = ColourDepth::kAnsi8},
      {.kind = "kitty",
       .depth = ColourDepth::kTrueColour,
       .blink = false,
       .shape_at_exit = "\x1b[2 q",
       .colour_at_exit = osc112,
       .repeat = true,
       .repeat_any_character = true,
       .synchronized = true},
      // As it answered: no mode 1036, its cursor's shape and colour back as it said, mode 2026
      // as reported.
      {.kind = "kitty",
       .depth = ColourDepth::kTrueColour,
       .blink = false,
       .meta_at_exit = "",
       .shape_at_exit = "\x1b[1 q",
       .colour_at_exit = "\x1b]12;rgb:cccc/cccc/cccc\x1b\\",
       .repeat = true,
       .repeat_any_character = true,
       .synchronized = true},
      // It blinks text itself; terminfo's entry has the shape's reset.
      {.kind = "Konsole", .depth = ColourDepth::kTrueColour, .shape_at_exit = "\x1b[2 q",
       .repeat = true},
      {.kind = "qterminal", .depth = ColourDepth::kTrueColour, .shape_at_exit = "\x1b[2 q",
       .repeat = true},
      // Blinked by the program; its cursor's colour back as it said.
      {.kind = "alacritty",
       .depth = ColourDepth::kTrueColour,
       .blink = false,
       .shape_at_exit = "\x1b[2 q",
       .colour_at_exit = "\x1b]12;rgb:0000/0000/0000\x1b\\",
       .repeat = true},
      // 24-bit colour whatever its entry's eight colours say; blinked by the program; the
      // shape it reported back, and no cursor colour.
      {.kind = "mlterm",
       .depth = ColourDepth::kTrueColour,
       .blink = false,
       .shape_at_exit = "\x1b[2 q",
       .repeat = true},
      // It reported its cursor's colour, and takes one.
      {.kind = "terminology",
       .depth = ColourDepth::kTrueColour,
       .shape_at_exit = "\x1b[2 q",
       .colour_at_exit = "\x1b]12;rgb:ffff/ffff/ffff\x1b\\",
       .repeat = true},
      {.kind = "the Linux console", .depth = ColourDepth::kAnsi8, .palette = true},
      {.kind = "xterm-compatible",
       .depth = ColourDepth::kPalette256,
       .shape_at_exit = "\x1b[2 q",
       .repeat = true,
       .synchronized = true},
      {.kind = "plain", .depth = ColourDepth::kAnsi8, .synchronized = true},
  };
  ASSERT_EQ(std::size(expected), EachKind().size());
  for (std::size_t i = 0; i < EachKind().size(); ++i) {
    const KindFacts& row = EachKind()[i];
    const Expected& e = expected[i];
    SCOPED_TRACE(row.kind);
    const TerminalPlan plan = MakeTerminalPlan(row.facts);
    ASSERT_EQ(plan.refusal, "");
    ASSERT_NE(plan.kind, nullptr);
    EXPECT_EQ(std::string(plan.kind->name), e.kind);
    const TerminalProfile& profile = plan.profile;
    EXPECT_EQ(profile.depth, e.depth);
    EXPECT_EQ(profile.blink, e.blink);
    EXPECT_EQ(plan.setup.find("\x1b]4;") != std::string::npos ||
                  plan.setup.find("\x1b]P") != std::string::npos,
              e.palette);
    EXPECT_EQ(plan.setup.starts_with("\x1b[?1;"), e.saves) << EscapedBytes(plan.setup);
    const std::string restore = RestoreFor(row.facts, {.cursor_shown = true});
    const std::size_t meta = restore.find("\x1b[?1036");
    EXPECT_EQ(meta == std::string::npos ? "" : restore.substr(meta, 8), e.meta_at_exit)
        << EscapedBytes(restore);
    EXPECT_EQ(profile.cursor_shapes, !e.shape_at_exit.empty());
    if (!e.shape_at_exit.empty()) {
      EXPECT_NE(restore.find(e.shape_at_exit), std::string::npos) << EscapedBytes(restore);
    }
    EXPECT_EQ(profile.cursor_colour, !e.colour_at_exit.empty());
    if (profile.cursor_colour) {
      EXPECT_EQ(profile.cursor_colour_start, "\x1b]12;");
      EXPECT_NE(restore.find(e.colour_at_exit), std::string::npos) << EscapedBytes(restore);
    }
    // Shape and colour are given back only once a frame has changed them.
    const std::string untouched = RestoreFor(row.facts, {});
    EXPECT_EQ(untouched.find(" q"), std::string::npos) << EscapedBytes(untouched);
    EXPECT_EQ(untouched.find("\x1b]12"), std::string::npos);
    EXPECT_EQ(untouched.find("\x1b]112"), std::string::npos);
    EXPECT_EQ(plan.restore, untouched);
    EXPECT_EQ(profile.repeat, e.repeat);
    EXPECT_EQ(profile.repeat_any_character, e.repeat_any_character);
    EXPECT_EQ(profile.synchronized, e.synchronized);
    EXPECT_EQ(restore.find("\x1b[?2026l") != std::string::npos, e.synchronized);
    EXPECT_LE(plan.setup.size(), 1024u);  // well inside what the hand-back can keep
  }
}

TEST(TerminalPlan, AnAnswerWinsOverTheEnvironmentWhichWinsOverTerm) {
  struct Case {
    const char* what;
    TerminalFacts facts;
    const char* kind;
  };
  const Case cases[] = {
      {"XTERM_VERSION", Facts("xterm", 8, kXtermStrings, {{"XTERM_VERSION", "x"}}, {}), "xterm"},
      {"xterm's DA2 alone", Facts("xterm", 8, kXtermStrings, {}, {{1, 2}, {41, 390, 0}}),
       "xterm"},
      {"XTVERSION over a DA2 of another", Facts("xterm", 8, kXtermStrings, {},
                                                {{1, 2}, {41, 0, 0}, "tmux 3.4"}),
       "tmux"},
      {"VTE's answers under XTERM_VERSION",
       AnsweredAs("xfce4-terminal",
                  Facts("xterm-256color", 256, kXtermStrings, {{"XTERM_VERSION", "x"}}, {})),
       "VTE"},
      {"screen inside xterm, by STY",
       Facts("screen", 8, kScreenStrings, {{"STY", "1"}, {"XTERM_VERSION", "x"}}, {}), "screen"},
      {"tmux under TERM=screen", Facts("screen-256color", 256, kScreenStrings, {{"TMUX", "x"}}, {}),
       "tmux"},
      {"TERM=screen alone", Facts("screen-256color", 256, kScreenStrings, {}, {}), "screen"},
      {"WezTerm by TERM_PROGRAM", Facts("xterm-256color", 256, kXtermStrings,
                                        {{"TERM_PROGRAM", "WezTerm"}}, {}),
       "WezTerm"},
      {"another TERM_PROGRAM", Facts("xterm-256color", 256, kXtermStrings,
                                     {{"TERM_PROGRAM", "vscode"}}, {}),
       "xterm-compatible"},
      {"kitty's own TERM", Facts("xterm-kitty", 256, kKittyStrings, {}, {}), "kitty"},
      {"rxvt", Facts("rxvt", 8, kRxvtStrings, {}, {}), "urxvt"},
      {"st's DA1 under another TERM",
       AnsweredAs("st", Facts("xterm-256color", 256, kXtermStrings, {}, {})), "st"},
      {"the Linux console's DA1, the same as st's", Facts("linux", 8, kLinuxStrings, {}, {{6}}),
       "the Linux console"},
      {"a DA1 that names nothing: TERM decides", Facts("rxvt", 8, kRxvtStrings, {}, {{62, 22}}),
       "urxvt"},
      {"a DA2 that names nothing: TERM decides",
       Facts("xterm-256color", 256, kXtermStrings, {}, {{62}, {1, 10, 0}}), "xterm-compatible"},
      {"TERM only starts like a known one", Facts("stupid", 8, kStStrings, {}, {}), "plain"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(std::string(KindOf(c.facts).name), c.kind) << c.what;
  }
}

TEST(TerminalPlan, AModeIsChangedOnlyWhereItCanBeGivenBack) {
  // An entry that switches automatic margins off and has no way of switching them on.
  Strings strings = kStStrings;
  strings["rmam"] = "\x1b[?7l";
  struct Case {
    const char* what;
    TerminalFacts facts;
    std::string leave;  // what gives the margins back; empty: they are never switched off
  };
  const Case cases[] = {
      {"neither said nor saved", Facts("st-256color", 256, strings, {}, {{6}}), ""},
      {"the terminal said they were on",
       Facts("st-256color", 256, strings, {}, {{6}, {}, "", {{7, kOn}}}), "\x1b[?7h"},
      {"the terminal said they were off",
       Facts("st-256color", 256, strings, {}, {{6}, {}, "", {{7, kOff}}}), "\x1b[?7l"},
      {"the terminal has no such mode",
       Facts("st-256color", 256, strings, {}, {{6}, {}, "", {{7, kNone}}}), ""},
      {"xterm saves them", Facts("xterm", 8, strings, {{"XTERM_VERSION", "x"}}, {}),
       "\x1b[?1;1036;2004;7;25r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TerminalPlan plan = MakeTerminalPlan(c.facts);
    EXPECT_EQ(plan.setup.find("\x1b[?7l") != std::string::npos, !c.leave.empty())
        << EscapedBytes(plan.setup);
    if (!c.leave.empty()) {
      EXPECT_NE(plan.restore.find(c.leave), std::string::npos) << EscapedBytes(plan.restore);
    }
    // A keypad switch that terminfo cannot undo is left alone too.
    TerminalFacts no_rmkx = c.facts;
    no_rmkx.strings.erase("rmkx");
    EXPECT_EQ(MakeTerminalPlan(no_rmkx).setup.find("\x1b="), std::string::npos);
  }
  // The switch after a delete-line (CSI M, whose next bytes are no mouse report's) is still
  // seen, and given back as the terminal said, not as terminfo's smam.
  Strings after_delete_line = strings;
  after_delete_line["rmam"] = "\x1b[M\x1b[?7l";
  after_delete_line["smam"] = "\x1b[?7h";
  const std::string restore =
      MakeTerminalPlan(Facts("st-256color", 256, after_delete_line, {}, {{6}, {}, "", {{7, kOff}}}))
          .restore;
  EXPECT_NE(restore.find("\x1b[?7l"), std::string::npos) << EscapedBytes(restore);
  EXPECT_EQ(restore.find("\x1b[?7h"), std::string::npos) << EscapedBytes(restore);
  // An alternate screen without its way back is not entered: the screen is cleared instead.
  TerminalFacts no_rmcup = Facts("xterm-256color", 256, kXtermStrings);
  no_rmcup.strings.erase("rmcup");
  const TerminalPlan plan = MakeTerminalPlan(no_rmcup);
  EXPECT_FALSE(plan.alternate_screen);
  EXPECT_EQ(plan.setup.find("\x1b[?1049h"), std::string::npos);
  EXPECT_TRUE(plan.restore.ends_with("\x1b[H\x1b[2J"));
}

// A string that ends inside a sequence would run on into the bytes sent after it: the terminal
// would read a mode change there that nothing gives back. Such a string is not sent (without
// colours, so that no palette comes between the strings).
TEST(TerminalPlan, AStringThatWouldRunOnIntoTheNextIsNotSent) {
  struct Case {
    const char* what;
    Strings changed;
    const char* open;  // the string left open
    bool sent;
  };
  const Case cases[] = {
      {"line drawing's enable, before the alternate screen",
       {{"enacs", "\x1b[?1026"}, {"smcup", "l\x1b[?1049h"}},
       "\x1b[?1026",
       false},
      {"the alternate screen, before the keypad's switch",
       {{"smcup", "\x1b[?1049h\x1b[?10"}, {"smkx", "26h\x1b[?1h\x1b="}},
       "\x1b[?1049h\x1b[?10",
       false},
      {"the way of showing the cursor, before the margins' in the restore",
       {{"cnorm", "\x1b[?25h\x1b[?10"}, {"rmam", "\x1b[?7l"}, {"smam", "26h\x1b[?7h"}},
       "\x1b[?25h\x1b[?10",
       false},
      {"a lone Esc, before the alternate screen's end",
       {{"rmkx", "\x1b[?1l\x1b>\x1b"}, {"rmcup", "[?1026h\x1b[?1049l"}},
       "\x1b>\x1b",
       false},
      // A string left open takes in only what follows until an Esc, and old terminals' own
      // sequences look so (Esc P, Esc ]).
      {"a string left open", {{"cnorm", "\x1b[?25h\x1bP"}}, "\x1b[?25h\x1bP", true},
      // To a terminal, Esc [ M ends whole (delete-line), where a mouse report would go on.
      {"a delete-line", {{"rmam", "\x1b[?7l\x1b[M"}, {"smam", "\x1b[?7h"}}, "\x1b[?7l\x1b[M", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Strings strings = kStStrings;
    for (const auto& [name, value] : c.changed) strings[name] = value;
    const TerminalFacts facts = Facts("st-256color", 2, strings, {}, {{6}});
    const TerminalPlan plan = MakeTerminalPlan(facts);
    const std::string sent = plan.setup + plan.restore;
    EXPECT_EQ(sent.find(c.open) != std::string::npos, c.sent) << EscapedBytes(sent);
    ModelTerminal terminal;
    terminal.Feed(sent);
    EXPECT_EQ(terminal.modes.count(1026), 0u) << EscapedBytes(sent);
  }
}

TEST(TerminalPlan, GlyphsAndKeysByLocaleAndEntry) {
  struct Case {
    const char* what;
    TerminalFacts facts;
    std::string corner;  // what shows the double frame's top-left corner
    bool corner_in_line_drawing;
    std::string e_acute;   // what shows é
    bool eight_bit_input;  // typed bytes above 127 are characters of the locale
    std::string home;      // what terminfo says Home sends
  };
  const Case cases[] = {
      {"UTF-8", Facts("xterm-256color", 256, kXtermStrings), "\u2554", false, "\u00e9", false,
       "\x1bOH"},
      {"the C locale", Facts("xterm-256color", 256, kXtermStrings, GlyphEncoding::kAscii), "l",
       true, "e", false, "\x1bOH"},
      {"a Latin-1 locale", Facts("xterm-256color", 256, kXtermStrings, GlyphEncoding::kLatin1),
       "l", true, "\xe9", true, "\x1bOH"},
      {"the Linux console", Facts("linux", 8, kLinuxStrings), "\u2554", false, "\u00e9", false,
       "\x1b[1~"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TerminalPlan plan = MakeTerminalPlan(c.facts);
    EXPECT_EQ(plan.profile.glyphs.text[0xC9], c.corner);
    EXPECT_EQ(plan.profile.glyphs.line_drawing[0xC9], c.corner_in_line_drawing);
    EXPECT_EQ(plan.profile.glyphs.text[0x82], c.e_acute);
    EXPECT_EQ(plan.input_encoding.eight_bit, c.eight_bit_input);
    const KeyStroke home{0, kScanHome};
    EXPECT_NE(std::find(plan.keys.begin(), plan.keys.end(), std::pair{c.home, home}),
              plan.keys.end());
  }
}

TEST(TerminalPlan, TheCursorShapeIsAskedForInTheSetupOnlyWhereItWasNotAtStart) {
  const TerminalFacts by_environment =
      Facts("xterm", 8, kXtermStrings, {{"XTERM_VERSION", "x"}}, {});
  const TerminalPlan asks = MakeTerminalPlan(by_environment);
  EXPECT_TRUE(asks.asks_cursor_style);
  EXPECT_TRUE(asks.setup.ends_with("\x1bP$q q\x1b\\"));
  // Its late answer is what comes back; before it, terminfo's reset.
  TerminalFacts answered_late = by_environment;
  answered_late.replies.cursor_style = 5;
  EXPECT_NE(RestoreFor(by_environment, {.cursor_shown = true}).find("\x1b[2 q"), std::string::npos);
  EXPECT_NE(MakeRestore(asks, answered_late, {.cursor_shown = true}).find("\x1b[5 q"),
            std::string::npos);
  // Asked at start, answered or not: not again.
  EXPECT_FALSE(MakeTerminalPlan(AnsweredAs("xterm", Facts("xterm", 8, kXtermStrings, {}, {})))
                   .asks_cursor_style);
  EXPECT_FALSE(MakeTerminalPlan(Facts("xterm", 8, kXtermStrings, {{"XTERM_VERSION", "x"}},
                                      {{1, 2}, {41, 379, 0}}))
                   .asks_cursor_style);
  // A terminal not known to answer is not asked.
  EXPECT_FALSE(MakeTerminalPlan(Facts("xterm-256color", 256, kXtermStrings)).asks_cursor_style);
}

TEST(TerminalPlan, ACursorColourAnsweredIsSentBackOnlyWhereItIsOneColour) {
  struct Case {
    const char* answer;  // what followed "12;" in the terminal's answer
    bool colour;
  };
  const Case cases[] = {
      {"rgb:ffff/ffff/ffff", true},
      {"rgb:0/a/F", true},
      {"rgb:12/345/6789", true},
      {"#fff", true},
      {"#a0b0c0", true},
      {"#123456789", true},
      {"#112233445566", true},
      {"?", false},               // the question itself: sent back, it would ask again
      {"red;blue;green", false},  // more colours (in xterm, OSC 13 and 14 as well)
      {"rgb:ffff/ffff/ffff;rgb:0/0/0", false},
      {"red", false},
      {"rgb:ffff/ffff", false},
      {"rgb:ffff/ffff/ffff/ffff", false},
      {"rgb:fffff/0/0", false},
      {"rgb:/0/0", false},
      {"rgb:0/0/", false},
      {"#ff", false},
      {"#1234", false},
      {"#ggg", false},
      {"#1122334455667", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    EXPECT_EQ(IsColour(c.answer), c.colour);
    // st takes no OSC 112 and has no Cr: what is not sent back is its own default; xterm's
    // terminfo reset goes instead there.
    TerminalFacts st = Facts("st-256color", 256, kStStrings, {}, {{6}});
    st.replies.cursor_colour = c.answer;
    TerminalFacts xterm = Facts("xterm", 8, kXtermStrings, {{"XTERM_VERSION", "x"}}, {});
    xterm.replies.cursor_colour = c.answer;
    const std::string answer = "\x1b]12;" + std::string(c.answer) + "\x1b\\";
    for (const auto& [facts, instead] :
         {std::pair{st, "\x1b]12;rgb:cccc/cccc/cccc\x1b\\"}, std::pair{xterm, "\x1b]112\a"}}) {
      const std::string restore = RestoreFor(facts, {.cursor_shown = true});
      EXPECT_EQ(restore.find(answer) != std::string::npos, c.colour) << EscapedBytes(restore);
      EXPECT_EQ(restore.find(instead) != std::string::npos, !c.colour) << EscapedBytes(restore);
    }
  }
}

TEST(TerminalPlan, TheSizeComesBackOnlyAtTheEnd) {
  EXPECT_EQ(MakeFarewell({}), "");
  EXPECT_EQ(MakeFarewell({.cursor_shown = true}), "");
  EXPECT_EQ(MakeFarewell({.columns = 80, .lines = 24}), "\x1b[8;24;80t");
  EXPECT_EQ(MakeFarewell({.columns = 132, .lines = 20}), "\x1b[8;20;132t");
  const TerminalFacts xterm = Facts("xterm", 8, kXtermStrings, {{"XTERM_VERSION", "x"}}, {});
  EXPECT_EQ(RestoreFor(xterm, {.columns = 80, .lines = 24}).find("\x1b[8;"), std::string::npos);
}

TEST(TerminalPlan, ResizeRequestOnlyForASmallTerminalThatTakesIt) {
  const TerminalFacts xterm = Facts("xterm", 8, kXtermStrings, {{"XTERM_VERSION", "x"}}, {});
  const TerminalFacts vte =
      Facts("xterm-256color", 256, kXtermStrings, {{"VTE_VERSION", "7006"}}, {});
  const TerminalPlan xterm_plan = MakeTerminalPlan(xterm);
  EXPECT_EQ(ResizeRequest(xterm_plan, 80, 24), "\x1b[8;25;80t");
  EXPECT_EQ(ResizeRequest(xterm_plan, 132, 20), "\x1b[8;25;132t");  // wider stays wider
  EXPECT_EQ(ResizeRequest(xterm_plan, 60, 30), "\x1b[8;30;80t");
  EXPECT_EQ(ResizeRequest(xterm_plan, 80, 25), "");
  EXPECT_EQ(ResizeRequest(MakeTerminalPlan(vte), 80, 24), "\x1b[8;25;80t");
  // Not known to be xterm.
  EXPECT_EQ(ResizeRequest(MakeTerminalPlan(Facts("xterm", 8, kXtermStrings)), 80, 24), "");
  TerminalFacts inside_tmux = xterm;
  inside_tmux.environment["TMUX"] = "x";
  EXPECT_EQ(ResizeRequest(MakeTerminalPlan(inside_tmux), 80, 24), "");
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
    EXPECT_EQ(ChooseColourDepth(facts, KindOf(facts)), c.depth)
        << c.colorterm << " " << c.colours << " " << c.no_color;
  }
}

TEST(TerminalPlan, LineDrawingNeedsMapAndSwitches) {
  TerminalFacts facts;
  facts.encoding = GlyphEncoding::kAscii;
  facts.strings["acsc"] = "qqxx";
  // No smacs or rmacs.
  EXPECT_FALSE(MakeTerminalProfile(facts, KindOf(facts)).glyphs.line_drawing[0xC4]);
  facts.strings["smacs"] = "\x1b(0";
  facts.strings["rmacs"] = "\x1b(B";
  const TerminalProfile profile = MakeTerminalProfile(facts, KindOf(facts));
  EXPECT_TRUE(profile.glyphs.line_drawing[0xC4]);
  EXPECT_EQ(profile.glyphs.text[0xC4], "q");
  EXPECT_FALSE(profile.glyphs.line_drawing[0xDA]);  // 'l' is not in this terminal's map
  EXPECT_EQ(profile.glyphs.text[0xDA], "+");
  EXPECT_EQ(profile.enter_line_drawing, "\x1b(0");
}

}  // namespace
}  // namespace quorrand
