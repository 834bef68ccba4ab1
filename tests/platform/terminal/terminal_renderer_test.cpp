#include "platform/terminal/terminal_renderer.h"

#include <gtest/gtest.h>

#include <string>

namespace quorrand {
namespace {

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
  EXPECT_NE(out.find("\x1b[0;97;44mZ"), std::string::npos);
  EXPECT_EQ(std::count(out.begin(), out.end(), ' '), kScreenCells - 1);
  EXPECT_TRUE(screen.known);
}

TEST(TerminalRenderer, ChangedCellsOnlyAndNothingWhenUnchanged) {
  const TerminalProfile profile = Profile();
  Frame frame = BlankFrame();
  frame.cursor_shape = 0x2000;  // hidden: no cursor moves in the output
  TerminalScreen screen = Showing(frame, profile);
  EXPECT_EQ(RenderFrame(screen, frame, profile), "");

  At(frame, 5, 10) = Cell{'X', 0x4E};
  EXPECT_EQ(RenderFrame(screen, frame, profile), kSyncOn + "\x1b[5;10H\x1b[0;93;41mX" + kSyncOff);

  // Adjacent changes share one move; a change elsewhere takes its own.
  At(frame, 7, 1) = Cell{'a', 0x07};
  At(frame, 7, 2) = Cell{'b', 0x07};
  At(frame, 9, 80) = Cell{'c', 0x70};
  EXPECT_EQ(RenderFrame(screen, frame, profile),
            kSyncOn + "\x1b[7;1H\x1b[0;37;40mab\x1b[9;80H\x1b[0;30;47mc" + kSyncOff);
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
            kSyncOn + "\x1b[4 q\x1b[3;40H" + profile.cursor_visible + kSyncOff);
  frame.cursor_col = 41;
  EXPECT_EQ(RenderFrame(screen, frame, profile), kSyncOn + "\x1b[3;41H" + kSyncOff);
  frame.cursor_shape = 0x0007;  // block, in the same place
  EXPECT_EQ(RenderFrame(screen, frame, profile), kSyncOn + "\x1b[2 q" + kSyncOff);
  frame.cursor_shape = 0x2007;  // hidden, keeping its lines
  EXPECT_EQ(RenderFrame(screen, frame, profile), kSyncOn + profile.cursor_invisible + kSyncOff);

  // Without cursor shapes no DECSCUSR is sent.
  profile.cursor_shapes = false;
  TerminalScreen plain;
  frame.cursor_shape = 0x0607;
  EXPECT_EQ(RenderFrame(plain, frame, profile).find(" q"), std::string::npos);
}

TEST(TerminalRenderer, CursorStylesOfTheShapes) {
  EXPECT_EQ(CursorStyle(0x0607), 4);  // underline
  EXPECT_EQ(CursorStyle(0x0B0C), 4);  // monochrome underline
  EXPECT_EQ(CursorStyle(0x0407), 4);  // half block: nearest is the underline
  EXPECT_EQ(CursorStyle(0x0007), 2);  // block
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
    const std::string expected = kSyncOn + "\x1b[1;1H\x1b[0;37;40m" + c.text + kSyncOff;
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
  // Two lines of at most 60 columns, around the middle rows.
  EXPECT_NE(out.find("\x1b[10;3HQuorrand needs a terminal of at least 80 columns and 25"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("\x1b[11;19Hrows; this one is 60x20."), std::string::npos) << out;
  // A later frame redraws from scratch.
  EXPECT_NE(RenderFrame(screen, BlankFrame(), profile).find(profile.clear_screen),
            std::string::npos);
  // Tiny terminals get what fits.
  TerminalScreen tiny;
  EXPECT_NE(RenderSizeNotice(tiny, 8, 3, profile).find("\x1b[1;1HQuorrand"), std::string::npos);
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
            "\x1b[0;96;40m9\x1b[0;37;40m   \x1b[0;30;44m \x1b[0m\r\n");
  EXPECT_EQ(RenderLastWords(frame, 0, 0, profile), "");
  // An empty row still ends its line.
  EXPECT_EQ(RenderLastWords(frame, 4, 4, profile), "\x1b[0m\r\n");
}

}  // namespace
}  // namespace quorrand
