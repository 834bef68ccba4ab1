// The kinds of terminal the program knows, one row each: how a kind is recognised (its answers
// to the questions asked at start, a variable of its environment, its TERM names) and what it
// takes (colours, blink, cursor shapes and colour, the palette, saving its private modes,
// repeats, synchronized output). The terminal plan (terminal_plan.h) reads its decisions from
// the row, and the terminal's own answers over it; a new terminal is one row here.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "platform/terminal/knowing/terminal_facts.h"

namespace quorrand {

// How a kind is given the VGA colours in its 16 palette entries, and its own given back.
enum class PaletteWay {
  kNone,          // it keeps its palette
  kOsc4,          // OSC 4, given back by OSC 104 (xterm; tmux keeps one for each pane)
  kLinuxConsole,  // ESC ] P, given back by ESC ] R
};

// How far a kind repeats the character before it (CSI n b).
enum class RepeatWay {
  kNever,         // not at all, whatever terminfo says (screen repeats ASCII at most)
  kTerminfo,      // where terminfo has rep, ASCII characters only
  kAscii,         // ASCII characters only, with or without terminfo's rep (tmux)
  kAnyCharacter,  // any character, the shades and lines too, with or without terminfo's rep
};

// Whether a kind takes something, or terminfo decides.
enum class Takes { kNo, kYes, kTerminfo };

struct TerminalKind {
  const char* name;  // as the manual page and the tests call it

  // --- How it is recognised. An answer wins over the environment, which wins over TERM.
  std::string_view version = {};  // the start of its XTVERSION text ("XTerm("); empty: none
  int da2 = -1;              // the first number of its DA2 answer; -1: none of its own
  // The second number of its DA2 answer, where the first is shared (kitty's 1;4000 and
  // Konsole's 1;115); -1: any.
  int da2_second = -1;
  // Its DA2 names it only together with its environment or TERM: the numbers are another's too
  // or change with its version (alacritty's 0;1700;1).
  bool da2_with_hints = false;
  // A DA1 answer of this one number (the class), from a kind that sends no DA2 (st's 6); -1:
  // none. Kinds that share one are told apart by their environment and TERM.
  int da1 = -1;
  // A variable that it sets in its environment ("VTE_VERSION"), or NAME=value where the value
  // tells (TERM_PROGRAM=WezTerm); empty: none.
  std::string_view environment = {};
  // Its TERM names: each matches TERM itself and TERM followed by '-' or '.' and more ("rxvt"
  // matches rxvt-unicode-256color). The longest match wins.
  std::span<const std::string_view> terms = {};

  // --- How it is asked at start (terminal_query.h).
  // It stands between the program and a terminal (tmux, screen): it is not asked for the
  // cursor shape, which screen passes on to the terminal outside, whose answer would be about
  // another cursor, and tmux answers not at all.
  bool multiplexer = false;
  // It prints parts of the sequences it does not know: it is asked DA1 alone.
  bool asked_da1_only = false;

  // --- What it takes.
  bool direct_colour = false;  // 24-bit colour, whatever COLORTERM says
  PaletteWay palette = PaletteWay::kNone;
  bool blinks = true;  // it blinks SGR 5 text itself (else the program blinks it)
  // Bold may be struck twice, a pixel apart (xterm's own bitmap font has no bold face; a
  // multiplexer passes bold on to the terminal outside, often an xterm). Elsewhere bold is a
  // bright colour or a bold face (the Linux console shows bold as bright and nothing else).
  bool bold_struck_twice = false;
  // It drops the colours of an SGR that starts with a reset (0;38;2;...): the reset is sent
  // alone (mlterm 3.9).
  bool sgr_reset_apart = false;
  Takes cursor_shapes = Takes::kTerminfo;  // DECSCUSR; kTerminfo: where terminfo has Ss
  // Its own default cursor shape (DECSCUSR), put back where neither the terminal said the
  // user's nor terminfo has Se: 0 is "the terminal's own default" where the kind takes that.
  int cursor_style = 0;
  bool cursor_colour = false;  // it takes the cursor's colour (OSC 12, or terminfo's Cs)
  // Where it takes no reset of the cursor's colour (OSC 112), its own default colour
  // ("rgb:cccc/cccc/cccc"), set again where the terminal did not say the user's (OSC 12 asked
  // at start) and terminfo has no Cr; empty: it takes OSC 112.
  std::string_view own_cursor_colour = {};
  // XTSAVE and XTRESTORE (CSI ? Pm s, CSI ? Pm r). Whether it reports its modes (DECRQM) needs
  // no column: every terminal is asked at start, and its answers say.
  bool saves_modes = false;
  bool reports_cursor = false;  // it answers DECRQSS for the cursor shape
  RepeatWay repeat = RepeatWay::kTerminfo;
  bool synchronized = false;  // synchronized output (mode 2026)
  bool window_ops = false;    // it takes CSI 8 t (grow the window)
  // Mode 1036 (the Meta key sends Esc) is on by default: what it goes back to where the
  // terminal neither saves nor reported it.
  bool meta_sends_escape = false;
};

// The kind of the terminal that `facts` describe: by its answers (XTVERSION, DA2, DA1), else
// by its environment (a multiplexer first: TMUX or STY stands between the program and the
// terminal that set the other variables), else by TERM, else plain. Pure.
const TerminalKind& KindOf(const TerminalFacts& facts);

// The environment variables the kinds are recognised by (GatherTerminalFacts reads these).
std::vector<std::string_view> KindEnvironmentNames();

}  // namespace quorrand
