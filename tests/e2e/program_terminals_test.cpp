// The real program in the terminals users run it in: the menu, the found window and the
// farewell drawn in each terminal's colours and characters, the cursor's shape, Alt keys as
// terminals send them, the Esc key's timing, and a terminal that is too small.
#include <gtest/gtest.h>
#include <signal.h>
#include <vterm.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "e2e/program_steps.h"
#include "pty/named_terminals.h"
#include "support/vterm_terminal.h"

namespace quorrand::testing {
namespace {

using std::chrono::milliseconds;

// How a terminal is given the program's colours.
enum class Palette {
  kTrueColour,  // the VGA colours as 24-bit RGB
  k256,         // the nearest entries of the 256-colour cube and grey ramp
  kAnsi16,      // the sixteen ANSI colours (set to the VGA ones by the program)
  kAnsi8,       // the eight ANSI colours, bright foregrounds as bold
  // No colour: reverse for a light background (light grey, or cyan: the menu bar's
  // selection), bold for a bright foreground, faint for a shadow.
  kNone,
};

// The VGA text colours, and the entries of xterm's 256-colour palette nearest to them.
constexpr std::array<std::uint32_t, 16> kVga = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
constexpr std::array<int, 16> kNearest256 = {16,  19, 34, 37, 124, 127, 130, 248,
                                             240, 63, 83, 87, 203, 207, 227, 231};
// ANSI numbers the colours the other way round from the PC: red is 1, blue 4.
constexpr std::array<int, 8> kAnsi = {0, 4, 2, 6, 1, 5, 3, 7};

// True for a glyph that fills its cell: a frame line, a block or a shade (U+2500..U+259F),
// which is never drawn bold.
bool FillsCell(const std::string& glyph) {
  return glyph.size() == 3 && glyph[0] == '\xe2' &&
         (glyph[1] == '\x94' || glyph[1] == '\x95' ||
          (glyph[1] == '\x96' && static_cast<unsigned char>(glyph[2]) <= 0x9f));
}

// Checks that `cell` shows PC attribute `attr` as a terminal with `palette` must; where bold may
// be struck twice (`double_bold`), a glyph that fills its cell is not bold, bright or not.
void ExpectAttr(const TerminalCell& cell, int attr, Palette palette, bool double_bold = true) {
  const int fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
  const bool bright = (fg & 0x08) != 0;
  const bool bold = bright && !(double_bold && FillsCell(cell.glyph));
  EXPECT_EQ(cell.blink, (attr & 0x80) != 0);
  if (palette == Palette::kNone) {
    EXPECT_TRUE(cell.fg_default && cell.bg_default) << std::hex << cell.fg << " " << cell.bg;
    EXPECT_EQ(cell.bold, bold);
    EXPECT_EQ(cell.reverse, bg == 7 || bg == 3);
    EXPECT_EQ(cell.underline, (fg & 0x07) == 1);
    return;
  }
  // Black and light grey too are drawn as colours: the terminal's defaults may be anything.
  EXPECT_FALSE(cell.fg_default || cell.bg_default);
  EXPECT_FALSE(cell.reverse || cell.underline);
  switch (palette) {
    case Palette::kTrueColour:
      EXPECT_EQ(cell.fg_index, -1);
      EXPECT_EQ(cell.fg, kVga[static_cast<std::size_t>(fg)]) << std::hex << cell.fg;
      EXPECT_EQ(cell.bg, kVga[static_cast<std::size_t>(bg)]) << std::hex << cell.bg;
      EXPECT_FALSE(cell.bold);
      break;
    case Palette::k256:
      EXPECT_EQ(cell.fg_index, kNearest256[static_cast<std::size_t>(fg)]);
      EXPECT_EQ(cell.bg_index, kNearest256[static_cast<std::size_t>(bg)]);
      EXPECT_FALSE(cell.bold);
      break;
    case Palette::kAnsi16:
      EXPECT_EQ(cell.fg_index, kAnsi[static_cast<std::size_t>(fg & 7)] + (bright ? 8 : 0));
      EXPECT_EQ(cell.bg_index, kAnsi[static_cast<std::size_t>(bg)]);
      EXPECT_FALSE(cell.bold);
      break;
    case Palette::kAnsi8:
      EXPECT_EQ(cell.fg_index, kAnsi[static_cast<std::size_t>(fg & 7)]);
      EXPECT_EQ(cell.bg_index, kAnsi[static_cast<std::size_t>(bg)]);
      EXPECT_EQ(cell.bold, bold);
      break;
    case Palette::kNone:
      break;
  }
}

// A cell to look at: where, what it shows (empty: checked elsewhere), and its PC attribute.
struct Sample {
  const char* what;
  int row, col;
  const char* glyph;
  int attr;
};

struct Profile {
  const char* name;  // for the test's name
  std::vector<std::pair<std::string, std::optional<std::string>>> environment;
  Palette palette;
  bool utf8;  // the locale is UTF-8: code page 437 shown as Unicode
  // Terminfo's reset of the cursor shape (Se), or shape 0 where it has none; empty for a
  // terminal that is never sent a cursor shape.
  std::string cursor_reset;
  // Bold may be struck twice there (an xterm's bitmap font): the shades, blocks and frame lines
  // are never bold. Elsewhere (the Linux console) bold is only bright, and they are bright.
  bool double_bold = true;
};

void PrintTo(const Profile& profile, std::ostream* out) {
  *out << profile.name;
}

// True when an SGR sequence in `bytes` sets attribute `attribute` (2 faint, 5 blink); the
// parts of an extended colour (38;5;n, 48;2;r;g;b) are not attributes.
bool SetsSgrAttribute(const std::string& bytes, int attribute) {
  for (std::size_t at = bytes.find("\x1b["); at != std::string::npos;
       at = bytes.find("\x1b[", at + 1)) {
    const std::size_t end = bytes.find_first_not_of("0123456789;", at + 2);
    if (end == std::string::npos || bytes[end] != 'm') continue;
    std::vector<int> params;
    std::size_t from = at + 2;
    while (from <= end) {
      const std::size_t next = std::min(bytes.find(';', from), end);
      params.push_back(next > from ? std::stoi(bytes.substr(from, next - from)) : 0);
      from = next + 1;
    }
    for (std::size_t i = 0; i < params.size(); ++i) {
      if (params[i] == 38 || params[i] == 48) {
        i += i + 1 < params.size() && params[i + 1] == 2 ? 4 : 2;
      } else if (params[i] == attribute) {
        return true;
      }
    }
  }
  return false;
}

// The number of cursor-shape sequences (CSI n SP q) in `bytes`.
int CursorShapeSequences(const std::string& bytes) {
  int count = 0;
  for (std::size_t at = bytes.find("\x1b["); at != std::string::npos;
       at = bytes.find("\x1b[", at + 1)) {
    std::size_t end = at + 2;
    while (end < bytes.size() && bytes[end] >= '0' && bytes[end] <= '9') ++end;
    if (bytes.compare(end, 2, " q") == 0) ++count;
  }
  return count;
}

class ProgramInTerminal : public ::testing::TestWithParam<Profile> {};

TEST_P(ProgramInTerminal, DrawsTheMenuTheFoundWindowAndTheFarewellInItsColours) {
  const Profile& profile = GetParam();
  // A directory of its own: the terminals run side by side, and each search churns its own
  // work file.
  ScratchDirectory dir;
  LaunchOptions options = QuorrandOptions();
  options.directory = dir.Path();
  for (const auto& [name, value] : profile.environment) {
    options.environment.emplace_back(name, value);
  }
  VtermTerminal term(options);
  ASSERT_TRUE(ReachMenu(term));
  term.Settle();

  const std::string shade = term.Cell(1, 1).glyph;
  if (profile.utf8) {
    EXPECT_EQ(shade, "\u2591");
    EXPECT_EQ(term.TextAt(2, 4, 2), "\u250C\u2500");
    EXPECT_EQ(term.TextAt(3, 4, 1), "\u2502");
  } else {
    // The terminal's own line drawing or plain ASCII (and no UTF-8 at all, checked at the end).
    EXPECT_NE(shade, " ");
    const std::string corner = term.Cell(2, 4).glyph;
    EXPECT_TRUE(corner == "\u250C" || corner == "+") << term.Describe();
    const std::string line = term.Cell(2, 5).glyph;
    EXPECT_TRUE(line == "\u2500" || line == "-") << term.Describe();
  }
  const Sample menu_samples[] = {
      {"backdrop", 1, 1, "", 0x1B},
      {"menu frame", 2, 4, "", 0x17},
      {"bar on File", kMenuRow, 9, "F", 0x37},
      {"hot letter of Search", kMenuRow, 18, "S", 0x1F},
      {"rest of Search", kMenuRow, 19, "e", 0x17},
      {"shadow right of the menu", kMenuRow, 76, "", 0x07},
      {"status line", kStatusRow, 2, "F", 0x70},
      {"end of the status line", kStatusRow, 80, " ", 0x70},
  };
  for (const Sample& sample : menu_samples) {
    SCOPED_TRACE(sample.what);
    const TerminalCell cell = term.Cell(sample.row, sample.col);
    if (*sample.glyph != '\0') {
      EXPECT_EQ(cell.glyph, sample.glyph);
    }
    ExpectAttr(cell, sample.attr, profile.palette, profile.double_bold);
  }
  if (profile.palette == Palette::kNone) {
    // Without colours the selection stands out from the other items, and a shadow from the
    // backdrop: the shadow is faint (which the emulator does not keep, so it is looked for in
    // the bytes), and blank where it falls on the backdrop's shade, since faint does not show
    // in every terminal. A bright letter is bold; the backdrop's shade, bright as it is, is
    // not: a shade drawn bold by a font without a bold face smears into the next cell.
    EXPECT_EQ(term.Cell(kMenuRow, 76).glyph, " ");
    EXPECT_TRUE(term.Cell(kMenuRow, 9).reverse && !term.Cell(kMenuRow, 19).reverse);
    EXPECT_TRUE(term.Cell(kMenuRow, 18).bold && !term.Cell(1, 1).bold);
    EXPECT_TRUE(SetsSgrAttribute(term.Output(), 2));
  } else {
    EXPECT_EQ(term.Cell(kMenuRow, 76).glyph, shade);  // the shadow keeps the backdrop's glyph
  }

  // The form shows the cursor, as an underline where the terminal takes shapes.
  term.Send("f");
  ASSERT_TRUE(term.WaitFor([&] { return term.CursorVisible(); })) << term.Describe();
  if (!profile.cursor_reset.empty()) {
    // A blinking underline, as on a PC.
    EXPECT_TRUE(term.WaitFor([&] {
      return term.CursorShape() == VTERM_PROP_CURSORSHAPE_UNDERLINE && term.CursorBlinks();
    })) << term.Describe();
  }
  term.Send("readme\rtxt\r");
  ASSERT_TRUE(WaitForMenu(term, " File: README.TXT"));
  EXPECT_FALSE(term.CursorVisible());

  term.Send("s");
  ASSERT_TRUE(WaitForFound(term));
  {
    SCOPED_TRACE("I FOUND IT!!!, blinking white on green");
    ExpectAttr(term.Cell(kFoundRow, 33), 0xAF, profile.palette);
  }
  {
    SCOPED_TRACE("found window's frame");
    ExpectAttr(term.Cell(10, 31), 0x2F, profile.palette, profile.double_bold);
  }
  ASSERT_TRUE(DismissFound(term));
  ASSERT_TRUE(WaitForMenu(term, " File: README.TXT"));

  const std::size_t before_end = term.Output().size();
  term.Send("q");
  const ChildEnd end = term.WaitExit();
  ASSERT_TRUE(end.ended) << term.Describe();
  EXPECT_EQ(end.exit_code, 0);
  EXPECT_FALSE(term.AltScreen());
  EXPECT_EQ(term.TextAt(1, 1, 11), "Hey, thanks") << term.Describe();
  EXPECT_EQ(term.TextAt(2, 1, 23), "Quorrand was active for");
  {
    SCOPED_TRACE("farewell: yellow on black");
    ExpectAttr(term.Cell(1, 1), 0x0E, profile.palette);
  }
  {
    SCOPED_TRACE("active time: light cyan on black");
    ExpectAttr(term.Cell(2, 1), 0x0B, profile.palette);
  }
  EXPECT_TRUE(term.CursorVisible());
  EXPECT_GT(term.CursorPos().first, 2);

  if (profile.cursor_reset.empty()) {
    EXPECT_EQ(CursorShapeSequences(term.Output()), 0);
  } else {
    EXPECT_NE(term.Output().find("\x1b[3 q"), std::string::npos);  // a blinking underline
    // The terminal's default shape, by terminfo's reset or by shape 0.
    const std::string last = term.OutputSince(before_end);
    EXPECT_TRUE(last.find(profile.cursor_reset) != std::string::npos ||
                last.find("\x1b[0 q") != std::string::npos);
  }
  if (!profile.utf8) {
    // Bytes from 0x80 up would be UTF-8 that this terminal shows as garbage.
    for (unsigned char byte : term.Output()) ASSERT_LT(byte, 0x80) << term.Describe();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Profiles, ProgramInTerminal,
    ::testing::Values(
        // The emulator answers the question for the cursor's shape: its blinking block (1)
        // comes back, not terminfo's steady block.
        Profile{"xterm_256", {}, Palette::k256, true, "\x1b[1 q"},
        Profile{"truecolor", {{"COLORTERM", "truecolor"}}, Palette::kTrueColour, true, "\x1b[1 q"},
        Profile{"xterm_8", {{"TERM", "xterm"}}, Palette::kAnsi8, true, "\x1b[1 q"},
        // xterm itself: its sixteen colours, whatever TERM says; its own cursor shape as it
        // answered (the emulator's blinking block).
        Profile{"xterm_itself", EnvironmentOf(NamedTerminalCalled("xterm")), Palette::kAnsi16,
                true, "\x1b[1 q"},
        // The Linux console takes no cursor shapes and has no alternate screen; its bold is a
        // bright colour alone, so that bright shades and frames are bold.
        Profile{"linux", {{"TERM", "linux"}}, Palette::kAnsi8, true, "", false},
        // screen (TERM=screen-256color, no TMUX): it takes no cursor shapes.
        Profile{"screen", {{"TERM", "screen-256color"}}, Palette::k256, true, ""},
        Profile{"no_color", {{"NO_COLOR", "1"}}, Palette::kNone, true, "\x1b[1 q"},
        Profile{"c_locale", {{"LANG", "C"}}, Palette::k256, false, "\x1b[1 q"}),
    [](const ::testing::TestParamInfo<Profile>& run) { return std::string(run.param.name); });

TEST(ProgramInTerminal, FoundBlinksWhereTheTerminalDoesNotItselfByTheProgram) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> environment;
    bool terminal_blinks;  // false: the program blinks the text by drawing it and blanks in turn
    const char* recorded = nullptr;  // answers and environment of a recorded terminal
  };
  const Case cases[] = {
      {"xterm", {}, true},
      {"rxvt-unicode", {{"TERM", "rxvt-unicode"}}, false},
      {"rxvt-unicode-256color", {{"TERM", "rxvt-unicode-256color"}}, false},
      // alacritty 0.11 shows SGR 5 steady; Konsole blinks it.
      {"alacritty", {}, false, "alacritty"},
      {"Konsole", {}, true, "Konsole"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LaunchOptions options = QuorrandOptions();
    if (c.recorded != nullptr) RunIn(NamedTerminalCalled(c.recorded), options);
    for (const auto& [name, value] : c.environment) options.Set(name, value);
    VtermTerminal term(options);
    ASSERT_TRUE(ReachMenu(term));
    ASSERT_TRUE(ChooseFile(term, "readme", "txt"));
    term.Send("s");
    ASSERT_TRUE(WaitForFound(term));
    if (c.terminal_blinks) {
      EXPECT_TRUE(term.Cell(kFoundRow, 33).blink);
    } else {
      // Gone and back, and never handed to the terminal as SGR 5, which the rxvt family shows
      // as a bright background.
      EXPECT_TRUE(term.WaitFor([&] {
        return term.TextAt(kFoundRow, 33, 13) == std::string(13, ' ');
      })) << term.Describe();
      EXPECT_TRUE(term.WaitFor([&] { return term.TextAt(kFoundRow, 33, 13) == "I FOUND IT!!!"; }))
          << term.Describe();
      EXPECT_FALSE(term.Cell(kFoundRow, 33).blink);
      EXPECT_FALSE(SetsSgrAttribute(term.Output(), 5));
    }
    ASSERT_TRUE(DismissFound(term));
    term.Send("q");
    EXPECT_EQ(term.WaitExit().exit_code, 0);
  }
}

// With eight colours a bright colour is bold. The poem's frame, yellow on brown, would be brown
// on brown without it: it stays bold even where bold may be struck twice (TERM=xterm, not known
// as xterm itself), and on the Linux console every bright shade and frame is bold.
TEST(ProgramInTerminal, EightColoursShowThePoemsFrameApartFromItsBackground) {
  for (const char* term_name : {"xterm", "linux"}) {
    SCOPED_TRACE(term_name);
    LaunchOptions options = QuorrandOptions();
    options.Set("TERM", term_name);
    VtermTerminal term(options);
    ASSERT_TRUE(ReachMenu(term));
    term.Send("f");
    ASSERT_TRUE(term.WaitForText("Extension: [")) << term.Describe();
    term.Send("\x1bp");
    ASSERT_TRUE(term.WaitForText("BIG AND SMALL")) << term.Describe();
    const TerminalCell frame = term.Cell(4, 34);  // the frame's corner, a dark shade
    EXPECT_EQ(frame.glyph, "\u2593");
    EXPECT_EQ(frame.fg_index, 3);
    EXPECT_EQ(frame.bg_index, 3);
    EXPECT_TRUE(frame.bold) << "brown on brown";
    const TerminalCell backdrop = term.Cell(1, 1);
    EXPECT_EQ(backdrop.bold, std::string_view(term_name) == "linux") << "light cyan";
  }
}

TEST(ProgramKeys, AltKeysInBothFormsOpenThePoemAndTheSecretWindow) {
  struct Case {
    const char* what;
    const char* lang;
    std::string alt_p, alt_w;
  };
  const Case cases[] = {
      {"Esc-prefixed", "C.UTF-8", "\x1bp", "\x1bw"},
      // Outside a UTF-8 locale a terminal may send Alt as the high bit of the byte.
      {"8-bit meta", "C", "\xf0", "\xf7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LaunchOptions options = QuorrandOptions();
    options.Set("LANG", c.lang);
    VtermTerminal term(options);
    ASSERT_TRUE(ReachMenu(term));
    term.Send("f");
    ASSERT_TRUE(term.WaitForText("Extension: [")) << term.Describe();

    term.Send(c.alt_p);  // in the name field
    EXPECT_TRUE(term.WaitForText("Poetry Window!")) << term.Describe();
    EXPECT_TRUE(term.WaitForText("BIG AND SMALL")) << term.Describe();
    term.Send("x");  // closes the poem and is not typed into the field
    ASSERT_TRUE(term.WaitFor([&] { return term.ScreenText().find("Poetry") == std::string::npos; }))
        << term.Describe();
    term.Send("ab\r");
    term.Send(c.alt_w);  // in the extension field
    EXPECT_TRUE(term.WaitForText("SECRET WINDOW!")) << term.Describe();
    term.Send("x");
    ASSERT_TRUE(term.WaitFor([&] { return term.ScreenText().find("SECRET") == std::string::npos; }))
        << term.Describe();
    term.Send("\r");
    // Neither key left anything in the fields.
    EXPECT_TRUE(WaitForMenu(term, " File: AB."));
    term.Send("q");
    EXPECT_EQ(term.WaitExit().exit_code, 0);
    // xterm was asked to send Alt as an Esc prefix, and is set back at the end.
    const std::size_t asked = term.Output().find("\x1b[?1036h");
    EXPECT_NE(asked, std::string::npos);
    EXPECT_NE(term.Output().find("\x1b[?1036l", asked), std::string::npos);
  }
}

TEST(ProgramKeys, InALatin1LocaleBytesAbove127AreLettersNotAltKeys) {
  // The locale need not be installed: its name says what the terminal speaks.
  LaunchOptions options = QuorrandOptions();
  options.Set("LANG", "fr_FR.ISO-8859-1");
  options.latin1 = true;
  VtermTerminal term(options);
  ASSERT_TRUE(ReachMenu(term));
  term.Send("f");
  ASSERT_TRUE(term.WaitForText("Extension: [")) << term.Describe();
  // In an ASCII locale these would be Alt+P (the poem from the name field), Alt+R (the poem
  // from the extension field) and Alt+W (the secret). Here they are o-grave and the division
  // sign, which code page 437 has, and eth, which it lacks.
  term.Send("a\xf0\xf2\xf7\r\xf2\xf7");
  ASSERT_TRUE(term.WaitForText("Extension: [\u00f2\u00f7 ]")) << term.Describe();
  EXPECT_TRUE(term.WaitForText("File Name: [a\u00f2\u00f7")) << term.Describe();
  term.Settle();
  EXPECT_EQ(term.ScreenText().find("Poetry"), std::string::npos) << term.Describe();
  EXPECT_EQ(term.ScreenText().find("SECRET"), std::string::npos) << term.Describe();
  term.Send("\r");
  ASSERT_TRUE(term.WaitFor([&] { return term.TextAt(kMenuRow, 41, 4) == "Quit"; }));
  term.Send("q");
  EXPECT_EQ(term.WaitExit().exit_code, 0);
}

TEST(ProgramKeys, ALoneEscEndsTheProgramAtOnce) {
  VtermTerminal term(QuorrandOptions());
  ASSERT_TRUE(ReachMenu(term));
  term.Settle();
  term.Send("\x1b");
  ASSERT_TRUE(term.WaitInputTaken()) << term.Describe();
  // The program waits a few tens of milliseconds for the rest of an escape sequence; a wait
  // of the order of a second would make Esc feel broken. Half a second after the program read
  // the Esc, the rest of a cursor key follows: by the program's own clock the Esc was alone,
  // however slowly the test itself gets to send it.
  const auto farewell = [&] { return term.TextAt(1, 1, 11) == "Hey, thanks"; };
  if (!term.WaitFor(farewell, milliseconds{500})) term.Send("[B");
  ASSERT_TRUE(term.WaitFor(farewell)) << term.Describe();
  EXPECT_EQ(term.WaitExit().exit_code, 0);
}

// The screen's text as one line: the rows that have any, trimmed and joined by blanks.
std::string Paragraph(const VtermTerminal& term) {
  std::string text;
  for (int row = 1; row <= term.Rows(); ++row) {
    std::string line = term.RowText(row);
    line.erase(0, line.find_first_not_of(' '));
    while (!line.empty() && line.back() == ' ') line.pop_back();
    if (!line.empty()) text += (text.empty() ? "" : " ") + line;
  }
  return text;
}

TEST(ProgramKeys, ATooSmallTerminalShowsANoticeAndDropsTheKeysTypedMeanwhile) {
  LaunchOptions options = QuorrandOptions();
  options.cols = 60;
  options.rows = 20;
  VtermTerminal term(options);
  ASSERT_TRUE(term.WaitForText("60x20")) << term.Describe();
  EXPECT_TRUE(term.WaitFor([&] {
    return Paragraph(term) ==
           "Quorrand needs a terminal of at least 80 columns and 25 rows; this one is 60x20. "
           "Enlarge the window to 80x25, or press Esc to leave.";
  })) << term.Describe();
  EXPECT_FALSE(term.WaitForText("Version 2.00", milliseconds{200}));
  // Not being xterm, the terminal is not asked to grow.
  EXPECT_EQ(term.Output().find("\x1b[8;"), std::string::npos);

  // Keys typed blind, that would pass both about pages, act on nothing.
  term.Send("xx");
  ASSERT_TRUE(term.WaitInputTaken()) << term.Describe();
  term.Resize(80, 25);
  ASSERT_TRUE(term.WaitForText("Version 2.00")) << term.Describe();
  EXPECT_FALSE(term.WaitForText("needs a terminal", milliseconds{0}));
  EXPECT_EQ(term.Cell(1, 1).glyph, "\u2591");
  ASSERT_TRUE(ReachMenu(term));

  // Too small again in the menu, and back.
  term.Resize(70, 25);
  ASSERT_TRUE(term.WaitForText("70x25")) << term.Describe();
  term.Send("q");  // not the menu's Quit
  ASSERT_TRUE(term.WaitInputTaken()) << term.Describe();
  term.Resize(80, 25);
  ASSERT_TRUE(WaitForMenu(term));
  term.Send("q");
  EXPECT_EQ(term.WaitExit().exit_code, 0);
}

TEST(ProgramKeys, EscOrCtrlCAtTheNoticeLeavesAtOnce) {
  const std::pair<const char*, const char*> cases[] = {{"Esc", "\x1b"}, {"Ctrl-C", "\x03"}};
  for (const auto& [what, key] : cases) {
    SCOPED_TRACE(what);
    LaunchOptions options = QuorrandOptions();
    options.rows = 24;
    VtermTerminal term(options);
    ASSERT_TRUE(term.WaitForText("press Esc to leave")) << term.Describe();
    term.Send(key);
    const ChildEnd end = term.WaitExit();
    ASSERT_TRUE(end.ended) << term.Describe();
    EXPECT_EQ(end.exit_code, 0);
    EXPECT_EQ(end.signal, 0);
    EXPECT_FALSE(term.AltScreen());
    EXPECT_TRUE(term.CursorVisible());
    ExpectModesRestored(term);
  }
}

TEST(ProgramKeys, TheTerminalsAnswersAreNeverKeysAndTheUsersCursorComesBack) {
  LaunchOptions options = QuorrandOptions();
  SetEnvironment(NamedTerminalCalled("xterm"), options);
  VtermTerminal term(options);
  // The question goes out with the set-up; the first frame does not wait for its answer.
  ASSERT_TRUE(term.WaitForOutput("\x1bP$q q\x1b\\")) << term.Describe();
  ASSERT_TRUE(ReachMenu(term));
  term.Send("f");
  ASSERT_TRUE(term.WaitForText("Extension: [")) << term.Describe();
  // A late answer, split where Esc P alone would be Alt+P (the poem) and its digits typing.
  term.Send("\x1bP1$r");
  ASSERT_TRUE(term.WaitInputTaken()) << term.Describe();
  term.Pump(milliseconds{150});
  term.Send("6 q\x1b\\");
  term.Send("ab\rc\r");
  ASSERT_TRUE(WaitForMenu(term, " File: AB.C"));
  EXPECT_FALSE(term.WaitForText("Poetry", milliseconds{0}));
  const std::size_t mark = term.Output().size();
  term.Send("q");
  EXPECT_EQ(term.WaitExit().exit_code, 0);
  // The last answer counts: the user's steady bar.
  EXPECT_NE(term.OutputSince(mark).find("\x1b[6 q"), std::string::npos) << term.Describe();
}

TEST(ProgramKeys, XtermIsAskedToGrowAndGetsItsSizeBackAtTheEnd) {
  const std::pair<const char*, int> ends[] = {{"the normal end", 0}, {"SIGTERM", SIGTERM}};
  for (const auto& [what, signal] : ends) {
    SCOPED_TRACE(what);
    LaunchOptions options = QuorrandOptions();
    options.rows = 24;
    SetEnvironment(NamedTerminalCalled("xterm"), options);
    VtermTerminal term(options);
    ASSERT_TRUE(term.WaitForOutput("\x1b[8;25;80t")) << term.Describe();
    // The emulator takes no window operations: the test grows it as xterm would.
    term.Resize(80, 25);
    ASSERT_TRUE(ReachMenu(term));
    // Asked once, however often the notice is drawn.
    term.Resize(70, 25);
    ASSERT_TRUE(term.WaitForText("70x25")) << term.Describe();
    term.Resize(80, 25);
    ASSERT_TRUE(WaitForMenu(term));

    // A stop gives the terminal back but keeps the size: the program goes on in it.
    std::size_t mark = term.Output().size();
    term.Kill(SIGTSTP);
    ASSERT_TRUE(term.WaitForOutput("\x1b[?1;1036;2004;7;12;25r", mark)) << term.Describe();
    term.Settle();
    EXPECT_EQ(term.OutputSince(mark).find("\x1b[8;"), std::string::npos) << term.Describe();
    term.Kill(SIGCONT);
    ASSERT_TRUE(WaitForMenu(term));

    mark = term.Output().size();
    if (signal != 0) {
      term.Kill(signal);
    } else {
      term.Send("q");
    }
    const ChildEnd end = term.WaitExit();
    ASSERT_TRUE(end.ended) << term.Describe();
    EXPECT_EQ(end.signal, signal);
    const std::string& out = term.Output();
    EXPECT_EQ(out.find("\x1b[8;25;80t"), out.rfind("\x1b[8;25;80t"));
    EXPECT_NE(term.OutputSince(mark).find("\x1b[8;24;80t"), std::string::npos) << term.Describe();
  }
}

}  // namespace
}  // namespace quorrand::testing
