// The terminals whose answers to the start-up questions were measured, as a test terminal
// plays them: xterm, urxvt, st, a VTE terminal, tmux and screen (inside xterm), and one that
// answers nothing. Each row is what the real one sent back, byte for byte, and the environment
// it gives the programs run in it; AnswersOf makes the row the pseudo-terminal's responder
// (terminal_answers.h), so that libvterm's own answers never reach the program.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pty/terminal_answers.h"

namespace quorrand::testing {

struct NamedTerminal {
  const char* name;  // "xterm", "VTE", ..., "silent"
  // TERM and the other variables the terminal sets for what runs in it (tmux and screen pass
  // on XTERM_VERSION from the xterm they run in).
  std::vector<std::pair<std::string, std::string>> environment;
  // The answers, empty where the terminal sends none.
  std::string da1;        // to CSI c
  std::string da2;        // to CSI > c
  std::string xtversion;  // to CSI > 0 q
  // To DECRQM (CSI ? Pm $ p): the state of each private mode it reports (0..4); a terminal
  // that reports none has none here and answers no DECRQM.
  std::map<int, int> modes;
  std::string cursor_style;   // to DECRQSS for DECSCUSR (DCS $ q SP q ST)
  std::string cursor_colour;  // to OSC 12 ; ?
};

// Every measured terminal, then "silent" (no answer to any question).
const std::vector<NamedTerminal>& NamedTerminals();

// The row named `name`; fails (aborts) for a name not in the table.
const NamedTerminal& NamedTerminalCalled(std::string_view name);

// The answers of `terminal` to each question it was measured with (an empty answer where it
// gave none); other sequences are left to the emulator.
TerminalResponder AnswersOf(const NamedTerminal& terminal);

// What `terminal` sends back for everything in `output`, a program's bytes, in order.
std::string AnswersTo(const NamedTerminal& terminal, std::string_view output);

}  // namespace quorrand::testing
