// Every way out of the real program, in a pseudo-terminal: the normal end, run-time errors, an
// operator break, the ending signals, a hang-up and crashes. Whatever the way, the user gets the
// terminal back as it was: its modes, the normal screen, a visible cursor in its own shape, plain
// colours, and none of the program's input modes; and a work file of an interrupted search does
// not stay behind. Where no terminal can be used, the program says so in one line and ends.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "e2e/program_steps.h"
#include "pty/named_terminals.h"
#include "pty/escaped_bytes.h"
#include "support/resource_limits.h"
#include "support/vterm_terminal.h"

namespace quorrand::testing {
namespace {

// Every way out must end at once, without a key: at most this long after it was taken.
constexpr milliseconds kPromptEnd{2000};

constexpr const char* kWorkFileName = "quorrand.lbr";

// The real program. A sanitized build would catch the crash signals in its own handlers
// (after the program's) and end otherwise than a user's build does: leave them to the program.
LaunchOptions Quorrand() {
  LaunchOptions options = QuorrandOptions();
  const char* asan = std::getenv("ASAN_OPTIONS");
  options.Set("ASAN_OPTIONS", std::string(asan != nullptr ? asan : "") +
                                  ":handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_abort=0");
  return options;
}

bool ScreenHas(const VtermTerminal& term, std::string_view text) {
  return term.ScreenText().find(text) != std::string::npos;
}

::testing::AssertionResult Step(bool done, const char* what, const VtermTerminal& term) {
  if (done) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << what << "\n" << term.Describe();
}

// From the menu: chooses a file, searches, and waits for the run-time error report.
::testing::AssertionResult SearchToTheReport(VtermTerminal& term) {
  term.Send("f");
  if (!term.WaitForText("Extension: [")) return Step(false, "no file-name form", term);
  term.Send("readme\rtxt\r");
  if (!term.WaitForRow(kStatusRow, " File: README.TXT")) return Step(false, "no choice", term);
  term.Send("s");
  return Step(term.WaitForRow(23, "Press <any key> to Continue"), "no run-time error report", term);
}

// Where the program is when the way out is taken.
enum class Start {
  kMenu,            // the main menu
  kNoFileReport,    // the report of a search in a directory where no file can be made
  kWorkFileReport,  // the report of a search cut short by a file-size limit: the work file
                    // the search created is still on the disk while the report waits
  kSearching,       // a search while the disk works: the plea is shown, the work file made
  kAfterSearch,     // the main menu after a search that found its file
  kBreakReport,     // the report of an operator break in the menu
};

struct WayOut {
  const char* name;
  Start start;
  std::string key = "";         // typed at the start ("" for none)
  int signal = 0;               // sent at the start
  bool hangup = false;          // the terminal is closed at the start
  bool shrink = false;          // the terminal is made too small at the start, before the key
  bool grow_back = false;       // ... and then grows back to 80x25
  const char* report = "";      // a report that then appears and takes a key ("" for none)
  int exit_code = -1;           // the exit status, or
  int killed_by = 0;            // the signal that ends the process
  const char* last_words = "";  // what stays on the user's screen ("" for nothing checked)
};

// Where the last frame ends in `log`: frames are sent as synchronized updates where the
// terminal takes them; elsewhere the restore, which alone sends CAN, comes after the last one.
std::size_t LastFrameEnd(const std::string& log) {
  const std::size_t begin = log.rfind("\x1b[?2026h");
  if (begin == std::string::npos) {
    const std::size_t restore = log.rfind('\x18');
    return restore == std::string::npos ? 0 : restore;
  }
  const std::size_t end = log.find("\x1b[?2026l", begin);
  return end == std::string::npos ? log.size() : end + 8;
}

// Where the first frame starts in `log`: its colours reset and the screen cleared.
std::size_t FirstFrame(const std::string& log) {
  return log.find("\x1b[0m\x1b[H\x1b[");
}

// The parameters of the last SGR sequence in `log` and where it starts.
std::pair<std::string, std::size_t> LastSgr(const std::string& log) {
  std::pair<std::string, std::size_t> last{"", std::string::npos};
  for (std::size_t at = log.find("\x1b["); at != std::string::npos;
       at = log.find("\x1b[", at + 1)) {
    std::size_t end = at + 2;
    while (end < log.size() && (std::isdigit(static_cast<unsigned char>(log[end])) ||
                                log[end] == ';' || log[end] == ':')) {
      ++end;
    }
    if (end < log.size() && log[end] == 'm') last = {log.substr(at + 2, end - at - 2), at};
  }
  return last;
}

// The user's terminal got back every mode the program set, after the program's last frame and
// with nothing setting them again later.
void ExpectResetSequences(const std::string& log) {
  struct Mode {
    const char* name;
    const char* set;
    const char* reset;
    bool always;  // the program always sets it
  };
  static const Mode kModes[] = {
      {"alternate screen", "\x1b[?1049h", "\x1b[?1049l", true},
      {"cursor hidden", "\x1b[?25l", "\x1b[?25h", true},
      {"bracketed paste", "\x1b[?2004h", "\x1b[?2004l", true},
      {"Meta sends Esc", "\x1b[?1036h", "\x1b[?1036l", true},
      {"keypad transmit", "\x1b[?1h", "\x1b[?1l", true},
      {"no autowrap", "\x1b[?7l", "\x1b[?7h", true},
      {"synchronized output", "\x1b[?2026h", "\x1b[?2026l", true},
      {"line-drawing set", "\x1b(0", "\x1b(B", false},
      // Back to what the emulator said it had (a blinking block), not terminfo's Se.
      {"cursor shape", "\x1b[3 q", "\x1b[1 q", false},
  };
  const std::size_t frame_end = LastFrameEnd(log);
  for (const Mode& mode : kModes) {
    SCOPED_TRACE(mode.name);
    const std::size_t set = log.rfind(mode.set);
    if (set == std::string::npos) {
      EXPECT_FALSE(mode.always) << "never set";
      continue;
    }
    const std::size_t reset = log.rfind(mode.reset);
    if (reset == std::string::npos) {
      ADD_FAILURE() << "never reset";
      continue;
    }
    EXPECT_GE(reset, frame_end) << "not reset after the last frame";
    EXPECT_GT(reset, set) << "set again after the reset";
  }
  const auto [sgr, at] = LastSgr(log);
  EXPECT_TRUE(sgr.empty() || sgr == "0") << "the last colours stay: " << sgr;
  EXPECT_TRUE(at != std::string::npos && at >= frame_end) << "no attribute reset at the end";
}

// gtest names each way out by its name, and prints it so where the test fails.
void PrintTo(const WayOut& way, std::ostream* out) {
  *out << way.name;
}

// Every way out, each a test of its own (they run side by side): its name as letters, digits
// and underscores.
std::string WayOutName(const ::testing::TestParamInfo<WayOut>& way) {
  std::string name;
  for (const char* at = way.param.name; *at != '\0'; ++at) {
    const unsigned char c = static_cast<unsigned char>(*at);
    if (std::isalnum(c) != 0) {
      name += static_cast<char>(c);
    } else if (!name.empty() && name.back() != '_') {
      name += '_';
    }
  }
  while (!name.empty() && name.back() == '_') name.pop_back();
  return name;
}

const WayOut kWaysOut[] = {
    {.name = "the normal end: Esc in the menu",
     .start = Start::kMenu,
     .key = "\x1b",
     .exit_code = 0,
     .last_words = "Hey, thanks for using"},
    {.name = "a run-time error: a search where no file can be made",
     .start = Start::kNoFileReport,
     .key = "x",
     .exit_code = 5,
     .last_words = "Program Terminated by Run-Time Error!"},
    {.name = "an operator break in the menu",
     .start = Start::kMenu,
     .signal = SIGINT,
     .report = "Program Terminated by Operator !",
     .exit_code = 255,
     .last_words = "Program Terminated by Operator !"},
    {.name = "SIGTERM", .start = Start::kMenu, .signal = SIGTERM, .killed_by = SIGTERM},
    {.name = "SIGQUIT", .start = Start::kMenu, .signal = SIGQUIT, .killed_by = SIGQUIT},
    {.name = "SIGHUP sent", .start = Start::kMenu, .signal = SIGHUP, .killed_by = SIGHUP},
    {.name = "the terminal closed", .start = Start::kMenu, .hangup = true, .killed_by = SIGHUP},
    // Signals that nothing in the program uses end it the same way.
    {.name = "SIGUSR1", .start = Start::kMenu, .signal = SIGUSR1, .killed_by = SIGUSR1},
    {.name = "SIGXCPU", .start = Start::kMenu, .signal = SIGXCPU, .killed_by = SIGXCPU},
    {.name = "SIGSEGV", .start = Start::kMenu, .signal = SIGSEGV, .killed_by = SIGSEGV},
    {.name = "SIGBUS", .start = Start::kMenu, .signal = SIGBUS, .killed_by = SIGBUS},
    {.name = "SIGFPE", .start = Start::kMenu, .signal = SIGFPE, .killed_by = SIGFPE},
    {.name = "SIGABRT", .start = Start::kMenu, .signal = SIGABRT, .killed_by = SIGABRT},
    // A search that ends abnormally leaves no work file, whatever ends it.
    {.name = "work file: the run-time error",
     .start = Start::kWorkFileReport,
     .key = "x",
     .exit_code = 101,
     .last_words = "Program Terminated by Run-Time Error!"},
    {.name = "work file: an operator break",
     .start = Start::kWorkFileReport,
     .signal = SIGINT,
     .exit_code = 255},
    {.name = "work file: SIGTERM",
     .start = Start::kWorkFileReport,
     .signal = SIGTERM,
     .killed_by = SIGTERM},
    {.name = "work file: the terminal closed",
     .start = Start::kWorkFileReport,
     .hangup = true,
     .killed_by = SIGHUP},
    // The disk's waits end at once for a break and the ending signals.
    {.name = "searching: an operator break",
     .start = Start::kSearching,
     .signal = SIGINT,
     .report = "Program Terminated by Operator !",
     .exit_code = 255,
     .last_words = "Program Terminated by Operator !"},
    {.name = "searching: SIGTERM",
     .start = Start::kSearching,
     .signal = SIGTERM,
     .killed_by = SIGTERM},
    // The size notice is read during the disk's pauses too: Esc leaves at once.
    {.name = "searching: Esc at the size notice",
     .start = Start::kSearching,
     .key = "\x1b",
     .shrink = true,
     .exit_code = 0},
    {.name = "after a search: Esc at the size notice",
     .start = Start::kAfterSearch,
     .key = "\x1b",
     .shrink = true,
     .exit_code = 0},
    // A report that waits behind the size notice keeps the status the program was ending
    // with, whether the user leaves there or the window grows back and shows it.
    {.name = "work file: Esc at the size notice over the run-time error report",
     .start = Start::kWorkFileReport,
     .key = "\x1b",
     .shrink = true,
     .exit_code = 101},
    {.name = "an operator break: Ctrl-C at the size notice over its report",
     .start = Start::kBreakReport,
     .key = "\x03",
     .shrink = true,
     .exit_code = 255},
    {.name = "work file: the window grows back under the run-time error report",
     .start = Start::kWorkFileReport,
     .shrink = true,
     .grow_back = true,
     .report = "Program Terminated by Run-Time Error!",
     .exit_code = 101,
     .last_words = "Program Terminated by Run-Time Error!"},
    {.name = "an operator break: the window grows back under its report",
     .start = Start::kBreakReport,
     .shrink = true,
     .grow_back = true,
     .report = "Program Terminated by Operator !",
     .exit_code = 255,
     .last_words = "Program Terminated by Operator !"},
};

class EveryWayOut : public ::testing::TestWithParam<WayOut> {};

TEST_P(EveryWayOut, GivesTheTerminalBack) {
  // No core files from the signals that dump one by default, wherever the system puts them.
  const LimitGuard no_core_dumps(RLIMIT_CORE, 0);
  const WayOut& c = GetParam();
  ScratchDirectory dir;
  LaunchOptions options = Quorrand();
  options.directory = dir.Path();
  if (c.start == Start::kNoFileReport) {
    // The user may enter the directory but not write into it.
    ASSERT_EQ(chmod(dir.Path().c_str(), 0555), 0);
    RunAsPlainUser(options);
  } else if (c.start == Start::kWorkFileReport) {
    // The work file is made, but its first line no longer fits.
    options.args = {"-c", "ulimit -f 0 && exec \"$0\"", options.program};
    options.program = "/bin/sh";
  }
  VtermTerminal term(options);
  ASSERT_TRUE(ReachMenu(term));
  const std::string work_file = dir.Path() + "/" + kWorkFileName;
  if (c.start == Start::kSearching) {
    ASSERT_TRUE(ChooseFile(term, "readme", "txt"));
    term.Send("s");
    ASSERT_TRUE(term.WaitFor([&] { return PleaShown(term) && std::filesystem::exists(work_file); }))
        << term.Describe();
  } else if (c.start == Start::kAfterSearch) {
    ASSERT_TRUE(ChooseFile(term, "readme", "txt"));
    term.Send("s");
    ASSERT_TRUE(WaitForFound(term));
    ASSERT_TRUE(DismissFound(term));
    ASSERT_TRUE(WaitForMenu(term, " File: README.TXT"));
  } else if (c.start == Start::kBreakReport) {
    term.Kill(SIGINT);
    ASSERT_TRUE(term.WaitForText("Press <any key> to Continue")) << term.Describe();
  } else if (c.start != Start::kMenu) {
    ASSERT_TRUE(SearchToTheReport(term));
    EXPECT_EQ(std::filesystem::exists(work_file), c.start == Start::kWorkFileReport);
  }
  // Nothing is still on its way to the terminal when the way out is taken.
  term.Settle();
  const std::size_t mark = term.Output().size();

  if (c.shrink) {
    term.Resize(80, 24);
    ASSERT_TRUE(term.WaitForText("press Esc to leave")) << term.Describe();
    if (c.grow_back) term.Resize(80, 25);
  }
  if (!c.key.empty()) term.Send(c.key);
  if (c.signal != 0) term.Kill(c.signal);
  if (c.hangup) term.Hangup();
  if (*c.report != '\0') {
    ASSERT_TRUE(term.WaitForText(c.report)) << term.Describe();
    ASSERT_TRUE(term.WaitForText("Press <any key> to Continue")) << term.Describe();
    term.Send("x");
  }
  const ChildEnd end = term.WaitExit(kPromptEnd);
  ASSERT_TRUE(end.ended) << "still running\n" << term.Describe();
  EXPECT_EQ(end.exit_code, c.exit_code);
  EXPECT_EQ(end.signal, c.killed_by);
  EXPECT_FALSE(std::filesystem::exists(work_file));
  // The search did not go on to its end.
  EXPECT_EQ(term.OutputSince(mark).find("I FOUND IT"), std::string::npos);

  // A terminal that went away is written nothing, and then its modes cannot be read either.
  // One that is still there gets back all it had, after a hang-up too.
  if (c.hangup) return;
  ExpectResetSequences(term.Output());
  EXPECT_FALSE(term.AltScreen()) << term.Describe();
  EXPECT_TRUE(term.CursorVisible());
  EXPECT_EQ(term.CursorShape(), VTERM_PROP_CURSORSHAPE_BLOCK);
  if (*c.last_words != '\0') {
    EXPECT_TRUE(ScreenHas(term, c.last_words)) << term.Describe();
  }
  // Leaving at the notice, nothing of a screen the user could not see is left on theirs: it
  // is as it was before the program started.
  if (c.shrink && !c.grow_back) {
    EXPECT_EQ(term.ScreenText(), std::string(static_cast<std::size_t>(term.Rows()), '\n'))
        << term.Describe();
    EXPECT_TRUE(term.Scrollback().empty()) << term.Scrollback().front();
  }
  ExpectModesRestored(term);
}

INSTANTIATE_TEST_SUITE_P(ProgramWaysOut, EveryWayOut, ::testing::ValuesIn(kWaysOut), WayOutName);

// A terminal that stopped reading (a stalled link, a suspended window), with the program
// waiting in the write of a frame: each ending signal still ends it within a bound, with the
// user's terminal modes back; what the terminal did not take of the restore is dropped.
class StalledTerminal : public ::testing::TestWithParam<int> {};

TEST_P(StalledTerminal, EveryEndingSignalGetsThrough) {
  const LimitGuard no_core_dumps(RLIMIT_CORE, 0);
  // Generous: the program gives the terminal a second to take the restore.
  constexpr milliseconds kBound{5000};
  const int signo = GetParam();
  ScratchDirectory dir;
  LaunchOptions options = Quorrand();
  options.directory = dir.Path();
  VtermTerminal term(options);
  ASSERT_TRUE(ReachMenu(term));
  term.Settle();
  term.StopReading();
  term.Resize(81, 25);  // the repaint it asks for waits in its write
  std::this_thread::sleep_for(milliseconds{200});
  term.Kill(signo);
  const ChildEnd end = term.WaitExit(kBound);
  ASSERT_TRUE(end.ended) << "still running " << kBound.count() << " ms after the signal";
  EXPECT_EQ(end.signal, signo);
  ExpectModesRestored(term);
}

INSTANTIATE_TEST_SUITE_P(ProgramWaysOut, StalledTerminal,
                         ::testing::Values(SIGTERM, SIGQUIT, SIGABRT, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& signo) {
                           return "SIG" + std::string(sigabbrev_np(signo.param));
                         });

// The palette, the private modes and the cursor that the program sets up on terminals that
// take them come back on every way out, from the restore prepared for signal handlers too.
TEST(ProgramWaysOut, ThePaletteModesAndCursorComeBackOnEveryWayOut) {
  // No core files from the signals that dump one by default, wherever the system puts them.
  const LimitGuard no_core_dumps(RLIMIT_CORE, 0);
  struct Kind {
    const char* name;
    std::vector<std::pair<std::string, std::string>> environment;
    std::vector<std::pair<std::string, std::string>> set_then_reset;  // set up, given back
    bool through_tmux = false;  // xterm is outside tmux: nothing for xterm itself is sent
  };
  const NamedTerminal& xterm = NamedTerminalCalled("xterm");
  const Kind kinds[] = {
      {"xterm, whatever TERM says",
       xterm.environment,
       {{"\x1b[?1;1036;2004;7;12;25s", "\x1b[?1;1036;2004;7;12;25r"},  // the user's modes saved
        {"\x1b]4;0;rgb:00/00/00;1;rgb:aa/00/00;", "\x1b]104\x1b\\"},  // the VGA palette
        {"\x1b]12;#", "\x1b]112"},  // the cursor's colour, by terminfo's Cs and Cr
        // The emulator said its cursor is a blinking block (1): that comes back, not
        // terminfo's steady block.
        {"\x1b[3 q", "\x1b[1 q"}}},
      // tmux keeps a palette for each pane; no xterm is talked to through it.
      {"a pane of tmux inside xterm",
       {{"TERM", "screen"},
        {"TMUX", "/tmp/tmux-1000/default,1,0"},
        {"XTERM_VERSION", xterm.Variable("XTERM_VERSION")}},
       {{"\x1b]4;0;rgb:00/00/00;1;rgb:aa/00/00;", "\x1b]104\x1b\\"}},
       true},
      {"the Linux console", {{"TERM", "linux"}}, {{"\x1b]P0000000\x1b]P1aa0000", "\x1b]R"}}},
  };
  struct Way {
    const char* name;
    bool work_file_report = false;  // a run-time error report waits (the search was cut short)
    std::string key = "";
    int signal = 0;
    int exit_code = -1;
    int killed_by = 0;
  };
  const Way ways[] = {
      {.name = "the normal end", .key = "\x1b", .exit_code = 0},
      {.name = "a run-time error", .work_file_report = true, .key = "x", .exit_code = 101},
      {.name = "an operator break", .signal = SIGINT, .exit_code = 255},
      {.name = "SIGTERM", .signal = SIGTERM, .killed_by = SIGTERM},
      {.name = "SIGSEGV from outside", .signal = SIGSEGV, .killed_by = SIGSEGV},
  };
  for (const Kind& kind : kinds) {
    for (const Way& way : ways) {
      SCOPED_TRACE(std::string(kind.name) + ", " + way.name);
      ScratchDirectory dir;
      LaunchOptions options = Quorrand();
      options.directory = dir.Path();
      for (const auto& [name, value] : kind.environment) options.Set(name, value);
      if (way.work_file_report) {
        options.args = {"-c", "ulimit -f 0 && exec \"$0\"", options.program};
        options.program = "/bin/sh";
      }
      VtermTerminal term(options);
      ASSERT_TRUE(ReachMenu(term));
      if (way.work_file_report) {
        ASSERT_TRUE(SearchToTheReport(term));
      } else {
        // The file-name form shows the cursor, in its shape and colour.
        ASSERT_TRUE(ChooseFile(term, "a", "b"));
      }
      term.Settle();
      if (!way.key.empty()) term.Send(way.key);
      if (way.signal != 0) term.Kill(way.signal);
      if (way.signal == SIGINT) {
        ASSERT_TRUE(term.WaitForText("Press <any key> to Continue")) << term.Describe();
        term.Send("x");
      }
      const ChildEnd end = term.WaitExit(kPromptEnd);
      ASSERT_TRUE(end.ended) << "still running\n" << term.Describe();
      EXPECT_EQ(end.exit_code, way.exit_code);
      EXPECT_EQ(end.signal, way.killed_by);

      const std::string& log = term.Output();
      const std::size_t first_frame = FirstFrame(log);
      const std::size_t frame_end = LastFrameEnd(log);
      for (const auto& [set, reset] : kind.set_then_reset) {
        SCOPED_TRACE(EscapedBytes(set));
        const std::size_t set_at = log.find(set);
        const std::size_t reset_at = log.rfind(reset);
        if (set_at == std::string::npos || reset_at == std::string::npos) {
          ADD_FAILURE() << "never set or never given back\n" << term.Describe();
          continue;
        }
        EXPECT_GE(reset_at, frame_end) << "not given back after the last frame";
        EXPECT_GT(reset_at, log.rfind(set)) << "set again after it was given back";
        if (set.starts_with("\x1b]4") || set.starts_with("\x1b]P")) {
          EXPECT_LT(set_at, first_frame) << "the first frame is drawn in the user's palette";
        }
      }
      if (kind.through_tmux) {
        EXPECT_EQ(log.find("\x1bP$q"), std::string::npos) << "xterm asked through tmux";
        EXPECT_EQ(log.find("\x1b[?1;"), std::string::npos) << "xterm's modes saved through tmux";
      }
      ExpectModesRestored(term);
    }
  }
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(ProgramWaysOut, WithoutAUsableTerminalOneLineSaysWhyAndTheProgramEnds) {
  struct Case {
    const char* name;
    const char* stdin_file;  // "" for the terminal
    bool stdout_to_file;     // else the terminal
    const char* term;        // nullptr: TERM unset
    const char* says;        // a word of the line
  };
  const Case cases[] = {
      {"standard input from /dev/null", "/dev/null", false, "xterm-256color", "input"},
      {"standard output to a file", "", true, "xterm-256color", "output"},
      {"TERM unset", "", false, nullptr, "TERM"},
      {"TERM unknown to terminfo", "", false, "nonexistent", "nonexistent"},
      {"a terminal that cannot place the cursor", "", false, "dumb", "dumb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory dir;
    LaunchOptions options = Quorrand();
    options.directory = dir.Path();
    options.stdin_file = c.stdin_file;
    const std::string out = dir.Path() + "/out";
    if (c.stdout_to_file) options.stdout_file = out;
    if (c.term != nullptr) {
      options.Set("TERM", c.term);
    } else {
      options.Unset("TERM");
    }
    VtermTerminal term(options);
    const ChildEnd end = term.WaitExit();
    ASSERT_TRUE(end.ended) << "still running\n" << term.Describe();
    EXPECT_EQ(end.exit_code, 1);
    EXPECT_EQ(end.signal, 0);

    // The terminal shows standard error, and standard output where it is not a file.
    const std::string& shown = term.Output();
    EXPECT_EQ(shown.find('\x1b'), std::string::npos) << term.Describe();
    ASSERT_TRUE(shown.ends_with("\r\n")) << term.Describe();
    EXPECT_EQ(std::count(shown.begin(), shown.end(), '\n'), 1) << shown;
    EXPECT_GT(shown.size(), 12u) << shown;
    EXPECT_NE(shown.find(c.says), std::string::npos) << shown;
    if (c.stdout_to_file) {
      EXPECT_EQ(ReadAll(out), "");
    }
    ExpectModesRestored(term);
  }
}

}  // namespace
}  // namespace quorrand::testing
