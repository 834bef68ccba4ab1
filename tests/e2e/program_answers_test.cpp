// The real program asking the terminal what it is, in a test terminal that answers as a named
// one did (tests/pty/named_terminals.h): it runs in each, a terminal that answers nothing holds
// it up only for the bounded wait, and an answer that comes after the wait is never a key.
#include <gtest/gtest.h>
#include <vterm.h>

#include <cctype>
#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include "e2e/program_steps.h"
#include "pty/escaped_bytes.h"
#include "pty/named_terminals.h"
#include "support/vterm_terminal.h"

namespace quorrand::testing {
namespace {

using Clock = std::chrono::steady_clock;

// The program in `terminal`'s environment, answered as `terminal` answers.
LaunchOptions In(const NamedTerminal& terminal) {
  LaunchOptions options = QuorrandOptions();
  RunIn(terminal, options);
  return options;
}

// Where the first frame begins in `log`: its first shade of the backdrop.
std::size_t FirstFrame(const std::string& log) {
  return log.find("\xe2\x96\x91");
}

// The questions come before anything is drawn, DA1 last.
void ExpectAskedBeforeTheFirstFrame(const VtermTerminal& term) {
  const std::string& log = term.Output();
  const std::size_t da1 = log.find("\x1b[c");
  ASSERT_NE(da1, std::string::npos) << EscapedBytes(log.substr(0, 200));
  ASSERT_NE(FirstFrame(log), std::string::npos);
  EXPECT_LT(da1, FirstFrame(log)) << "a frame before the questions";
  EXPECT_EQ(log.find("\x1b[c", da1 + 1), std::string::npos) << "asked twice";
}

// Each recorded terminal a test of its own (they run side by side), named by the terminal.
class InEveryRecordedTerminal : public ::testing::TestWithParam<std::string> {};

std::vector<std::string> RecordedTerminalNames() {
  std::vector<std::string> names;
  for (const NamedTerminal& terminal : NamedTerminals()) names.emplace_back(terminal.name);
  return names;
}

std::string TerminalName(const ::testing::TestParamInfo<std::string>& run) {
  std::string name = run.param;
  for (char& ch : name) {
    if (std::isalnum(static_cast<unsigned char>(ch)) == 0) ch = '_';
  }
  return name;
}

TEST_P(InEveryRecordedTerminal, TheProgramRunsAndNoAnswerIsTakenForAKey) {
  VtermTerminal term(In(NamedTerminalCalled(GetParam())));
  // An answer taken for a key would have dismissed an about page, or opened a window.
  ASSERT_TRUE(term.WaitForText("Version 2.00")) << term.Describe();
  term.Settle();
  EXPECT_TRUE(term.WaitForText("Version 2.00", milliseconds{0})) << term.Describe();
  ExpectAskedBeforeTheFirstFrame(term);
  ASSERT_TRUE(ReachMenu(term));
  term.Send("\x1b");
  const ChildEnd end = term.WaitExit();
  EXPECT_TRUE(end.ended);
  EXPECT_EQ(end.exit_code, 0);
}

// qterminal prints a "p" for each DECRQM question and "$q q" for the DECRQSS one, on the screen
// shown when they arrive. They are asked on the alternate screen, which the first frame erases:
// nothing of them is seen there, nor on the user's screen after the end, where the farewell
// stands at the top as on any other terminal.
TEST(ProgramAnswers, NothingATerminalPrintsOfTheQuestionsIsSeenOnEitherScreen) {
  VtermTerminal term(In(NamedTerminalCalled("qterminal")));
  ASSERT_TRUE(term.WaitForText("Version 2.00")) << term.Describe();
  term.Settle();
  EXPECT_TRUE(term.AltScreen());
  EXPECT_EQ(term.ScreenText().find("$q q"), std::string::npos) << term.Describe();
  EXPECT_EQ(term.ScreenText().find("pp"), std::string::npos) << term.Describe();
  ASSERT_TRUE(ReachMenu(term));
  term.Send("\x1b");
  const ChildEnd end = term.WaitExit();
  ASSERT_TRUE(end.ended);
  EXPECT_FALSE(term.AltScreen());
  EXPECT_EQ(term.TextAt(1, 1, 11), "Hey, thanks") << term.Describe();
  EXPECT_EQ(term.ScreenText().find("$q q"), std::string::npos) << term.Describe();
}

// Over ssh only TERM comes along. A terminal known by its answers (with TERM where its answers
// are shared) gets the same bytes with its environment and without it, from the questions to
// the farewell (whose active time may differ).
TEST_P(InEveryRecordedTerminal, TheSameBytesGoOutWithOrWithoutItsEnvironment) {
  const auto session = [](LaunchOptions options) {
    VtermTerminal term(std::move(options));
    if (!ReachMenu(term)) return term.Describe();
    term.Send("\x1b");
    term.WaitExit();
    const std::string& log = term.Output();
    return log.substr(0, log.find("Hey, thanks"));
  };
  const NamedTerminal& terminal = NamedTerminalCalled(GetParam());
  LaunchOptions over_ssh = In(terminal);
  for (const auto& [name, value] : terminal.environment) {
    if (name != "TERM") over_ssh.Unset(name);
  }
  const std::string at_home = session(In(terminal));
  const std::string away = session(over_ssh);
  ASSERT_NE(at_home.find("Version 2.00"), std::string::npos) << at_home;
  EXPECT_EQ(EscapedBytes(away), EscapedBytes(at_home));
}

INSTANTIATE_TEST_SUITE_P(ProgramAnswers, InEveryRecordedTerminal,
                         ::testing::ValuesIn(RecordedTerminalNames()), TerminalName);

TEST(ProgramAnswers, ATerminalThatAnswersNothingHoldsTheStartUpOnlyForTheBoundedWait) {
  const auto start = Clock::now();
  VtermTerminal term(In(NamedTerminalCalled("silent")));
  ASSERT_TRUE(term.WaitForText("Version 2.00")) << term.Describe();
  // The wait ran its whole bound (a loaded machine only makes it longer), and the program went
  // on by itself.
  EXPECT_GE(Clock::now() - start, milliseconds{250});
  ExpectAskedBeforeTheFirstFrame(term);

  // xterm's answers, long after the wait: none of them is a key for the about page, however
  // they arrive.
  const std::string late = AnswersTo(NamedTerminalCalled("xterm"), term.Output());
  ASSERT_NE(late.find("\x1b[?64;"), std::string::npos) << EscapedBytes(late);
  // Over a slow link: pauses after Esc P (which alone would be Alt+P), inside the version and
  // inside DA2's answer, each longer than the Esc time-out.
  const std::size_t da2 = late.find("\x1b[>41;");
  ASSERT_NE(da2, std::string::npos) << EscapedBytes(late);
  const std::size_t cuts[] = {2, 9, da2 + 2, da2 + 6, late.size()};
  std::size_t from = 0;
  for (std::size_t cut : cuts) {
    term.Send(late.substr(from, cut - from));
    term.Pump(milliseconds{100});
    from = cut;
  }
  term.Settle();
  EXPECT_TRUE(term.WaitForText("Version 2.00", milliseconds{0})) << term.Describe();
  EXPECT_FALSE(term.WaitForText("Concept:", milliseconds{0})) << term.Describe();
  // The next key is the user's.
  term.Send("x");
  EXPECT_TRUE(term.WaitForText("Concept:")) << term.Describe();
}

// An xterm reached over ssh: TERM=xterm-256color, and XTERM_VERSION does not come along, so
// only its answers say what it is. It gets what xterm gets, and far fewer bytes than the same
// terminal answering nothing.
TEST(ProgramAnswers, AnXtermKnownOnlyByItsAnswersGetsWhatXtermGets) {
  struct Run {
    std::string log;         // all the program wrote
    std::size_t first_page;  // the bytes up to the end of the first about page
  };
  const auto run = [](const NamedTerminal& answers) {
    LaunchOptions options = QuorrandOptions();
    options.Set("TERM", "xterm-256color").Unset("XTERM_VERSION");
    options.Set("SSH_CONNECTION", "192.0.2.1 50000 192.0.2.2 22");
    options.responder = AnswersOf(answers);
    VtermTerminal term(options);
    EXPECT_TRUE(term.WaitForText("Version 2.00")) << term.Describe();
    term.Settle();
    Run result{"", term.Output().size()};
    EXPECT_TRUE(ReachMenu(term));
    term.Send("\x1b");
    EXPECT_EQ(term.WaitExit().exit_code, 0) << term.Describe();
    ExpectModesRestored(term);
    result.log = term.Output();
    return result;
  };
  const Run xterm = run(NamedTerminalCalled("xterm"));
  const Run unknown = run(NamedTerminalCalled("silent"));

  const std::size_t first_frame = FirstFrame(xterm.log);
  ASSERT_NE(first_frame, std::string::npos);
  // The VGA palette, set before the first frame.
  const std::string vga = "\x1b]4;0;rgb:00/00/00;1;rgb:aa/00/00;";
  EXPECT_LT(xterm.log.find(vga), first_frame);
  EXPECT_EQ(unknown.log.find(vga), std::string::npos);
  // The user's private modes saved before they change and restored at the end.
  std::smatch saved;
  ASSERT_TRUE(std::regex_search(xterm.log, saved, std::regex("\x1b\\[\\?([0-9;]*1036[0-9;]*)s")))
      << EscapedBytes(xterm.log.substr(0, first_frame));
  EXPECT_LT(static_cast<std::size_t>(saved.position(0)), first_frame);
  EXPECT_NE(xterm.log.rfind("\x1b[?" + saved[1].str() + "r"), std::string::npos);
  // Repeats of the shade glyph.
  const std::regex repeated_shade("\xe2\x96\x91\x1b\\[[0-9]+b");
  EXPECT_TRUE(std::regex_search(xterm.log, repeated_shade));
  EXPECT_FALSE(std::regex_search(unknown.log, repeated_shade));
  // The first page in well under half the bytes.
  EXPECT_LT(xterm.first_page * 2, unknown.first_page)
      << xterm.first_page << " bytes answered, " << unknown.first_page << " unanswered";
}

TEST(ProgramAnswers, EachTerminalGetsBackItsModesAndItsCursorAsItSaid) {
  struct Case {
    const char* terminal;
    std::string meta_at_exit;    // the last metaSendsEscape sequence ("": none at all)
    std::string colour_set;      // what starts the cursor's colour in the form
    std::string colour_at_exit;  // what gives it back
    std::string shape_at_exit;   // the cursor shape given back
  };
  const Case cases[] = {
      // It reported metaSendsEscape on: it stays on.
      {"xfce4-terminal", "\x1b[?1036h", "\x1b]12;#", "\x1b]12;rgb:ffff/ffff/ffff\x1b\\",
       "\x1b[0 q"},
      // It has no metaSendsEscape; its cursor, black by default, is coloured on the blue form,
      // and its default colour and steady block come back (it answers neither question).
      {"urxvt", "", "\x1b]12;#", "\x1b]12;rgb:0000/0000/0000\x1b\\", "\x1b[2 q"},
      // The pane's cursor by terminfo's Cs and Cr, and terminfo's shape back.
      {"tmux", "\x1b[?1036l", "\x1b]12;#", "\x1b]112\a", "\x1b[2 q"},
      // Its modes saved and restored; its cursor's shape and colour as it said.
      {"xterm", "\x1b[?1036l", "\x1b]12;#", "\x1b]12;rgb:0000/0000/0000\x1b\\", "\x1b[2 q"},
      // It takes the shape, not the colour: the form's underline, and the steady block it
      // reported back at the end.
      {"mlterm", "\x1b[?1036l", "", "", "\x1b[2 q"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.terminal);
    VtermTerminal term(In(NamedTerminalCalled(c.terminal)));
    ASSERT_TRUE(ReachMenu(term));
    const std::size_t before_form = term.Output().size();
    term.Send("f");
    ASSERT_TRUE(term.WaitFor([&] {
      return term.CursorVisible() && term.CursorShape() == VTERM_PROP_CURSORSHAPE_UNDERLINE;
    })) << "the DOS cursor in the form\n"
        << term.Describe();
    term.Send("a\rb\r");
    ASSERT_TRUE(WaitForMenu(term, " File: A.B"));
    const std::string form = term.OutputSince(before_form);
    if (c.colour_set.empty()) {
      EXPECT_EQ(term.Output().find("\x1b]12;#"), std::string::npos) << EscapedBytes(form);
    } else {
      EXPECT_NE(form.find(c.colour_set), std::string::npos) << EscapedBytes(form);
    }
    const std::size_t before_end = term.Output().size();
    term.Send("q");
    ASSERT_EQ(term.WaitExit().exit_code, 0);
    const std::string end = term.OutputSince(before_end);
    const std::size_t meta = end.rfind("\x1b[?1036");
    EXPECT_EQ(meta == std::string::npos ? "" : end.substr(meta, 8), c.meta_at_exit)
        << EscapedBytes(end);
    if (c.meta_at_exit.empty()) {
      EXPECT_EQ(term.Output().find("\x1b[?1036h"), std::string::npos);  // never set either
    }
    if (!c.colour_at_exit.empty()) {
      EXPECT_NE(end.find(c.colour_at_exit), std::string::npos) << EscapedBytes(end);
    }
    // The shape given back is the last one sent.
    const std::size_t shape = end.rfind(" q");
    ASSERT_NE(shape, std::string::npos) << EscapedBytes(end);
    EXPECT_EQ(end.substr(end.rfind("\x1b[", shape), shape + 2 - end.rfind("\x1b[", shape)),
              c.shape_at_exit)
        << EscapedBytes(end);
  }
}

}  // namespace
}  // namespace quorrand::testing
