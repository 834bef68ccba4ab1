// How frames are drawn on one terminal: its colour depth, whether it blinks text itself and
// takes cursor shapes, its glyphs, and the terminfo strings that frames use. The terminal plan
// (terminal_plan.h) decides it once at start; the renderer only reads it. A new capability
// that frames use (a repeat-character string, a cursor colour) gets a field here.
#pragma once

#include <string>

#include "platform/terminal/drawing/terminal_colours.h"
#include "platform/terminal/drawing/terminal_glyphs.h"
#include "platform/terminal/drawing/terminal_sequences.h"

namespace quorrand {

// What the renderer needs to know about a terminal.
struct TerminalProfile {
  ColourDepth depth = ColourDepth::kTrueColour;
  bool blink = true;               // the terminal blinks SGR 5 text (else the devices blink it)
  bool cursor_shapes = false;      // the terminal takes DECSCUSR (CSI n SP q)
  bool repeat = false;             // it repeats the character before with CSI n b (terminfo rep)
  // It repeats any character, not only ASCII ones (as most terminals that take rep do).
  bool repeat_any_character = false;
  // Erasing the rest of a row (CSI K) leaves it blank in the background colour in force
  // (terminfo's bce), so that a row ending in blanks of one colour can end with it.
  bool erase_in_colour = false;
  bool cursor_colour = false;      // the terminal takes the cursor's colour
  // What goes before and after the colour ("#rrggbb") that sets it: OSC 12, or terminfo's Cs.
  std::string cursor_colour_start = std::string(kCursorColourPrefix);
  std::string cursor_colour_end = std::string(kStringTerminator);
  bool synchronized = true;        // frames are bracketed as synchronized output (mode 2026)
  // Its font may have no bold face, so that bold is struck twice a pixel apart (xterm's own
  // bitmap font, and a multiplexer that passes bold on to such a terminal): where bright is
  // bold, the glyphs that fill their cell are drawn without it (terminal_colours.h).
  bool bold_struck_twice = false;
  // An SGR that starts with a reset loses its 24-bit colours there (mlterm): the reset goes
  // alone (AttrSgr).
  bool sgr_reset_apart = false;
  GlyphSet glyphs;                 // the bytes for each character
  std::string enter_line_drawing;  // smacs
  std::string exit_line_drawing;   // rmacs
  std::string cursor_invisible = ResetPrivateMode(kCursorShownMode);  // civis
  std::string cursor_visible = SetPrivateMode(kCursorShownMode);      // cnorm
  std::string clear_screen = std::string(kHomeAndClear);  // clear (homes the cursor too)
};

}  // namespace quorrand
