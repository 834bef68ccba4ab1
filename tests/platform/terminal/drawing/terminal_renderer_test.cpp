#include "platform/terminal/drawing/terminal_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/cp437.h"
#include "pty/escaped_bytes.h"
#include "pty/terminal_emulator.h"

namespace quorrand {
namespace {

using testing::EscapedBytes;
using testing::TerminalEmulator;

const std::string kSyncOn = "\x1b[?2026h";
const std::string kSyncOff = "\x1b[?2026l";

TerminalProfile Profile(ColourDepth depth = ColourDepth::kAnsi16,
                        GlyphEncoding encoding = GlyphEncoding::kUtf8) {
  TerminalProfile profile;
  profile.depth = depth;
  profile.glyphs = MakeGlyphSet(encoding, "``aaffggjjkkllmmnnooqqssttuuvvwwxx~~");
  profile.enter_line_drawing = "\x0e";
  profile.exit_line_drawing = "\x0f";
  return profile;
}

Frame BlankFrame() {
  Frame frame;
  frame.cells.fill(Cell{' ', 0x07});
  return frame;
}

Cell& At(Frame& frame, int row, int col) {
  return frame.cells[static_cast<std::size_t>((row - 1) * kScreenCols + col - 1)];
}

// A screen that already shows `frame`.
TerminalScreen Showing(const Frame& frame, const TerminalProfile& profile) {
  TerminalScreen screen;
  RenderFrame(screen, frame, profile);
  return screen;
}

TEST(TerminalRenderer, FirstFrameClearsAndDrawsEveryCell) {
  const TerminalProfile profile = Profile();
  TerminalScreen screen;
  Frame frame = BlankFrame();
  At(frame, 25, 80) = Cell{'Z', 0x1F};
  const std::string out = RenderFrame(screen, frame, profile);
  ASSERT_EQ(out.substr(0, kSyncOn.size()), kSyncOn);
  EXPECT_EQ(out.substr(out.size() - kSyncOff.size()), kSyncOff);
  EXPECT_NE(out.find(profile.clear_screen), std::string::npos);
  EXPECT_NE(out.find("\x1b[97;44mZ"), std::string::npos);  // only the colours that change
  EXPECT_EQ(std::count(out.begin(), out.end(), ' '), kScreenCells - 1);
  EXPECT_TRUE(screen.known);
}

// Where the terminal erases in its colours, blanks to the end of a row are one erase, but only
// on a terminal as wide as the grid: on a wider one the erase would colour its columns past
// the grid. A run of blanks inside a row is erased where that is shorter on any width.
TEST(TerminalRenderer, BlanksAreErasedWithinTheGridOnly) {
  TerminalProfile profile = Profile();
  profile.erase_in_colour = true;
  Frame frame = BlankFrame();
  frame.cursor_shape = 0x2000;
  for (int col = 1; col <= kScreenCols; ++col) At(frame, 25, col) = Cell{' ', 0x70};
  At(frame, 25, 1) = Cell{'F', 0x70};
  for (int col = 1; col <= kScreenCols; ++col) At(frame, 12, col) = Cell{'x', 0x07};
  for (int col = 10; col <= 40; ++col) At(frame, 12, col) = Cell{' ', 0x17};
  const struct {
    int width;
    bool erases_row_end;
  } cases[] = {{kScreenCols, true}, {kScreenCols + 20, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    TerminalScreen screen = Showing(BlankFrame(), profile);
    screen.width = c.width;
    const std::string out = RenderFrame(screen, frame, profile);
    EXPECT_EQ(out.find("F\x1b[K") != std::string::npos, c.erases_row_end) << EscapedBytes(out);
    EXPECT_NE(out.find("\x1b[31X"), std::string::npos) << EscapedBytes(out);
  }
}

TEST(TerminalRenderer, ChangedCellsOnlyAndNothingWhenUnchanged) {
  const TerminalProfile profile = Profile();
  Frame frame = BlankFrame();
  frame.cursor_shape = 0x2000;  // hidden: no cursor moves in the output
  TerminalScreen screen = Showing(frame, profile);
  EXPECT_EQ(RenderFrame(screen, frame, profile), "");

  At(frame, 5, 10) = Cell{'X', 0x4E};
  // The hidden cursor is parked on the top row after the change.
  EXPECT_EQ(RenderFrame(screen, frame, profile),
            kSyncOn + "\x1b[5;10H\x1b[93;41mX\x1b[H" + kSyncOff);

  // Adjacent changes share one move; a change elsewhere takes its own.
  At(frame, 7, 1) = Cell{'a', 0x07};
  At(frame, 7, 2) = Cell{'b', 0x07};
  At(frame, 9, 80) = Cell{'c', 0x70};
  EXPECT_EQ(RenderFrame(screen, frame, profile),
            kSyncOn + "\x1b[7H\x1b[37;40mab\x1b[9;80H\x1b[30;47mc\x1b[H" + kSyncOff);
}

TEST(TerminalRenderer, ShadesBlocksAndFrameLinesAreNeverBold) {
  // Where bright is drawn bold, a bold glyph that fills its cell would reach into the next one
  // in a terminal that strikes it twice for bold: the shades, blocks and frame lines keep their
  // other marks, letters are bold. Where bold is only bright (the Linux console), or where the
  // glyph would be its background's colour without it, it stays bold.
  struct Case {
    ColourDepth depth;
    Cell cell;
    std::string sgr;
    bool struck_twice = true;
  };
  const Case cases[] = {
      {ColourDepth::kMonochrome, {'A', 0x0B}, "\x1b[0;1m"},
      {ColourDepth::kMonochrome, {0xB0, 0x1B}, "\x1b[0m"},  // the backdrop, light cyan on blue
      {ColourDepth::kMonochrome, {0xC4, 0x09}, "\x1b[0;4m"},  // light blue: underline only
      {ColourDepth::kMonochrome, {0xB2, 0x0F}, "\x1b[0m"},  // bright on black: not faint either
      {ColourDepth::kMonochrome, {'A', 0x07}, "\x1b[0;2m"},  // a letter under a shadow: faint
      {ColourDepth::kMonochrome, {0xB0, 0x1B}, "\x1b[0;1m", false},
      {ColourDepth::kMonochrome, {0xCD, 0x7F}, "\x1b[0;7m"},
      {ColourDepth::kAnsi8, {'A', 0x1E}, "\x1b[0;1;33;44m"},
      {ColourDepth::kAnsi8, {0xDB, 0x1E}, "\x1b[0;33;44m"},
      {ColourDepth::kAnsi8, {0xDB, 0x1E}, "\x1b[0;1;33;44m", false},
      {ColourDepth::kAnsi8, {0xB2, 0x6E}, "\x1b[0;1;33;43m"},  // yellow on brown: not hidden
      {ColourDepth::kAnsi16, {0xB0, 0x1B}, "\x1b[0;96;44m"},  // a colour of its own here
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(EscapedBytes(c.sgr));
    TerminalScreen screen;
    Frame frame = BlankFrame();
    frame.cursor_shape = 0x2000;
    frame.cells.fill(c.cell);
    TerminalProfile profile = Profile(c.depth);
    profile.bold_struck_twice = c.struck_twice;
    const std::string out = RenderFrame(screen, frame, profile);
    // The colours in force at the first glyph.
    const std::size_t glyph = out.find(profile.glyphs.text[c.cell.ch], out.find("\x1b[2J") + 4);
    const std::size_t sgr = out.rfind("\x1b[", glyph);
    EXPECT_EQ(EscapedBytes(out.substr(sgr, glyph - sgr)), EscapedBytes(c.sgr));
    EXPECT_EQ(RenderFrame(screen, frame, profile), "");
  }
}

// Without colours faint alone may not show (xterm draws it only on coloured text): a shadow on
// the backdrop's shade is blank, the letters under a shadow stay, and the screen remembers the
// frame as the program drew it, so that the same frame again sends nothing.
TEST(TerminalRenderer, MonochromeShadowsOnShadesAreBlank) {
  TerminalProfile profile = Profile(ColourDepth::kMonochrome);
  profile.bold_struck_twice = true;
  Frame frame = BlankFrame();
  frame.cursor_shape = 0x2000;
  frame.cells.fill(Cell{0xB0, 0x1B});  // the backdrop
  TerminalScreen screen = Showing(frame, profile);
  At(frame, 3, 10) = Cell{0xB0, 0x07};  // the shadow falls on the backdrop
  At(frame, 3, 11) = Cell{0xB2, 0x07};
  At(frame, 3, 12) = Cell{'A', 0x07};  // and on a letter
  At(frame, 3, 13) = Cell{0xB0, 0x0F};  // bright on black: no shadow
  EXPECT_EQ(EscapedBytes(RenderFrame(screen, frame, profile)),
            EscapedBytes(kSyncOn + "\x1b[3;10H\x1b[2m  A\x1b[0m\u2591\x1b[H" + kSyncOff));
  EXPECT_EQ(RenderFrame(screen, frame, profile), "");
  // In colour the shadow keeps the shade.
  const TerminalProfile colour = Profile();
  TerminalScreen coloured;
  EXPECT_NE(RenderFrame(coloured, frame, colour).find("\x1b[37;40m\u2591\u2593A"),
            std::string::npos);
}

TEST(TerminalRenderer, RepeatsRunsAndTakesTheShortestMoves) {
  TerminalProfile profile = Profile();
  profile.repeat = true;
  profile.repeat_any_character = true;
  Frame frame = BlankFrame();
  frame.cursor_shape = 0x2000;
  TerminalScreen screen = Showing(frame, profile);
  for (int col = 1; col <= 10; ++col) At(frame, 2, col) = Cell{0xCD, 0x07};  // ══════════
  for (int col = 20; col <= 25; ++col) At(frame, 2, col) = Cell{'x', 0x07};
  At(frame, 2, 28) = Cell{'y', 0x07};  // two unchanged blanks before it: written again
  At(frame, 2, 40) = Cell{'z', 0x07};  // far along the row: moved forward
  At(frame, 3, 1) = Cell{'a', 0x07};   // the next row's start
  At(frame, 3, 2) = Cell{'a', 0x07};   // too short a run to repeat
  EXPECT_EQ(RenderFrame(screen, frame, profile), kSyncOn +
                                                     "\x1b[2H\u2550\x1b[9b"
                                                     "\x1b[9Cx\x1b[5b"
                                                     "  y\x1b[11Cz"
                                                     "\r\naa\x1b[H" +
                                                     kSyncOff);
  // Without rep the glyphs go out one by one, the moves the same.
  profile.repeat = false;
  Frame blank = BlankFrame();
  blank.cursor_shape = 0x2000;
  TerminalScreen plain = Showing(blank, profile);
  const std::string out = RenderFrame(plain, frame, profile);
  EXPECT_EQ(out.find("b"), std::string::npos) << out;
  EXPECT_NE(out.find("xxxxxx  y"), std::string::npos) << out;
}

// Most terminals repeat only ASCII characters: there a run of lines goes out glyph by glyph,
// while a run of letters is still repeated.
TEST(TerminalRenderer, RepeatsOnlyAsciiWhereTheTerminalRepeatsNothingElse) {
  TerminalProfile profile = Profile();
  profile.repeat = true;
  Frame frame = BlankFrame();
  frame.cursor_shape = 0x2000;
  TerminalScreen screen = Showing(frame, profile);
  for (int col = 1; col <= 4; ++col) At(frame, 2, col) = Cell{0xCD, 0x07};
  for (int col = 5; col <= 10; ++col) At(frame, 2, col) = Cell{'x', 0x07};
  EXPECT_EQ(RenderFrame(screen, frame, profile),
            kSyncOn + "\x1b[2H\u2550\u2550\u2550\u2550x\x1b[5b\x1b[H" + kSyncOff);
}

// Frames with the runs of a real screen (backdrop, frames, blanks) and random changes between
// them look the same on a terminal with and without the repeat.
TEST(TerminalRenderer, RepeatedRunsShowAsTheCellsThemselves) {
  TerminalProfile with_rep = Profile(ColourDepth::kPalette256);
  with_rep.repeat = true;
  with_rep.repeat_any_character = true;
  const TerminalProfile without_rep = Profile(ColourDepth::kPalette256);
  std::mt19937 random(12);
  const std::uint8_t glyphs[] = {' ', 0xB0, 0xCD, 0xBA, 'A', 'b', 0xC4, 0xDB};
  const ScreenAttr attrs[] = {0x07, 0x1F, 0x3B, 0x70, 0x8E};
  Frame frame = BlankFrame();
  TerminalScreen screen_rep, screen_plain;
  TerminalEmulator rep(kScreenCols, kScreenRows), plain(kScreenCols, kScreenRows);
  std::size_t total_rep = 0, total_plain = 0;
  for (int round = 0; round < 40; ++round) {
    // Runs of one cell at random places, of random lengths.
    for (int run = 0; run < 30; ++run) {
      const Cell cell{glyphs[random() % sizeof glyphs], attrs[random() % std::size(attrs)]};
      const int start = static_cast<int>(random() % kScreenCells);
      const int length = static_cast<int>(random() % 100);
      for (int i = start; i < std::min(start + length, kScreenCells); ++i) {
        frame.cells[static_cast<std::size_t>(i)] = cell;
      }
    }
    frame.cursor_row = static_cast<int>(random() % kScreenRows) + 1;
    frame.cursor_col = static_cast<int>(random() % kScreenCols) + 1;
    const std::string bytes_rep = RenderFrame(screen_rep, frame, with_rep);
    const std::string bytes_plain = RenderFrame(screen_plain, frame, without_rep);
    rep.Feed(bytes_rep);
    plain.Feed(bytes_plain);
    ASSERT_EQ(rep.FirstDifference(plain), "") << "round " << round << "\n"
                                              << EscapedBytes(bytes_rep);
    total_rep += bytes_rep.size();
    total_plain += bytes_plain.size();
  }
  EXPECT_LT(total_rep, total_plain);
}

// The terminals the property below draws on: every colour depth, each encoding, with and
// without the repeat, the line-drawing set and the terminal's own blink.
struct PropertyTerminal {
  const char* name;
  TerminalProfile profile;
  bool latin1;  // the emulator reads Latin-1
};

std::vector<PropertyTerminal> PropertyTerminals() {
  const std::string acsc = "``aaffggjjkkllmmnnooqqssttuuvvwwxx~~";
  std::vector<PropertyTerminal> terminals;
  TerminalProfile profile;
  profile.glyphs = MakeGlyphSet(GlyphEncoding::kUtf8, acsc);
  profile.cursor_shapes = profile.cursor_colour = true;
  terminals.push_back({"true colour", profile, false});
  profile.depth = ColourDepth::kPalette256;
  profile.repeat = profile.repeat_any_character = true;
  terminals.push_back({"256 colours, any character repeated", profile, false});
  profile.depth = ColourDepth::kAnsi16;
  profile.repeat_any_character = false;
  profile.blink = false;
  terminals.push_back({"16 colours, ASCII repeated, no blink", profile, false});
  profile = TerminalProfile{};
  profile.depth = ColourDepth::kAnsi8;
  profile.glyphs = MakeGlyphSet(GlyphEncoding::kLatin1, acsc);
  profile.enter_line_drawing = "\x1b(0";
  profile.exit_line_drawing = "\x1b(B";
  terminals.push_back({"8 colours, Latin-1, line drawing", profile, true});
  profile.depth = ColourDepth::kMonochrome;
  profile.glyphs = MakeGlyphSet(GlyphEncoding::kAscii, "");
  profile.repeat = true;
  terminals.push_back({"monochrome ASCII", profile, false});
  return terminals;
}

// Changes a frame at random as a program does: runs of one cell (the backdrop, a frame's
// lines, blanks), single cells of any character and attribute, the cursor and its shape.
void ChangeAtRandom(Frame& frame, std::mt19937& random) {
  const std::uint8_t glyphs[] = {' ',  0x00, 0xB0, 0xB1, 0xB2, 0xDB, 0xCD, 0xBA, 0xC4,
                                 0xB3, 0xC9, 0xBC, 'A',  'z',  '~',  0x82, 0xFF};
  const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  for (int run = pick(6); run > 0; --run) {
    const Cell cell{glyphs[pick(std::size(glyphs))], static_cast<ScreenAttr>(pick(256))};
    const int start = pick(kScreenCells);
    const int end = std::min(kScreenCells, start + pick(120));
    for (int i = start; i < end; ++i) frame.cells[static_cast<std::size_t>(i)] = cell;
  }
  for (int single = pick(12); single > 0; --single) {
    frame.cells[static_cast<std::size_t>(pick(kScreenCells))] =
        Cell{static_cast<std::uint8_t>(pick(256)), static_cast<ScreenAttr>(pick(256))};
  }
  if (pick(3) == 0) {
    const std::uint16_t shapes[] = {0x0607, 0x0007, 0x0B0C, 0x2000, 0x2607};
    frame.cursor_shape = shapes[pick(std::size(shapes))];
    frame.cursor_row = pick(kScreenRows) + 1;
    frame.cursor_col = pick(kScreenCols) + 1;
  }
}

// What the frame's cells are on a true-colour UTF-8 terminal, from the code page and the VGA
// palette themselves: the glyph, the colours of the attribute, its blink bit.
void ExpectShowsTheFrame(const TerminalEmulator& shown, const Frame& frame) {
  const auto rgb = [](int colour) {
    const Rgb vga = VgaColour(colour);
    return static_cast<std::uint32_t>(vga.r) << 16 | static_cast<std::uint32_t>(vga.g) << 8 | vga.b;
  };
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int col = 1; col <= kScreenCols; ++col) {
      const Cell cell = frame.cells[static_cast<std::size_t>((row - 1) * kScreenCols + col - 1)];
      const testing::TerminalCell seen = shown.Cell(row, col);
      std::string glyph;
      AppendUtf8(glyph, cell.ch == 0 ? U' ' : Cp437ToUnicode(cell.ch));
      ASSERT_EQ(seen.glyph, glyph) << "row " << row << " col " << col;
      ASSERT_EQ(seen.fg, rgb(cell.attr & 0x0F)) << "row " << row << " col " << col;
      ASSERT_EQ(seen.bg, rgb((cell.attr >> 4) & 0x07)) << "row " << row << " col " << col;
      ASSERT_EQ(seen.blink, (cell.attr & 0x80) != 0) << "row " << row << " col " << col;
    }
  }
}

// After any sequence of frames the terminal shows the last one, exactly as a terminal that was
// sent that frame alone; and on a true-colour terminal (every tenth frame) exactly the cells of
// the grid. The cursor is where the frame has it, shown or hidden as its shape says. Now and
// then the size notice comes between two frames.
TEST(TerminalRenderer, AfterAnySequenceOfFramesTheTerminalShowsTheLastOne) {
  for (const PropertyTerminal& terminal : PropertyTerminals()) {
    SCOPED_TRACE(terminal.name);
    const TerminalProfile& profile = terminal.profile;
    std::mt19937 random(2024);
    TerminalEmulator shown(kScreenCols, kScreenRows, terminal.latin1);
    TerminalScreen screen;
    Frame frame = BlankFrame();
    for (int step = 0; step < 300; ++step) {
      ChangeAtRandom(frame, random);
      if (random() % 40 == 0) shown.Feed(RenderSizeNotice(screen, 60, 20, profile));
      const std::string bytes = RenderFrame(screen, frame, profile);
      shown.Feed(bytes);

      TerminalEmulator alone(kScreenCols, kScreenRows, terminal.latin1);
      TerminalScreen fresh;
      alone.Feed(RenderFrame(fresh, frame, profile));
      ASSERT_EQ(shown.FirstDifference(alone), "")
          << "frame " << step << ": " << EscapedBytes(bytes);
      const bool visible = !CursorHidden(frame.cursor_shape);
      ASSERT_EQ(shown.CursorVisible(), visible) << "frame " << step;
      if (visible) {
        ASSERT_EQ(shown.CursorPos(), std::make_pair(frame.cursor_row, frame.cursor_col))
            << "frame " << step;
      }
      if (profile.depth == ColourDepth::kTrueColour && step % 10 == 0) {
        ASSERT_NO_FATAL_FAILURE(ExpectShowsTheFrame(shown, frame)) << "frame " << step;
      }
    }
  }
}

TEST(TerminalRenderer, CursorPositionVisibilityAndShape) {
  TerminalProfile profile = Profile();
  profile.cursor_shapes = true;
  Frame frame = BlankFrame();
  frame.cursor_shape = 0x2000;
  TerminalScreen screen = Showing(frame, profile);
  EXPECT_FALSE(screen.cursor_shown);

  frame.cursor_shape = 0x0607;
  frame.cursor_row = 3;
  frame.cursor_col = 40;
  EXPECT_EQ(RenderFrame(screen, frame, profile),
            kSyncOn + "\x1b[3;40H" + profile.cursor_visible + "\x1b[3 q" + kSyncOff);
  frame.cursor_col = 41;
  EXPECT_EQ(RenderFrame(screen, frame, profile), kSyncOn + "\x1b[3;41H" + kSyncOff);
  frame.cursor_shape = 0x0007;  // block, in the same place
  EXPECT_EQ(RenderFrame(screen, frame, profile), kSyncOn + "\x1b[1 q" + kSyncOff);
  frame.cursor_shape = 0x2007;  // hidden, keeping its lines: parked on the top row
  EXPECT_EQ(RenderFrame(screen, frame, profile),
            kSyncOn + "\x1b[H" + profile.cursor_invisible + kSyncOff);
  // Hidden and parked, it is not moved again while nothing changes.
  EXPECT_EQ(RenderFrame(screen, frame, profile), "");
  // Shown again: the shape follows the terminal's string for a visible cursor, which may stop
  // the blink.
  frame.cursor_shape = 0x0007;
  EXPECT_EQ(RenderFrame(screen, frame, profile),
            kSyncOn + "\x1b[3;41H" + profile.cursor_visible + "\x1b[1 q" + kSyncOff);

  // Without cursor shapes no DECSCUSR is sent.
  profile.cursor_shapes = false;
  TerminalScreen plain;
  frame.cursor_shape = 0x0607;
  EXPECT_EQ(RenderFrame(plain, frame, profile).find(" q"), std::string::npos);
}

TEST(TerminalRenderer, CursorStylesOfTheShapes) {
  // Blinking, as a PC's cursor is.
  EXPECT_EQ(CursorStyle(0x0607), 3);  // underline
  EXPECT_EQ(CursorStyle(0x0B0C), 3);  // monochrome underline
  EXPECT_EQ(CursorStyle(0x0407), 3);  // half block: nearest is the underline
  EXPECT_EQ(CursorStyle(0x0007), 1);  // block
}

TEST(TerminalRenderer, CursorTakesTheColourOfTheTextUnderIt) {
  TerminalProfile profile = Profile();
  profile.cursor_colour = true;
  Frame frame = BlankFrame();
  frame.cursor_shape = 0x2000;
  TerminalScreen screen = Showing(frame, profile);
  At(frame, 3, 40) = Cell{'a', 0x1E};  // yellow on blue
  At(frame, 3, 41) = Cell{'b', 0x7E};  // yellow on grey: the same text colour
  At(frame, 3, 42) = Cell{'c', 0x17};  // light grey on blue
  RenderFrame(screen, frame, profile);
  frame.cursor_shape = 0x0607;
  frame.cursor_row = 3;
  frame.cursor_col = 40;
  EXPECT_NE(RenderFrame(screen, frame, profile).find("\x1b]12;#ffff55\x1b\\"), std::string::npos);
  frame.cursor_col = 41;
  EXPECT_EQ(RenderFrame(screen, frame, profile).find("\x1b]12"), std::string::npos);
  frame.cursor_col = 42;
  EXPECT_NE(RenderFrame(screen, frame, profile).find("\x1b]12;#aaaaaa\x1b\\"), std::string::npos);
  // A hidden cursor keeps the colour it had.
  frame.cursor_shape = 0x2007;
  frame.cursor_col = 40;
  EXPECT_EQ(RenderFrame(screen, frame, profile).find("\x1b]12"), std::string::npos);
}

TEST(TerminalRenderer, GlyphsPerEncoding) {
  Frame frame = BlankFrame();
  frame.cursor_shape = 0x2000;
  const std::uint8_t row[] = {0xC9, 0xCD, 0xBB, 0xB0, 'A', 0x82, 0xB3};  // ╔═╗░Aé│
  for (std::size_t i = 0; i < sizeof row; ++i) At(frame, 1, static_cast<int>(i) + 1).ch = row[i];

  struct Case {
    GlyphEncoding encoding;
    bool line_drawing;
    std::string text;
  };
  const Case cases[] = {
      {GlyphEncoding::kUtf8, true, "\u2554\u2550\u2557\u2591A\u00e9\u2502"},
      // Frames through the terminal's line-drawing set (double lines as single), shade as
      // the checker board, é from Latin-1 or as a plain e.
      {GlyphEncoding::kLatin1, true,
       "\x0elqka\x0f"
       "A\xe9\x0ex\x0f"},
      {GlyphEncoding::kAscii, true,
       "\x0elqka\x0f"
       "Ae\x0ex\x0f"},
      {GlyphEncoding::kAscii, false, "+=+#Ae|"},
  };
  for (const Case& c : cases) {
    TerminalProfile profile = Profile(ColourDepth::kAnsi16, c.encoding);
    if (!c.line_drawing) profile.glyphs = MakeGlyphSet(c.encoding, "");
    Frame blank = BlankFrame();
    blank.cursor_shape = frame.cursor_shape;
    TerminalScreen screen = Showing(blank, profile);
    const std::string out = RenderFrame(screen, frame, profile);
    // The colours of the blank screen are still in force.
    const std::string expected = kSyncOn + "\x1b[H" + c.text + "\x1b[H" + kSyncOff;
    EXPECT_EQ(out, expected) << "encoding " << int(c.encoding) << " line drawing "
                             << c.line_drawing;
  }
}

TEST(TerminalRenderer, AsciiFallbacksAreSingleBytesWithoutControlCodes) {
  for (const GlyphSet& set :
       {MakeGlyphSet(GlyphEncoding::kAscii, ""), MakeGlyphSet(GlyphEncoding::kLatin1, "")}) {
    for (int ch = 0; ch < 256; ++ch) {
      const std::string& text = set.text[static_cast<std::size_t>(ch)];
      ASSERT_EQ(text.size(), 1u) << ch;
      const auto byte = static_cast<unsigned char>(text[0]);
      EXPECT_TRUE(byte >= 0x20 && byte != 0x7F && (byte < 0x80 || byte >= 0xA0)) << ch;
    }
  }
}

TEST(TerminalRenderer, EncodingOfCodesets) {
  EXPECT_EQ(EncodingOfCodeset("UTF-8"), GlyphEncoding::kUtf8);
  EXPECT_EQ(EncodingOfCodeset("utf8"), GlyphEncoding::kUtf8);
  EXPECT_EQ(EncodingOfCodeset("ISO-8859-1"), GlyphEncoding::kLatin1);
  EXPECT_EQ(EncodingOfCodeset("ANSI_X3.4-1968"), GlyphEncoding::kAscii);
}

TEST(TerminalRenderer, SoftBlinkOffPhaseBlanksBlinkingCells) {
  VideoState video;
  video.cells[0] = Cell{'I', 0x8E};
  video.cells[1] = Cell{'!', 0x0E};
  const Frame on = MakeFrame(video, false);
  const Frame off = MakeFrame(video, true);
  EXPECT_EQ(on.cells[0], (Cell{'I', 0x8E}));
  EXPECT_EQ(off.cells[0], (Cell{' ', 0x8E}));
  EXPECT_EQ(off.cells[1], (Cell{'!', 0x0E}));
}

TEST(TerminalRenderer, SizeNoticeIsCentredAndForcesARepaint) {
  const TerminalProfile profile = Profile();
  TerminalScreen screen = Showing(BlankFrame(), profile);
  const std::string out = RenderSizeNotice(screen, 60, 20, profile);
  EXPECT_FALSE(screen.known);
  // Three lines of at most 60 columns, around the middle rows.
  EXPECT_NE(out.find("\x1b[9;3HQuorrand needs a terminal of at least 80 columns and 25"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("\x1b[10;3Hrows; this one is 60x20. Enlarge the window to 80x25, or"),
            std::string::npos)
      << out;
  // The hidden cursor is parked on the top row, where a window shrunk further scrolls nothing.
  EXPECT_TRUE(out.ends_with("\x1b[11;21Hpress Esc to leave.\x1b[H" + kSyncOff)) << out;
  // A later frame redraws from scratch.
  EXPECT_NE(RenderFrame(screen, BlankFrame(), profile).find(profile.clear_screen),
            std::string::npos);
  // Tiny terminals get what fits.
  TerminalScreen tiny;
  EXPECT_NE(RenderSizeNotice(tiny, 8, 3, profile).find("\x1b[HQuorrand"), std::string::npos);
}

TEST(TerminalRenderer, LastWordsInTheirColoursWithoutTrailingBlanksOnBlack) {
  const TerminalProfile profile = Profile();
  Frame frame = BlankFrame();
  const std::string farewell = "Bye";
  for (std::size_t i = 0; i < farewell.size(); ++i) {
    At(frame, 2, static_cast<int>(i) + 1) = Cell{static_cast<std::uint8_t>(farewell[i]), 0x0E};
  }
  At(frame, 3, 1) = Cell{'9', 0x0B};
  At(frame, 3, 5) = Cell{' ', 0x10};  // a blank on blue is kept
  EXPECT_EQ(RenderLastWords(frame, 2, 3, profile),
            "\x1b[0;93;40mBye\x1b[0m\r\n"
            "\x1b[0;96;40m9\x1b[37m   \x1b[30;44m \x1b[0m\r\n");
  EXPECT_EQ(RenderLastWords(frame, 0, 0, profile), "");
  // An empty row still ends its line.
  EXPECT_EQ(RenderLastWords(frame, 4, 4, profile), "\x1b[0m\r\n");
}

}  // namespace
}  // namespace quorrand
