#include "pty/named_terminals.h"

#include <cstdio>
#include <cstdlib>

namespace quorrand::testing {
namespace {

// Modes 1, 7 and 12 were not measured: where a terminal reports modes, they are given as it has
// them by default (normal cursor keys, automatic margins on, a steady cursor).
std::map<int, int> Reported(int meta_esc, int alternate, int paste, int sync, int cursor,
                            int blink = 2) {
  return {{1036, meta_esc}, {1049, alternate}, {2004, paste}, {2026, sync}, {25, cursor},
          {1, 2},           {7, 1},            {12, blink}};
}

std::vector<NamedTerminal> MakeTable() {
  const std::pair<std::string, std::string> in_xterm = {"XTERM_VERSION", "XTerm(379)"};
  return {
      {"xterm",
       {{"TERM", "xterm"}, in_xterm},
       "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c",
       "\x1b[>41;379;0c",
       "\x1bP>|XTerm(379)\x1b\\",
       Reported(2, 2, 2, 0, 1),
       "\x1bP1$r2 q\x1b\\",
       "\x1b]12;rgb:0000/0000/0000\x07"},
      {"urxvt",
       {{"TERM", "rxvt-unicode-256color"}, {"COLORTERM", "rxvt-xpm"}},
       "\x1b[?1;2c",
       "\x1b[>85;95;0c",
       "",
       Reported(0, 2, 2, 0, 1, 0),
       "",
       ""},
      {"st", {{"TERM", "st-256color"}}, "\x1b[?6c", "", "", {}, "",
       "\x1b]12;rgb:cccc/cccc/cccc\x07"},
      {"VTE",
       {{"TERM", "xterm-256color"}, {"VTE_VERSION", "7006"}, {"COLORTERM", "truecolor"}},
       "\x1b[?65;1;9c",
       "\x1b[>65;7006;1c",
       "",
       Reported(1, 2, 2, 4, 1),
       "\x1bP1$r0 q\x1b\\",
       "\x1b]12;rgb:ffff/ffff/ffff\x07"},
      {"tmux",
       {{"TERM", "tmux-256color"}, {"TMUX", "/tmp/tmux-1000/default,4242,0"}, in_xterm},
       "\x1b[?1;2c",
       "\x1b[>84;0;0c",
       "\x1bP>|tmux 3.3a\x1b\\",
       {},
       "",
       ""},
      {"screen",
       {{"TERM", "screen"}, {"STY", "4242.pts-0.host"}, in_xterm},
       "\x1b[?1;2c",
       "\x1b[>83;40900;0c",
       "",
       {},
       "",
       ""},
      {"silent", {{"TERM", "xterm-256color"}}, "", "", "", {}, "", ""},
  };
}

// The answer of `terminal` to the whole sequence `query`, or nullopt for a sequence that is not
// one of the questions measured.
std::optional<std::string> Answer(const NamedTerminal& terminal, std::string_view query) {
  if (query == "\x1b[c" || query == "\x1b[0c") return terminal.da1;
  if (query == "\x1b[>c" || query == "\x1b[>0c") return terminal.da2;
  if (query == "\x1b[>q" || query == "\x1b[>0q") return terminal.xtversion;
  if (query.starts_with("\x1b[?") && query.ends_with("$p")) {
    const std::string number(query.substr(3, query.size() - 5));
    if (terminal.modes.empty() || number.empty() ||
        number.find_first_not_of("0123456789") != std::string::npos) {
      return "";
    }
    const auto it = terminal.modes.find(std::atoi(number.c_str()));
    return "\x1b[?" + number + ";" + std::to_string(it != terminal.modes.end() ? it->second : 0) +
           "$y";
  }
  if (query == "\x1bP$q q\x1b\\") return terminal.cursor_style;
  if (query == "\x1b]12;?\x07" || query == "\x1b]12;?\x1b\\") return terminal.cursor_colour;
  return std::nullopt;
}

}  // namespace

const std::vector<NamedTerminal>& NamedTerminals() {
  static const std::vector<NamedTerminal> table = MakeTable();
  return table;
}

const NamedTerminal& NamedTerminalCalled(std::string_view name) {
  for (const NamedTerminal& terminal : NamedTerminals()) {
    if (terminal.name == name) return terminal;
  }
  std::fprintf(stderr, "no terminal called %.*s in the table\n", static_cast<int>(name.size()),
               name.data());
  std::abort();
}

TerminalResponder AnswersOf(const NamedTerminal& terminal) {
  return [&terminal](std::string_view sequence) { return Answer(terminal, sequence); };
}

std::string AnswersTo(const NamedTerminal& terminal, std::string_view output) {
  std::string answers;
  ControlSequenceSplitter splitter;
  splitter.Split(output, [&](std::string_view piece, bool sequence) {
    if (!sequence) return;
    if (std::optional<std::string> answer = Answer(terminal, piece)) answers += *answer;
  });
  return answers;
}

}  // namespace quorrand::testing
