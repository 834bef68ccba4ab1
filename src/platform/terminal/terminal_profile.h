// Which profile a terminal gets: its colour depth, whether it blinks text and takes cursor
// shapes, and its glyphs, decided from what terminfo and the environment say about it.
#pragma once

#include <string>

#include "platform/terminal/terminal_glyphs.h"
#include "platform/terminal/terminal_renderer.h"

namespace quorrand {

// What is known about the user's terminal.
struct TerminalFacts {
  std::string term;                               // TERM
  std::string colorterm;                          // COLORTERM
  bool no_color = false;                          // NO_COLOR is set and not empty
  bool kitty = false;                             // KITTY_WINDOW_ID is set
  bool vte = false;                               // VTE_VERSION is set
  bool konsole = false;                           // KONSOLE_VERSION is set
  int colours = -1;                               // terminfo colors (-1 or -2 when absent)
  bool has_cursor_style = false;                  // terminfo has Ss
  GlyphEncoding encoding = GlyphEncoding::kUtf8;  // the locale's character encoding
  std::string acsc;                               // terminfo acsc, empty without line drawing
  std::string smacs, rmacs;  // enter and leave line drawing (terminfo smacs, rmacs)
  std::string civis, cnorm;  // cursor invisible and normal (empty: the ANSI sequences)
  std::string clear;         // clear the screen and home (empty: the ANSI sequence)
};

// How many colours the terminal gets: none with NO_COLOR or without colours, 24-bit when
// COLORTERM says so, else the palette that terminfo reports.
ColourDepth ChooseColourDepth(const TerminalFacts& facts);

// True when the terminal blinks SGR 5 text itself (terminals known not to are blinked by the
// program).
bool BlinksText(const TerminalFacts& facts);

// True when the terminal takes cursor shapes (DECSCUSR).
bool TakesCursorShapes(const TerminalFacts& facts);

// The renderer's profile for the terminal.
TerminalProfile MakeTerminalProfile(const TerminalFacts& facts);

}  // namespace quorrand
