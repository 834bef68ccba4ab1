// The terminal's input over a slow link: an answer that pauses anywhere, for up to the answers'
// time-out, never becomes keys, and is dropped when it pauses longer; a lone Esc stays quick
// except while an answer the program asked for is still awaited.
#include "platform/terminal/input/terminal_input.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/pc_keys.h"
#include "pty/escaped_bytes.h"
#include "pty/named_terminals.h"
#include "recorded_answers.h"

namespace quorrand {
namespace {

using namespace std::chrono_literals;
using Clock = TerminalInput::Clock;
using testing::EscapedBytes;

// A pause a little shorter than an answer may take (the margin is for a loaded machine), and one
// longer.
constexpr Clock::duration kShortPause = TerminalInput::kAnswerTimeout - 500ms;
constexpr Clock::duration kLongPause = TerminalInput::kAnswerTimeout + 500ms;

// The terminal's input, read from nothing: bytes come in through Decode.
class SlowLink {
 public:
  explicit SlowLink(bool awaiting) {
    input_.Open(-1, InputEncoding{}, {});
    if (awaiting) input_.AwaitAnswer(TerminalAnswer::Kind::kDa1, Clock::now() + 1h);
  }
  // `bytes` arrive, then nothing for `pause`.
  void Arrive(std::string_view bytes, Clock::duration pause) {
    input_.Decode(bytes);
    input_.TimeOut(Clock::now() + pause);
  }
  std::vector<KeyStroke> Keys() {
    std::vector<KeyStroke> keys;
    for (KeyStroke key; input_.TakeKey(key);) keys.push_back(key);
    return keys;
  }
  std::vector<std::string> Answers() {
    std::vector<std::string> answers;
    for (TerminalAnswer answer; input_.TakeAnswer(answer);) {
      answers.push_back(testing::Described(answer));
    }
    return answers;
  }
  TerminalInput& Input() { return input_; }

 private:
  TerminalInput input_;
};

TEST(TerminalInput, RecordedAnswersPausingAnywhereAmongTypedKeysGiveExactlyTheKeys) {
  for (const testing::NamedTerminal& terminal : testing::NamedTerminals()) {
    SCOPED_TRACE(terminal.name);
    const testing::Interleaved all = testing::InterleavedAnswers(terminal);
    if (all.bytes.empty()) continue;
    // A pause at any one byte, and a pause after every byte.
    for (std::size_t cut = 0; cut <= all.bytes.size(); ++cut) {
      SlowLink link(true);
      link.Arrive(std::string_view(all.bytes).substr(0, cut), kShortPause);
      link.Arrive(std::string_view(all.bytes).substr(cut), kLongPause);
      EXPECT_EQ(link.Keys(), all.keys) << cut << ": " << EscapedBytes(all.bytes.substr(0, cut));
      EXPECT_EQ(link.Answers(), all.answers) << cut;
    }
    SlowLink link(true);
    for (char byte : all.bytes) link.Arrive(std::string_view(&byte, 1), kShortPause);
    link.Arrive("", kLongPause);
    EXPECT_EQ(link.Keys(), all.keys);
    EXPECT_EQ(link.Answers(), all.answers);
  }
}

TEST(TerminalInput, AnAnswerThatCanBeNothingElseWaitsEvenWhenNoneIsAwaited) {
  struct Case {
    const char* what;
    std::vector<std::string> pieces;  // a short pause after each but the last
  };
  // X and Y typed around xterm's DA2, its version and its cursor colour, each cut in two.
  const Case cases[] = {
      {"after the marker", {"X\x1b[>41;", "379;0cY"}},
      {"after the intermediate", {"X\x1b[?1036;2$", "yY"}},
      {"inside a device control string", {"X\x1bP>|XTe", "rm(379)\x1b\\Y"}},
      {"between Esc and the backslash of ST", {"X\x1b]12;rgb:0/0/0\x1b", "\\Y"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SlowLink link(false);
    for (std::size_t i = 0; i < c.pieces.size(); ++i) {
      link.Arrive(c.pieces[i], i + 1 < c.pieces.size() ? kShortPause : kLongPause);
    }
    EXPECT_EQ(link.Keys(), (std::vector<KeyStroke>{{'X', 0}, {'Y', 0}}));
    EXPECT_EQ(link.Answers().size(), 1u);
  }
}

TEST(TerminalInput, WhatOfAnAnswerCameIsDroppedWhenItPausesTooLong) {
  SlowLink link(false);
  link.Arrive("X\x1bP>|XTe", kLongPause);
  link.Arrive("Y", kLongPause);
  EXPECT_EQ(link.Keys(), (std::vector<KeyStroke>{{'X', 0}, {'Y', 0}}));
  EXPECT_TRUE(link.Answers().empty());
}

TEST(TerminalInput, ALoneEscIsQuickUnlessAnAnswerIsAwaited) {
  const std::vector<KeyStroke> esc = {{kKeyEsc, 0}};
  {
    SlowLink link(false);
    link.Input().Decode("\x1b");
    const auto deadline = link.Input().Deadline();
    ASSERT_TRUE(deadline.has_value());
    EXPECT_LE(*deadline, Clock::now() + TerminalInput::kEscTimeout);
    link.Arrive("", TerminalInput::kEscTimeout + 10ms);
    EXPECT_EQ(link.Keys(), esc);
  }
  {
    // Awaited: Esc waits for what may be the rest of an answer, then is a key.
    SlowLink link(true);
    link.Arrive("\x1b", kShortPause);
    EXPECT_TRUE(link.Keys().empty());
    link.Arrive("", kLongPause);
    EXPECT_EQ(link.Keys(), esc);
    // Once the awaited answer has come, Esc is quick again.
    link.Arrive("\x1b[?64;1c", 0ms);
    link.Arrive("\x1b", TerminalInput::kEscTimeout + 10ms);
    EXPECT_EQ(link.Keys(), esc);
  }
  {
    // An awaiting whose time is over.
    SlowLink link(false);
    link.Input().AwaitAnswer(TerminalAnswer::Kind::kDa1, Clock::now() - 1s);
    link.Arrive("\x1b", TerminalInput::kEscTimeout + 10ms);
    EXPECT_EQ(link.Keys(), esc);
  }
}

}  // namespace
}  // namespace quorrand
