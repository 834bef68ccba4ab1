#include "platform/terminal/drawing/terminal_colours.h"

#include <gtest/gtest.h>

namespace quorrand {
namespace {

TEST(TerminalColours, EachPcColourHasItsNearestPaletteEntryOutsideTheThemeColours) {
  // Worked out by hand from the cube levels 00/5F/87/AF/D7/FF and the grey ramp 08..EE.
  const int expected[16] = {16,  19, 34, 37, 124, 127, 130, 248,
                            240, 63, 83, 87, 203, 207, 227, 231};
  for (int colour = 0; colour < 16; ++colour) {
    EXPECT_EQ(NearestPaletteIndex(VgaColour(colour)), expected[colour]) << "colour " << colour;
  }
}

TEST(TerminalColours, TrueColourTerminalsGetTheVgaPalette) {
  // The sixteen text colours of a VGA card, as the terminal is sent them: brown is not dark
  // yellow, the bright colours add 0x55.
  const char* const expected[16] = {
      "0;0;0",     "0;0;170",     "0;170;0",    "0;170;170",   "170;0;0",   "170;0;170",
      "170;85;0",  "170;170;170", "85;85;85",   "85;85;255",   "85;255;85", "85;255;255",
      "255;85;85", "255;85;255",  "255;255;85", "255;255;255",
  };
  for (int colour = 0; colour < 16; ++colour) {
    const auto attr = static_cast<ScreenAttr>(colour);
    EXPECT_EQ(AttrSgr(attr, ColourDepth::kTrueColour, true),
              std::string("\x1b[0;38;2;") + expected[colour] + ";48;2;0;0;0m")
        << "colour " << colour;
  }
  // And as a background (bits 4-6): the dark half.
  EXPECT_EQ(AttrSgr(0x60, ColourDepth::kTrueColour, true), "\x1b[0;38;2;0;0;0;48;2;170;85;0m");
}

TEST(TerminalColours, SgrPerDepth) {
  struct Case {
    ScreenAttr attr;
    ColourDepth depth;
    bool blink;
    const char* sgr;
  };
  const Case cases[] = {
      // Light grey on black: explicit colours, never the terminal's defaults (39/49).
      {0x07, ColourDepth::kTrueColour, true, "\x1b[0;38;2;170;170;170;48;2;0;0;0m"},
      {0x07, ColourDepth::kPalette256, true, "\x1b[0;38;5;248;48;5;16m"},
      {0x07, ColourDepth::kAnsi16, true, "\x1b[0;37;40m"},
      {0x07, ColourDepth::kAnsi8, true, "\x1b[0;37;40m"},
      // Yellow on blue: the PC's blue is ANSI 4, its brown/yellow is ANSI 3.
      {0x1E, ColourDepth::kAnsi16, true, "\x1b[0;93;44m"},
      {0x1E, ColourDepth::kAnsi8, true, "\x1b[0;1;33;44m"},
      {0x1E, ColourDepth::kPalette256, true, "\x1b[0;38;5;227;48;5;19m"},
      // Red on cyan, blinking; without terminal blink the bit is left out.
      {0xB4, ColourDepth::kAnsi16, true, "\x1b[0;5;31;46m"},
      {0xB4, ColourDepth::kAnsi16, false, "\x1b[0;31;46m"},
      {0xCE, ColourDepth::kTrueColour, true, "\x1b[0;5;38;2;255;255;85;48;2;170;0;0m"},
      // Monochrome: light background -> reverse, bright -> bold, blue -> underline, blink,
      // black behind a foreground that is not bright (a shadow) -> faint.
      {0x07, ColourDepth::kMonochrome, true, "\x1b[0;2m"},
      {0x0E, ColourDepth::kMonochrome, true, "\x1b[0;1m"},  // bright on black: not faint
      {0x17, ColourDepth::kMonochrome, true, "\x1b[0m"},
      {0x70, ColourDepth::kMonochrome, true, "\x1b[0;7m"},
      {0x37, ColourDepth::kMonochrome, true, "\x1b[0;7m"},  // the menu bar's selection
      {0x3F, ColourDepth::kMonochrome, true, "\x1b[0;1;7m"},
      {0x2F, ColourDepth::kMonochrome, true, "\x1b[0;1m"},  // green is not light
      {0x0F, ColourDepth::kMonochrome, true, "\x1b[0;1m"},
      {0x01, ColourDepth::kMonochrome, true, "\x1b[0;2;4m"},
      {0x19, ColourDepth::kMonochrome, true, "\x1b[0;1;4m"},
      {0xF0, ColourDepth::kMonochrome, true, "\x1b[0;5;7m"},
      {0x1F, ColourDepth::kMonochrome, true, "\x1b[0;1m"},  // blue background is not light
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AttrSgr(c.attr, c.depth, c.blink), c.sgr)
        << "attr " << std::hex << int(c.attr) << " depth " << int(c.depth) << " blink " << c.blink;
  }
}

// mlterm drops the 24-bit colours of an SGR that starts with a reset: there the reset goes
// alone; a change without a reset is as elsewhere.
TEST(TerminalColours, TheResetApartFromTheColoursWhereTheTerminalNeedsIt) {
  EXPECT_EQ(AttrSgr(0xCE, ColourDepth::kTrueColour, true, true),
            "\x1b[0m\x1b[5;38;2;255;255;85;48;2;170;0;0m");
  EXPECT_EQ(AttrSgr(0x07, ColourDepth::kMonochrome, true, true), "\x1b[0;2m");
  EXPECT_EQ(AttrSgrChange(0x1E, 0x1F, ColourDepth::kTrueColour, true, true),
            "\x1b[38;2;255;255;255m");
}

TEST(TerminalColours, SgrChangesOnlyWhatDiffers) {
  struct Case {
    ScreenAttr from, to;
    ColourDepth depth;
    bool blink;
    const char* sgr;
  };
  const Case cases[] = {
      {0x1E, 0x1E, ColourDepth::kPalette256, true, ""},
      {0x1E, 0x1F, ColourDepth::kPalette256, true, "\x1b[38;5;231m"},  // the foreground alone
      {0x1E, 0x3E, ColourDepth::kPalette256, true, "\x1b[48;5;37m"},   // the background alone
      {0x1E, 0x70, ColourDepth::kPalette256, true, "\x1b[38;5;16;48;5;248m"},
      {0x1E, 0x9E, ColourDepth::kAnsi16, true, "\x1b[5m"},  // blink on, and off again
      {0x9E, 0x1E, ColourDepth::kAnsi16, true, "\x1b[25m"},
      {0x07, 0x87, ColourDepth::kAnsi16, false, ""},       // blink not drawn: they look alike
      {0x07, 0x0F, ColourDepth::kAnsi8, true, "\x1b[1m"},  // bright as bold, and back
      {0x0F, 0x07, ColourDepth::kAnsi8, true, "\x1b[22m"},
      {0x17, 0x70, ColourDepth::kMonochrome, true, "\x1b[7m"},
      {0x09, 0x0F, ColourDepth::kMonochrome, true, "\x1b[24m"},
      {0x12, 0x14, ColourDepth::kMonochrome, true, ""},  // colours alike in monochrome
      // Faint (a shadow) on, and from faint to bold: SGR 22 ends faint and bold alike.
      {0x17, 0x07, ColourDepth::kMonochrome, true, "\x1b[2m"},
      {0x01, 0x09, ColourDepth::kMonochrome, true, "\x1b[22;1m"},
      // Where starting from a reset is shorter, the whole sequence.
      {0x11, 0x17, ColourDepth::kMonochrome, true, "\x1b[0m"},
      {0x89, 0x70, ColourDepth::kMonochrome, true, "\x1b[0;7m"},
      {0x1B, 0x07, ColourDepth::kMonochrome, true, "\x1b[0;2m"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AttrSgrChange(c.from, c.to, c.depth, c.blink), c.sgr)
        << std::hex << int(c.from) << " to " << int(c.to) << " depth " << int(c.depth);
  }
}

}  // namespace
}  // namespace quorrand
