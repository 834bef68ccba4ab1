// How the PC's text attributes look on a terminal: the VGA palette, its nearest entries in the
// 256-colour palette, and the SGR sequence that draws an attribute at each colour depth.
#pragma once

#include <cstdint>
#include <string>

#include "platform/pc_types.h"
#include "platform/vga_palette.h"

namespace quorrand {

// How many colours a terminal can show, from none to 24-bit.
enum class ColourDepth {
  kMonochrome,  // no colour: bold, faint, underline, reverse and blink only
  kAnsi8,       // eight colours; bright foregrounds shown bold
  kAnsi16,      // sixteen colours; bright foregrounds as SGR 90-97
  kPalette256,  // the xterm 256-colour palette, entries 16..255
  kTrueColour,  // 24-bit RGB
};

// The VGA text palette entry for PC colour `colour` (0..15).
Rgb VgaColour(int colour);

// The entry of the 256-colour palette nearest to `colour`, taken from the colour cube and the
// grey ramp (16..255) only: terminal themes redefine entries 0..15.
int NearestPaletteIndex(Rgb colour);

// A cell's look, as the SGR functions below take it: its ScreenAttr, with kGlyphNeverBold added
// for a glyph that is never drawn bold. A terminal whose font has no bold face strikes a bold
// glyph twice a pixel apart, and one that fills its cell (a shade, a block, a frame line) then
// reaches a pixel into the next cell, where it stays when only this cell is drawn again (and a
// multiplexer sends nothing for a cell written as it was): dotted lines are left where windows
// grew. Such a glyph keeps its intensity's other marks (it is never faint).
inline constexpr int kGlyphNeverBold = 0x100;

// The SGR sequence (ESC [ ... m) that draws `look` (an attribute, above) at `depth`, starting
// from a reset so that it does not depend on what was drawn before. With `blink` false the
// blink bit is not drawn (the caller blinks those cells itself). With `reset_apart` the reset
// is a sequence of its own, before the colours (mlterm drops the 24-bit colours of an SGR that
// starts with a reset).
std::string AttrSgr(int look, ColourDepth depth, bool blink, bool reset_apart = false);

// The SGR sequence that turns a terminal drawing `from` into one drawing `to`: only the parts
// that differ (a colour, bold, blink...), or the whole of AttrSgr where that is shorter. Empty
// when the two look alike at `depth`.
std::string AttrSgrChange(int from, int to, ColourDepth depth, bool blink,
                          bool reset_apart = false);

}  // namespace quorrand
