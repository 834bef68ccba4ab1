// The real program from start to end in a pseudo-terminal, the way a user runs it: the usual
// session, a search where no file can be made, one whose work file cannot be read back, and an
// operator break; and what the user's
// terminal shows and is left with afterwards.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <regex>
#include <string>
#include <utility>

#include "e2e/program_steps.h"
#include "support/vterm_terminal.h"

namespace quorrand::testing {
namespace {

// The xterm 256-colour entries nearest to the VGA colours the program draws in.
constexpr int kBlack = 16, kGreen = 34, kLightGrey = 248, kLightCyan = 87, kYellow = 227,
              kWhite = 231;

void ExpectPalette(const TerminalCell& cell, int fg, int bg) {
  EXPECT_EQ(cell.fg_index, fg) << cell.glyph;
  EXPECT_EQ(cell.bg_index, bg) << cell.glyph;
}

void ExpectRgb(const TerminalCell& cell, std::uint32_t fg, std::uint32_t bg) {
  EXPECT_EQ(cell.fg, fg) << std::hex << cell.glyph << " " << cell.fg;
  EXPECT_EQ(cell.bg, bg) << std::hex << cell.glyph << " " << cell.bg;
}

bool ScreenHas(const VtermTerminal& term, const std::string& text) {
  return term.ScreenText().find(text) != std::string::npos;
}

TEST(Program, TheUsualSessionEndsWithTheFarewellAndLeavesNothingBehind) {
  LaunchOptions options = QuorrandOptions();
  const PlainUserDirectory dir(options);
  VtermTerminal term(options);

  // The two about pages over the red key bar, one key each.
  ASSERT_TRUE(term.WaitForText("Version 2.00")) << term.Describe();
  EXPECT_EQ(term.TextAt(6, 35, 8), "QUORRAND") << term.Describe();
  EXPECT_NE(term.RowText(kPromptRow).find("Press Any Key to Continue"), std::string::npos);
  EXPECT_TRUE(term.AltScreen());
  term.Send("x");
  ASSERT_TRUE(term.WaitForText("Concept:")) << term.Describe();
  EXPECT_TRUE(ScreenHas(term, "Version 2.00"));
  term.Send("x");

  ASSERT_TRUE(WaitForMenu(term));
  EXPECT_EQ(term.TextAt(kMenuRow, 9, 36), "File     Search     Credits     Quit");
  EXPECT_EQ(term.RowText(kStatusRow), " File: NONE" + std::string(69, ' '));
  for (int col : {1, 2, 80}) ExpectPalette(term.Cell(kStatusRow, col), kBlack, kLightGrey);
  EXPECT_FALSE(term.CursorVisible());

  ASSERT_TRUE(ChooseFile(term, "readme", "txt"));
  // The disk work keeps the plea up for about two seconds. The bounds are on the program's own
  // frames, which a test read late cannot make shorter or longer than they were: the upper one
  // leaves seconds for a slow, loaded machine.
  const auto plea = TimeShown(term, [&] { term.Send("s"); }, [&] { return PleaShown(term); });
  ASSERT_TRUE(plea) << term.Describe();
  EXPECT_GE(plea->longest, milliseconds{1200});
  EXPECT_LE(plea->shortest, milliseconds{6000});
  ASSERT_TRUE(WaitForFound(term));
  for (int col = 33; col < 46; ++col) {
    const TerminalCell cell = term.Cell(kFoundRow, col);
    ExpectPalette(cell, kWhite, kGreen);
    EXPECT_TRUE(cell.blink) << col;
  }
  EXPECT_FALSE(term.Cell(10, 31).blink);  // the frame does not blink
  // The work file is gone once the search is over.
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
  ASSERT_TRUE(DismissFound(term));
  ASSERT_TRUE(WaitForMenu(term, " File: README.TXT"));

  term.Send("\x1b");
  const ChildEnd end = term.WaitExit();
  ASSERT_TRUE(end.ended) << term.Describe();
  EXPECT_EQ(end.exit_code, 0);

  // The last words stay on the user's own screen, in their colours, with the cursor below.
  EXPECT_FALSE(term.AltScreen());
  EXPECT_EQ(term.TextAt(1, 1, 59), "Hey, thanks for using Kestrova...but send us beer soon, ok?")
      << term.Describe();
  std::string active = term.RowText(2);
  active.erase(active.find_last_not_of(' ') + 1);
  EXPECT_TRUE(std::regex_match(active, std::regex("Quorrand was active for [0-9]+ sec\\.")))
      << active;
  ExpectPalette(term.Cell(1, 1), kYellow, kBlack);
  ExpectPalette(term.Cell(2, 1), kLightCyan, kBlack);
  const auto [row, col] = term.CursorPos();
  EXPECT_GT(row, 2);
  EXPECT_EQ(col, 1);
  EXPECT_TRUE(term.CursorVisible());
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
  ExpectModesRestored(term);
}

TEST(Program, ASearchWhereNoFileCanBeMadeEndsOnTheRunTimeErrorReport) {
  // The user may enter the directory but not write into it.
  ScratchDirectory dir;
  ASSERT_EQ(chmod(dir.Path().c_str(), 0555), 0);
  LaunchOptions options = QuorrandOptions();
  options.Set("COLORTERM", "truecolor");
  options.directory = dir.Path();
  RunAsPlainUser(options);
  VtermTerminal term(options);
  ASSERT_TRUE(ReachMenu(term));
  ASSERT_TRUE(ChooseFile(term, "readme", "txt"));
  term.Send("s");

  ASSERT_TRUE(term.WaitFor([&] {
    return term.TextAt(23, 25, 27) == "Press <any key> to Continue";
  })) << term.Describe();
  // Both search windows were on the screen at the end; the report scrolled it up by eight rows,
  // which leaves the last line of "NOW SEARCHING for your file" on row 1 and the beer window's
  // top on row 5.
  EXPECT_NE(term.RowText(1).find("for your file"), std::string::npos) << term.Describe();
  EXPECT_NE(term.RowText(5).find("Plug for Beerware"), std::string::npos) << term.Describe();

  EXPECT_EQ(term.TextAt(18, 1, 2), "\u2554\u2550");
  EXPECT_EQ(term.TextAt(18, 77, 1), "\u2557");
  EXPECT_EQ(term.TextAt(19, 20, 37), "Program Terminated by Run-Time Error!");
  EXPECT_EQ(term.TextAt(20, 3, 15), "Program       -");
  EXPECT_NE(term.RowText(20).find("quorrand"), std::string::npos);
  EXPECT_EQ(term.TextAt(21, 3, 17), "Error Code    - 5");
  EXPECT_EQ(term.TextAt(21, 20, 1), " ");
  EXPECT_EQ(term.TextAt(22, 3, 15), "Error Address -");
  EXPECT_TRUE(std::regex_match(term.TextAt(22, 19, 9), std::regex("[0-9A-F]{4}:[0-9A-F]{4}")));
  for (int row = 19; row <= 23; ++row) EXPECT_EQ(term.TextAt(row, 77, 1), "\u2551") << row;
  EXPECT_EQ(term.TextAt(24, 1, 1), "\u255A");
  EXPECT_EQ(term.RowText(25), std::string(80, ' '));
  for (const auto& [row, col] : {std::pair{18, 1}, {19, 20}, {21, 3}, {21, 17}, {24, 77}}) {
    SCOPED_TRACE(std::to_string(row) + "," + std::to_string(col) + " label: yellow on red");
    ExpectRgb(term.Cell(row, col), 0xFFFF55, 0xAA0000);
  }
  for (const auto& [row, col] : {std::pair{20, 19}, {21, 19}, {22, 19}}) {
    SCOPED_TRACE(std::to_string(row) + "," + std::to_string(col) + " value: white on red");
    ExpectRgb(term.Cell(row, col), 0xFFFFFF, 0xAA0000);
  }
  EXPECT_EQ(term.CursorPos(), std::make_pair(23, 52));

  term.Send("x");
  const ChildEnd end = term.WaitExit();
  ASSERT_TRUE(end.ended) << term.Describe();
  EXPECT_EQ(end.exit_code, 5);
  EXPECT_FALSE(term.AltScreen());
  EXPECT_TRUE(ScreenHas(term, "Program Terminated by Run-Time Error!")) << term.Describe();
  EXPECT_TRUE(ScreenHas(term, "Error Code    - 5"));
  EXPECT_FALSE(ScreenHas(term, "Hey, thanks"));
  ExpectModesRestored(term);
}

TEST(Program, TheReportSpellsTheProgramsPathInCodePage437) {
  // The program copied into a directory whose name is not ASCII, as the locale spells it.
  struct Case {
    const char* what;
    const char* lang;
    bool latin1;        // the terminal speaks Latin-1
    std::string name;   // the directory's name, as bytes
    std::string shown;  // the end of the report's path, in what the terminal shows
  };
  const Case cases[] = {
      // The euro sign is not in the code page.
      {"UTF-8", "C.UTF-8", false, "r\xc3\xa9pertoire\xe2\x82\xac", "r\u00e9pertoire?/quorrand"},
      {"Latin-1", "fr_FR.ISO-8859-1", true, "r\xe9pertoire", "r\u00e9pertoire/quorrand"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const PlainUser user = ThePlainUser();
    ScratchDirectory home(user.uid, user.gid);
    ScratchDirectory dir;  // where no file can be made
    ASSERT_EQ(chmod(dir.Path().c_str(), 0555), 0);
    LaunchOptions options = QuorrandOptions();
    options.Set("LANG", c.lang);
    options.latin1 = c.latin1;
    options.directory = dir.Path();
    RunAsPlainUser(options);
    namespace fs = std::filesystem;
    const fs::path copy = fs::path(home.Path()) / c.name / "quorrand";
    fs::create_directory(copy.parent_path());
    ASSERT_TRUE(fs::copy_file(options.program, copy));
    options.program = copy;

    VtermTerminal term(options);
    ASSERT_TRUE(ReachMenu(term));
    ASSERT_TRUE(ChooseFile(term, "readme", "txt"));
    term.Send("s");
    ASSERT_TRUE(term.WaitFor([&] { return ScreenHas(term, "Error Code    - 5"); }))
        << term.Describe();
    const std::string row = term.RowText(20);
    EXPECT_NE(row.find(c.shown + " "), std::string::npos) << term.Describe();
    EXPECT_EQ(term.TextAt(20, 77, 1), term.TextAt(19, 77, 1));  // the frame stays
    term.Send("x");
    EXPECT_EQ(term.WaitExit().exit_code, 5);
  }
}

TEST(Program, AWorkFileThatCannotBeReadBackIsReportedForASecondAndRemoved) {
  // Under umask 0444 the work file is made without read permission, and an ordinary user's
  // reader cannot open it.
  LaunchOptions options = QuorrandOptions();
  const PlainUserDirectory dir(options);
  options.args = {"-c", "umask 0444 && exec \"$0\"", options.program};
  options.program = "/bin/sh";
  VtermTerminal term(options);
  ASSERT_TRUE(ReachMenu(term));
  ASSERT_TRUE(ChooseFile(term, "readme", "txt"));
  // A second on the screen, between the program's own frames.
  const auto report = TimeShown(term, [&] { term.Send("s"); }, [&] {
    return ScreenHas(term, "FATAL ERROR") && ScreenHas(term, "QUORRAND.LBR Bad or Missing.");
  });
  ASSERT_TRUE(report) << term.Describe();
  EXPECT_GE(report->longest, milliseconds{500});
  ASSERT_TRUE(WaitForFound(term));
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));

  // The found window's key ends the program as an ordinary end.
  term.Send("x");
  const ChildEnd end = term.WaitExit();
  ASSERT_TRUE(end.ended) << term.Describe();
  EXPECT_EQ(end.exit_code, 0);
  EXPECT_TRUE(ScreenHas(term, "Hey, thanks for using")) << term.Describe();
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
  ExpectModesRestored(term);
}

TEST(Program, CtrlCIsAKeyInTheMenuButABreakSignalEndsTheProgram) {
  VtermTerminal term(QuorrandOptions());
  ASSERT_TRUE(ReachMenu(term));
  // The break check is off once the program has started: Ctrl-C is an ignored menu key.
  term.Send("\x03");
  ASSERT_TRUE(term.WaitInputTaken()) << term.Describe();
  term.Settle(std::chrono::milliseconds{300});
  EXPECT_FALSE(term.WaitExit(std::chrono::milliseconds{0}).ended);
  EXPECT_TRUE(MenuShown(term, " File: NONE")) << term.Describe();
  EXPECT_FALSE(ScreenHas(term, "Operator"));

  term.Kill(SIGINT);
  ASSERT_TRUE(term.WaitForText("Program Terminated by Operator !")) << term.Describe();
  EXPECT_EQ(term.TextAt(18, 1, 1), "\u2554");
  EXPECT_EQ(term.TextAt(19, 6, 32), "Program Terminated by Operator !");
  EXPECT_TRUE(term.WaitFor([&] { return term.TextAt(20, 8, 27) == "Press <any key> to Continue"; }))
      << term.Describe();
  EXPECT_EQ(term.TextAt(21, 1, 1), "\u255A");
  for (int row = 22; row <= 25; ++row) EXPECT_EQ(term.RowText(row), std::string(80, ' ')) << row;
  // The cursor is placed when the frame ends, which may arrive in a later read than its text.
  EXPECT_TRUE(term.WaitFor([&] { return term.CursorPos() == std::make_pair(20, 35); }))
      << term.Describe();

  term.Send("x");
  const ChildEnd end = term.WaitExit();
  ASSERT_TRUE(end.ended) << term.Describe();
  EXPECT_EQ(end.exit_code, 255);
  EXPECT_FALSE(term.AltScreen());
  EXPECT_TRUE(ScreenHas(term, "Program Terminated by Operator !")) << term.Describe();
  ExpectModesRestored(term);
}

}  // namespace
}  // namespace quorrand::testing
