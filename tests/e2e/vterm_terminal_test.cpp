// The end-to-end terminal itself, driven with shell commands, so that a fault in it is not
// mistaken for a fault in the program.
#include "support/vterm_terminal.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>
#include <vterm.h>

#include <cstdio>
#include <string>
#include <vector>

#include "pty/named_terminals.h"

namespace quorrand::testing {
namespace {

LaunchOptions Shell(std::string script) {
  LaunchOptions options;
  options.program = "/bin/sh";
  options.args = {"-c", std::move(script)};
  return options;
}

TEST(VtermTerminal, ReadsGlyphsColoursAndAttributesBack) {
  VtermTerminal term(
      Shell("printf '\\033[38;2;85;255;255;48;2;0;0;170m\\342\\226\\221\\033[0m"
            "\\033[1;5;7;4mX\\033[0m\\033[38;5;87;48;5;19mY\\033[0m\\033[3;5Hend'"));
  ASSERT_TRUE(term.WaitForRow(3, "end")) << term.Describe();

  TerminalCell shade = term.Cell(1, 1);
  EXPECT_EQ(shade.glyph, "\u2591");
  EXPECT_EQ(shade.fg, 0x55FFFFu);
  EXPECT_EQ(shade.bg, 0x0000AAu);
  EXPECT_EQ(shade.fg_index, -1);
  EXPECT_FALSE(shade.fg_default || shade.bg_default);
  EXPECT_FALSE(shade.bold || shade.blink || shade.reverse || shade.underline);

  TerminalCell marked = term.Cell(1, 2);
  EXPECT_TRUE(marked.bold && marked.blink && marked.reverse && marked.underline);
  EXPECT_TRUE(marked.fg_default && marked.bg_default);

  TerminalCell indexed = term.Cell(1, 3);
  EXPECT_EQ(indexed.fg_index, 87);
  EXPECT_EQ(indexed.fg, 0x5FFFFFu);
  EXPECT_EQ(indexed.bg_index, 19);
  EXPECT_EQ(indexed.bg, 0x0000AFu);

  EXPECT_EQ(term.RowText(3), "    end" + std::string(73, ' '));
  EXPECT_EQ(term.CursorPos(), std::make_pair(3, 8));
  EXPECT_EQ(term.Cell(26, 1).glyph, "");  // off the screen
}

TEST(VtermTerminal, TracksCursorModesAndKeepsTheRawBytes) {
  VtermTerminal term(
      Shell("printf '\\033[?1049h\\033[?25l\\033[4 qin'; sleep 0.3; "
            "printf '\\033[?25h\\033[?1049lout'"));
  ASSERT_TRUE(term.WaitForRow(1, "in")) << term.Describe();
  EXPECT_TRUE(term.AltScreen());
  EXPECT_FALSE(term.CursorVisible());
  EXPECT_EQ(term.CursorShape(), VTERM_PROP_CURSORSHAPE_UNDERLINE);
  EXPECT_NE(term.Output().find("\033[4 q"), std::string::npos);

  ASSERT_TRUE(term.WaitForRow(1, "out")) << term.Describe();
  EXPECT_FALSE(term.AltScreen());
  EXPECT_TRUE(term.CursorVisible());
  EXPECT_EQ(term.RowText(1).find("in"), std::string::npos);  // the normal screen is back
}

TEST(VtermTerminal, TypedBytesReachTheChildAndItsModesAreReadableAfterItEnds) {
  VtermTerminal term(Shell("stty raw -echo; echo ready; head -c 4 | od -An -tx1; exit 3"));
  ASSERT_TRUE(term.WaitForText("ready")) << term.Describe();
  term.Send("\033[Aq");
  EXPECT_TRUE(term.WaitForText("1b 5b 41 71")) << term.Describe();
  ChildEnd end = term.WaitExit();
  EXPECT_TRUE(end.ended);
  EXPECT_EQ(end.exit_code, 3);
  EXPECT_EQ(end.signal, 0);

  // The child left the terminal raw, and that is what the test gets to see.
  EXPECT_NE(term.InitialTermios().c_lflag & ICANON, 0u);
  EXPECT_EQ(term.Termios().c_lflag & (ICANON | ECHO), 0u);
}

TEST(VtermTerminal, ResizeSignalsTheChildAndSignalsEndIt) {
  VtermTerminal term(Shell("trap 'stty size' WINCH; stty size; while :; do sleep 0.05; done"));
  ASSERT_TRUE(term.WaitForText("25 80")) << term.Describe();
  term.Resize(100, 30);
  EXPECT_EQ(term.Cols(), 100);
  EXPECT_TRUE(term.WaitForText("30 100")) << term.Describe();
  term.Kill(SIGTERM);
  ChildEnd end = term.WaitExit();
  EXPECT_TRUE(end.ended);
  EXPECT_EQ(end.signal, SIGTERM);
  EXPECT_EQ(end.exit_code, -1);
}

TEST(VtermTerminal, ClosingTheTerminalHangsTheChildUp) {
  VtermTerminal term(Shell("echo ready; while :; do sleep 0.05; done"));
  ASSERT_TRUE(term.WaitForText("ready")) << term.Describe();
  term.Hangup();
  ChildEnd end = term.WaitExit();
  EXPECT_TRUE(end.ended);
  EXPECT_EQ(end.signal, SIGHUP);
}

TEST(VtermTerminal, RunsWithTheGivenEnvironmentDirectoryAndUser) {
  // As root the child switches to another user and keeps none of root's groups; any other
  // user stays who it is.
  const PlainUser user = ThePlainUser();
  ScratchDirectory dir(user.uid, user.gid);
  setenv("QUORRAND_HARNESS_PROBE", "leaked", 1);
  LaunchOptions options = Shell(
      "echo \"$(id -u):$(id -g) $PWD T=$TERM C=${COLORTERM-unset} L=${LANG-unset} "
      "P=${QUORRAND_HARNESS_PROBE-unset}\"; echo \"groups $(id -G)\"; touch made");
  options.directory = dir.Path();
  options.uid = user.uid;
  options.gid = user.gid;
  options.Set("COLORTERM", "truecolor").Unset("LANG");
  const std::string gid = std::to_string(user.gid.value_or(getegid()));
  const std::string ids = std::to_string(user.uid.value_or(geteuid())) + ":" + gid;
  {
    VtermTerminal term(options);
    EXPECT_TRUE(term.WaitForOutput(ids + " " + dir.Path() +
                                   " T=xterm-256color C=truecolor L=unset P=unset"))
        << term.Describe();
    if (user.IsOther()) {
      EXPECT_TRUE(term.WaitForOutput("groups " + gid + "\r\n")) << term.Describe();
    }
    EXPECT_EQ(term.WaitExit().exit_code, 0);
  }
  EXPECT_EQ(access((dir.Path() + "/made").c_str(), F_OK), 0);

  options.inherit_environment = true;
  VtermTerminal inherited(options);
  EXPECT_TRUE(inherited.WaitForOutput("P=leaked")) << inherited.Describe();
  unsetenv("QUORRAND_HARNESS_PROBE");
}

TEST(VtermTerminal, WaitsEndWhenTheChildHasEndedOrCannotStart) {
  VtermTerminal term(Shell("exit 0"));
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(term.WaitForText("never shown"));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));

  LaunchOptions missing;
  missing.program = "/nonexistent/program";
  EXPECT_NONFATAL_FAILURE({ VtermTerminal none(missing); }, "cannot start");
}

TEST(VtermTerminal, InputIsTakenOnlyOnceTheChildHasReadIt) {
  ScratchDirectory dir;
  LaunchOptions options = Shell(
      "stty raw -echo; echo ready; while [ ! -e go ]; do sleep 0.05; done; "
      "head -c 3 >/dev/null; echo took; sleep 10");
  options.directory = dir.Path();
  VtermTerminal term(options);
  ASSERT_TRUE(term.WaitForText("ready")) << term.Describe();
  term.Send("abc");
  term.Pump(milliseconds{300});
  EXPECT_FALSE(term.InputTaken());
  std::FILE* go = std::fopen((dir.Path() + "/go").c_str(), "w");
  ASSERT_NE(go, nullptr);
  std::fclose(go);
  EXPECT_TRUE(term.WaitInputTaken()) << term.Describe();
  EXPECT_TRUE(term.WaitForText("took")) << term.Describe();
}

// A frame in a synchronized-output bracket is looked at once it is whole, however slowly its
// bytes come.
TEST(VtermTerminal, WaitsSeeOnlyWholeFrames) {
  VtermTerminal term(Shell("printf '\\033[?2026hA'; sleep 0.5; printf 'B\\033[?2026l'; sleep 10"));
  ASSERT_TRUE(term.WaitForText("A")) << term.Describe();
  EXPECT_EQ(term.TextAt(1, 1, 2), "AB") << term.Describe();
}

// The output cut into text and whole sequences, at every point where a read may end.
TEST(ControlSequenceSplitter, FindsWholeSequencesWhereverTheReadsEnd) {
  const std::string output =
      "ab\x1b[?2026h\x1b[1;5H\u2591\x1b]12;?\x07x\x1bP$q q\x1b\\\x1b(0q\x1b"
      "7"
      "\x1b]4;3;?\x1b\\\x1b[>0q\x1b[31\x18z\x1b[3\x1b[c";
  const std::vector<std::string> sequences = {"\x1b[?2026h",
                                              "\x1b[1;5H",
                                              "\x1b]12;?\x07",
                                              "\x1bP$q q\x1b\\",
                                              "\x1b(0",
                                              "\x1b"
                                              "7",
                                              "\x1b]4;3;?\x1b\\",
                                              "\x1b[>0q",
                                              "\x1b[31\x18",
                                              "\x1b[3",
                                              "\x1b[c"};
  for (std::size_t cut = 0; cut <= output.size(); ++cut) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    ControlSequenceSplitter splitter;
    std::string joined;
    std::vector<std::string> found;
    const auto piece = [&](std::string_view bytes, bool sequence) {
      joined += bytes;
      if (sequence) found.emplace_back(bytes);
    };
    splitter.Split(std::string_view(output).substr(0, cut), piece);
    splitter.Split(std::string_view(output).substr(cut), piece);
    EXPECT_EQ(joined + splitter.Pending(), output);
    EXPECT_EQ(found, sequences);
    EXPECT_EQ(splitter.Pending(), "");
  }
  // An unfinished sequence waits for the rest.
  ControlSequenceSplitter splitter;
  splitter.Split("text\x1b]12;", [](std::string_view, bool) {});
  EXPECT_EQ(splitter.Pending(), "\x1b]12;");
}

// Hex digits of `bytes`, as od -An -tx1 | tr -d ' \n' prints them.
std::string Hex(std::string_view bytes) {
  std::string hex;
  for (unsigned char c : bytes) {
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02x", c);
    hex += digits;
  }
  return hex;
}

// The terminal's answers come from the table where it has a row, and from the emulator where
// not; a query the table keeps silent reaches neither the emulator nor the program.
TEST(VtermTerminal, AnswersQueriesFromItsTable) {
  const std::string answer = "\x1bP>|Term(1)\x1b\\";
  LaunchOptions options = Shell(
      "stty raw -echo; printf '\\033[>c\\033[>0q\\033[c\\033[31mred'; "
      "head -c " +
      std::to_string(answer.size() + 7) +
      " | od -An -tx1 | tr -d ' \\n'; "
      "sleep 10");
  options.responder = AnswerTable().Answer("\x1b[>c", "").Answer("\x1b[>0q", answer).Responder();
  VtermTerminal term(options);
  // XTVERSION's answer from the table, then DA1's from the emulator.
  ASSERT_TRUE(term.WaitForText(Hex(answer + "\x1b[?1;2c"))) << term.Describe();
  EXPECT_EQ(term.TextAt(1, 1, 3), "red");
  EXPECT_EQ(term.Cell(1, 1).fg_index, 1);
}

// As a recorded terminal, the test terminal answers what that one answered and prints what it
// printed of the questions it did not understand, in their place.
TEST(VtermTerminal, AnswersAndPrintsAsARecordedTerminal) {
  const NamedTerminal& qterminal = NamedTerminalCalled("qterminal");
  const std::string answers = qterminal.da2 + qterminal.da1;
  LaunchOptions options = Shell(
      "stty raw -echo; printf '<\\033[>c\\033[?1036$p\\033[?2004$p\\033P$q q\\033\\\\>"
      "\\033[c'; head -c " +
      std::to_string(answers.size()) + " | od -An -tx1 | tr -d ' \\n'; sleep 10");
  RunIn(qterminal, options);
  VtermTerminal term(options);
  ASSERT_TRUE(term.WaitForText(Hex(answers))) << term.Describe();
  EXPECT_EQ(term.TextAt(1, 1, 8), "<pp$q q>") << term.Describe();
}

}  // namespace
}  // namespace quorrand::testing
