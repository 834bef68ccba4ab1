#include "pty/named_terminals.h"

#include <cstdio>
#include <cstdlib>

namespace quorrand::testing {
namespace {

// The DECRQM answers measured, for 1036, 1049, 2004, 2026 and 25 in that order. Modes 1, 7 and
// 12 were not measured (but for kitty's 1 and 7, which are these): where a terminal reports
// modes, they are given as it has them by default (normal cursor keys, automatic margins on, a
// steady cursor).
std::map<int, int> Reported(int meta_esc, int alternate, int paste, int sync, int cursor,
                            int blink = 2) {
  return {{1036, meta_esc}, {1049, alternate}, {2004, paste}, {2026, sync}, {25, cursor},
          {1, 2},           {7, 1},            {12, blink}};
}

std::vector<NamedTerminal> MakeTable() {
  const std::pair<std::string, std::string> in_xterm = {"XTERM_VERSION", "XTerm(379)"};
  const std::map<int, int> vte_modes = Reported(1, 2, 2, 4, 1);
  return {
      {.name = "xterm",
       .environment = {{"TERM", "xterm"}, in_xterm},
       .da1 = "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c",
       .da2 = "\x1b[>41;379;0c",
       .xtversion = "\x1bP>|XTerm(379)\x1b\\",
       .modes = Reported(2, 2, 2, 0, 1),
       .cursor_style = "\x1bP1$r2 q\x1b\\",
       .cursor_colour = "\x1b]12;rgb:0000/0000/0000\x07",
       .colour_3 = "\x1b]4;3;rgb:cdcd/cdcd/0000\x07"},
      {.name = "urxvt",
       .environment = {{"TERM", "rxvt-unicode-256color"}, {"COLORTERM", "rxvt-xpm"}},
       .da1 = "\x1b[?1;2c",
       .da2 = "\x1b[>85;95;0c",
       .modes = Reported(0, 2, 2, 0, 1, 0),
       .colour_3 = "\x1b]4;3;rgb:cdcd/cdcd/0000\x07"},
      {.name = "st",
       .environment = {{"TERM", "st-256color"}},
       .da1 = "\x1b[?6c",
       .cursor_colour = "\x1b]12;rgb:cccc/cccc/cccc\x07",
       .colour_3 = "\x1b]4;3;rgb:cdcd/cdcd/0000\x07"},
      {.name = "xfce4-terminal",
       .environment = {{"TERM", "xterm-256color"},
                       {"VTE_VERSION", "7006"},
                       {"COLORTERM", "truecolor"}},
       .da1 = "\x1b[?65;1;9c",
       .da2 = "\x1b[>65;7006;1c",
       .modes = vte_modes,
       .cursor_style = "\x1bP1$r0 q\x1b\\",
       .cursor_colour = "\x1b]12;rgb:ffff/ffff/ffff\x07",
       .colour_3 = "\x1b]4;3;rgb:aaaa/5555/0000\x07"},
      // tmux and screen answer for themselves, never with the xterm outside.
      {.name = "tmux",
       .environment = {{"TERM", "tmux-256color"},
                       {"TMUX", "/tmp/tmux-1000/default,4242,0"},
                       in_xterm},
       .da1 = "\x1b[?1;2c",
       .da2 = "\x1b[>84;0;0c",
       .xtversion = "\x1bP>|tmux 3.3a\x1b\\"},
      {.name = "screen",
       .environment = {{"TERM", "screen"}, {"STY", "4242.pts-0.host"}, in_xterm},
       .da1 = "\x1b[?1;2c",
       .da2 = "\x1b[>83;40900;0c"},
      {.name = "kitty",
       .environment = {{"TERM", "xterm-kitty"}, {"KITTY_WINDOW_ID", "1"}},
       .da1 = "\x1b[?62;c",
       .da2 = "\x1b[>1;4000;26c",
       .xtversion = "\x1bP>|kitty(0.26.5)\x1b\\",
       .modes = Reported(0, 2, 2, 2, 1),
       .cursor_style = "\x1bP1$r1 q\x1b\\",
       .cursor_colour = "\x1b]12;rgb:cccc/cccc/cccc\x1b\\",
       .colour_3 = "\x1b]4;3;rgb:cece/cbcb/0000\x1b\\"},
      {.name = "Konsole",
       .environment = {{"TERM", "xterm-256color"}, {"KONSOLE_VERSION", "221203"}},
       .da1 = "\x1b[?62;1;4c",
       .da2 = "\x1b[>1;115;0c",
       .xtversion = "\x1bP>|Konsole 22.12.3\x1b\\",
       .colour_3 = "\x1b]4;3;rgb:b2b2/6868/1818\x07"},
      {.name = "alacritty",
       .environment = {{"TERM", "alacritty"}, {"ALACRITTY_WINDOW_ID", "1"}},
       .da1 = "\x1b[?6c",
       .da2 = "\x1b[>0;1700;1c",
       .cursor_colour = "\x1b]12;rgb:0000/0000/0000\x1b\\",
       .colour_3 = "\x1b]4;3;rgb:f0f0/c6c6/7474\x1b\\"},
      {.name = "mlterm",
       .environment = {{"TERM", "mlterm"}, {"MLTERM", "3.9.0"}},
       .da1 = "\x1b[?63;1;2;3;4;6;7;15;18;22;29c",
       .da2 = "\x1b[>24;279;0c",
       .modes = Reported(2, 2, 2, 0, 1),
       .cursor_style = "\x1bP1$r2 q\x1b\\",
       .colour_3 = "\x1b]4;3;rgb:cdcd/cdcd/0000\x1b\\"},
      // Its parser knows neither DECRQM nor strings: it prints a "p" for each DECRQM and the
      // inside of the DECRQSS question, on whichever screen is shown.
      {.name = "qterminal",
       .environment = {{"TERM", "xterm-256color"}},
       .da1 = "\x1b[?1;2c",
       .da2 = "\x1b[>0;115;0c",
       .prints = {{"DECRQM", "p"}, {"DECRQSS", "$q q"}}},
      {.name = "lxterminal",
       .environment = {{"TERM", "xterm-256color"}, {"VTE_VERSION", "7006"}},
       .da1 = "\x1b[?65;1;9c",
       .da2 = "\x1b[>65;7006;1c",
       .modes = vte_modes,
       .cursor_style = "\x1bP1$r0 q\x1b\\",
       .cursor_colour = "\x1b]12;rgb:aaaa/aaaa/aaaa\x1b\\",
       .colour_3 = "\x1b]4;3;rgb:aaaa/5555/0000\x1b\\"},
      {.name = "terminology",
       .environment = {{"TERM", "xterm-256color"},
                       {"TERMINOLOGY", "1"},
                       {"TERM_PROGRAM", "terminology"}},
       .da1 = "\x1b[?64;1;9;15;18;21;22c",
       .da2 = "\x1b[>61;337;0c",
       .xtversion = "\x1bP>|terminology 1.13.0\x1b\\",
       .cursor_colour = "\x1b]12;rgb:ffff/ffff/ffff\x1b\\"},
      {.name = "silent", .environment = {{"TERM", "xterm-256color"}}},
  };
}

// The DECRQM answer of `terminal` to `query` (CSI ? Pm $ p).
std::string ModeAnswer(const NamedTerminal& terminal, std::string_view query) {
  const std::string number(query.substr(3, query.size() - 5));
  if (terminal.modes.empty() || number.empty() ||
      number.find_first_not_of("0123456789") != std::string::npos) {
    return "";
  }
  const auto it = terminal.modes.find(ParameterNumbers(number)[0]);
  return "\x1b[?" + number + ";" + std::to_string(it != terminal.modes.end() ? it->second : 0) +
         "$y";
}

// One of the questions measured: its name, whether a whole sequence asks it, and a terminal's
// answer to that sequence.
struct Question {
  const char* name;
  bool (*asks)(std::string_view sequence);
  std::string (*answer)(const NamedTerminal& terminal, std::string_view sequence);
};

using Seq = std::string_view;
using Row = const NamedTerminal&;
const Question kQuestions[] = {
    {"DA1", [](Seq s) { return s == "\x1b[c" || s == "\x1b[0c"; },
     [](Row t, Seq) { return t.da1; }},
    {"DA2", [](Seq s) { return s == "\x1b[>c" || s == "\x1b[>0c"; },
     [](Row t, Seq) { return t.da2; }},
    {"XTVERSION", [](Seq s) { return s == "\x1b[>q" || s == "\x1b[>0q"; },
     [](Row t, Seq) { return t.xtversion; }},
    {"DECRQM", [](Seq s) { return s.starts_with("\x1b[?") && s.ends_with("$p"); }, ModeAnswer},
    {"DECRQSS", [](Seq s) { return s == "\x1bP$q q\x1b\\"; },
     [](Row t, Seq) { return t.cursor_style; }},
    {"OSC 12", [](Seq s) { return s == "\x1b]12;?\x07" || s == "\x1b]12;?\x1b\\"; },
     [](Row t, Seq) { return t.cursor_colour; }},
    {"OSC 4", [](Seq s) { return s == "\x1b]4;3;?\x07" || s == "\x1b]4;3;?\x1b\\"; },
     [](Row t, Seq) { return t.colour_3; }},
};

// What `terminal` does with the whole sequence `sequence`, or nullopt for a sequence that is
// not one of the questions measured.
std::optional<TerminalResponse> Answer(const NamedTerminal& terminal, std::string_view sequence) {
  for (const Question& question : kQuestions) {
    if (!question.asks(sequence)) continue;
    const auto printed = terminal.prints.find(question.name);
    return TerminalResponse(question.answer(terminal, sequence),
                          printed != terminal.prints.end() ? printed->second : "");
  }
  return std::nullopt;
}

}  // namespace

std::string NamedTerminal::Variable(std::string_view variable) const {
  for (const auto& [set, value] : environment) {
    if (set == variable) return value;
  }
  return "";
}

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
  for (const std::string& answer : EachAnswerTo(terminal, output)) answers += answer;
  return answers;
}

std::vector<std::string> EachAnswerTo(const NamedTerminal& terminal, std::string_view output) {
  std::vector<std::string> answers;
  ControlSequenceSplitter splitter;
  splitter.Split(output, [&](std::string_view piece, bool sequence) {
    if (!sequence) return;
    std::optional<TerminalResponse> answer = Answer(terminal, piece);
    if (answer && !answer->reply.empty()) answers.push_back(std::move(answer->reply));
  });
  return answers;
}

std::vector<std::pair<std::string, std::optional<std::string>>> EnvironmentOf(
    const NamedTerminal& terminal) {
  return {terminal.environment.begin(), terminal.environment.end()};
}

void SetEnvironment(const NamedTerminal& terminal, LaunchOptions& options) {
  for (const auto& [name, value] : terminal.environment) options.Set(name, value);
}

void RunIn(const NamedTerminal& terminal, LaunchOptions& options) {
  SetEnvironment(terminal, options);
  options.responder = AnswersOf(terminal);
}

}  // namespace quorrand::testing
