// The terminals whose answers to the start-up questions were measured, as a test terminal
// plays them (tmux and screen inside xterm), and one that answers nothing. Each row is
// what the real one sent back, byte for byte, what it printed of the questions it did not
// understand, and the environment it gives the programs run in it. The plan, query, end-to-end
// tests and the benchmarks all take their terminals from here; AnswersOf makes a row the
// pseudo-terminal's responder (terminal_answers.h), so that libvterm's own answers never reach
// the program. A new terminal is one more row.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pty/pty_terminal.h"
#include "pty/terminal_answers.h"

namespace quorrand::testing {

struct NamedTerminal {
  const char* name;  // "xterm", "xfce4-terminal", ..., "silent"
  // TERM and the other variables the terminal sets for what runs in it (tmux and screen pass
  // on XTERM_VERSION from the xterm they run in).
  std::vector<std::pair<std::string, std::string>> environment;
  // The answers, empty where the terminal sends none.
  std::string da1 = "";        // to CSI c
  std::string da2 = "";        // to CSI > c
  std::string xtversion = "";  // to CSI > 0 q
  // To DECRQM (CSI ? Pm $ p): the state of each private mode it reports (0..4, 0 for a mode not
  // here); a terminal that reports none has none here and answers no DECRQM.
  std::map<int, int> modes = {};
  std::string cursor_style = "";   // to DECRQSS for DECSCUSR (DCS $ q SP q ST)
  std::string cursor_colour = "";  // to OSC 12 ; ?
  std::string colour_3 = "";       // to OSC 4 ; 3 ; ? (colour 3 of its palette)
  // What it prints on its screen in place of a question it does not understand, by the
  // question's name ("DECRQM", "DECRQSS"); it prints nothing of the others.
  std::map<std::string, std::string> prints = {};

  // The value of `variable` in its environment, empty when it sets none.
  std::string Variable(std::string_view variable) const;
};

// Every measured terminal, then "silent" (no answer to any question).
const std::vector<NamedTerminal>& NamedTerminals();

// The row named `name`; fails (aborts) for a name not in the table.
const NamedTerminal& NamedTerminalCalled(std::string_view name);

// The answers of `terminal` to each question it was measured with (an empty answer where it
// gave none), with what it prints of it; other sequences are left to the emulator.
TerminalResponder AnswersOf(const NamedTerminal& terminal);

// What `terminal` sends back for everything in `output`, a program's bytes, in order.
std::string AnswersTo(const NamedTerminal& terminal, std::string_view output);
// The same, each answer apart (none for a question it leaves unanswered).
std::vector<std::string> EachAnswerTo(const NamedTerminal& terminal, std::string_view output);

// The variables `terminal` sets, TERM among them, as LaunchOptions::environment has them.
std::vector<std::pair<std::string, std::optional<std::string>>> EnvironmentOf(
    const NamedTerminal& terminal);

// Changes `options` to run in `terminal`'s environment (the emulator answering for it).
void SetEnvironment(const NamedTerminal& terminal, LaunchOptions& options);

// Changes `options` to run in `terminal`: its environment set, its answers given.
void RunIn(const NamedTerminal& terminal, LaunchOptions& options);

}  // namespace quorrand::testing
