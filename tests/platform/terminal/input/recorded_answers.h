// Every recorded terminal's answers with keys typed between them, and the answers described
// one a line, for the tests of those who read the terminal's answers among its keys.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/pc_keys.h"
#include "platform/pc_types.h"
#include "platform/terminal/input/terminal_answer.h"
#include "platform/terminal/input/terminal_tokens.h"
#include "pty/named_terminals.h"

namespace quorrand::testing {

// An answer as one line: "DA1 64;1", "mode 1036 2", "style 2", "version XTerm(379)".
inline std::string Described(const TerminalAnswer& answer) {
  std::string numbers;
  for (int n : answer.numbers) numbers += (numbers.empty() ? "" : ";") + std::to_string(n);
  using Kind = TerminalAnswer::Kind;
  switch (answer.kind) {
    case Kind::kDa1:
      return "DA1 " + numbers;
    case Kind::kDa2:
      return "DA2 " + numbers;
    case Kind::kVersion:
      return "version " + answer.text;
    case Kind::kMode:
      return "mode " + std::to_string(answer.numbers[0]) + " " + std::to_string(answer.numbers[1]);
    case Kind::kCursorStyle:
      return "style " + std::to_string(answer.number);
    case Kind::kCursorColour:
      return "colour " + answer.text;
  }
  return "";
}

inline std::vector<std::string> AnswersOf(std::string_view bytes) {
  std::vector<std::string> answers;
  for (const TerminalToken& token : Tokenize(bytes)) {
    if (auto answer = RecogniseAnswer(token)) answers.push_back(Described(*answer));
  }
  return answers;
}

// A recorded terminal's answers in the order the program asks, with keys typed before, between
// and after them, and what each consumer must make of it.
struct Interleaved {
  std::string bytes;
  std::string typed;                 // the typed keys' bytes, in order
  std::vector<KeyStroke> keys;       // and the keys they are
  std::vector<std::string> answers;  // the answers, described
};

inline Interleaved InterleavedAnswers(const NamedTerminal& terminal) {
  struct Typed {
    std::string bytes;
    KeyStroke key;
  };
  // A letter, an arrow, a lone Esc just before an answer, an Alt key, a character beyond ASCII.
  const Typed typed[] = {{"k", {'k', 0}},
                         {"\x1b[A", {0, kScanUp}},
                         {"\x1b", {kKeyEsc, 0}},
                         {"\x1bx", {0, kScanAltX}},
                         {"\xc3\xa9", {0x82, 0}}};
  std::vector<std::string> answers = {terminal.xtversion, terminal.da2};
  for (const auto& [mode, state] : terminal.modes) {
    answers.push_back("\x1b[?" + std::to_string(mode) + ";" + std::to_string(state) + "$y");
  }
  answers.push_back(terminal.cursor_style);
  answers.push_back(terminal.cursor_colour);
  answers.push_back(terminal.da1);
  Interleaved result;
  std::size_t next = 0;
  for (const std::string& answer : answers) {
    if (answer.empty()) continue;
    const Typed& key = typed[next++ % std::size(typed)];
    result.bytes += key.bytes + answer;
    result.typed += key.bytes;
    result.keys.push_back(key.key);
    for (const std::string& line : AnswersOf(answer)) result.answers.push_back(line);
  }
  return result;
}

}  // namespace quorrand::testing
