// The real program asking the terminal what it is, in a test terminal that answers as a named
// one did (tests/pty/named_terminals.h): it runs in each, a terminal that answers nothing holds
// it up only for the bounded wait, and an answer that comes after the wait is never a key.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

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
  for (const auto& [name, value] : terminal.environment) options.Set(name, value);
  options.responder = AnswersOf(terminal);
  return options;
}

// The questions come before anything is drawn, DA1 last.
void ExpectAskedBeforeTheFirstFrame(const VtermTerminal& term) {
  const std::string& log = term.Output();
  const std::size_t da1 = log.find("\x1b[c");
  ASSERT_NE(da1, std::string::npos) << EscapedBytes(log.substr(0, 200));
  EXPECT_LT(da1, log.find("\x1b[?2026h")) << "a frame before the questions";
  EXPECT_EQ(log.find("\x1b[c", da1 + 1), std::string::npos) << "asked twice";
}

TEST(ProgramAnswers, RunsInEveryNamedTerminalAndNoAnswerIsTakenForAKey) {
  for (const NamedTerminal& terminal : NamedTerminals()) {
    SCOPED_TRACE(terminal.name);
    VtermTerminal term(In(terminal));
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
}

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
  term.Send(late.substr(0, 9));
  term.Pump(milliseconds{20});
  term.Send(late.substr(9));
  term.Settle();
  EXPECT_TRUE(term.WaitForText("Version 2.00", milliseconds{0})) << term.Describe();
  EXPECT_FALSE(term.WaitForText("Concept:", milliseconds{0})) << term.Describe();
  // The next key is the user's.
  term.Send("x");
  EXPECT_TRUE(term.WaitForText("Concept:")) << term.Describe();
}

}  // namespace
}  // namespace quorrand::testing
