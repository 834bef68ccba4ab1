// The start-up questions and the parser of the terminal's answers: what each terminal here
// answered is taken apart however its answer is split, keys typed meanwhile come through in
// order, and what is no answer is passed on as it came. Then the bounded wait on a real
// pseudo-terminal.
#include "platform/terminal/knowing/terminal_query.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/terminal/input/key_decoder.h"
#include "platform/terminal/knowing/terminal_modes.h"
#include "pty/escaped_bytes.h"
#include "pty/named_terminals.h"

namespace quorrand {
namespace {

using namespace std::chrono_literals;
using testing::EscapedBytes;

using Modes = std::map<int, ModeReport>;
constexpr ModeReport kSet = ModeReport::kSet;
constexpr ModeReport kReset = ModeReport::kReset;
constexpr ModeReport kUnknown = ModeReport::kNotRecognised;

// The facts of the recorded terminal `terminal` as the program finds them before it asks: its
// TERM and its variables.
TerminalFacts FactsOf(const testing::NamedTerminal& terminal) {
  TerminalFacts facts;
  for (const auto& [name, value] : terminal.environment) {
    if (name == "TERM") {
      facts.term = value;
    } else {
      facts.environment[name] = value;
    }
  }
  return facts;
}

// What each recorded terminal (tests/pty/named_terminals.h) that answers anything answers to
// the questions the program asks it, in the order asked.
struct Answered {
  const char* terminal;
  std::string bytes;
};

std::vector<Answered> RecordedAnswers() {
  std::vector<Answered> all;
  for (const testing::NamedTerminal& terminal : testing::NamedTerminals()) {
    if (terminal.da1.empty()) continue;
    all.push_back({terminal.name, testing::AnswersTo(terminal, QueryBytes(FactsOf(terminal)))});
  }
  return all;
}

void ExpectReplies(const TerminalReplies& got, const TerminalReplies& want) {
  EXPECT_EQ(got.answered, want.answered);
  EXPECT_EQ(got.da1, want.da1);
  EXPECT_EQ(got.da2, want.da2);
  EXPECT_EQ(got.version, want.version);
  EXPECT_EQ(got.modes, want.modes);
  EXPECT_EQ(got.cursor_style, want.cursor_style);
  EXPECT_EQ(got.cursor_colour, want.cursor_colour);
}

TEST(TerminalQuery, AsksEveryModeTheProgramChangesAndDa1Last) {
  TerminalFacts xterm;
  xterm.term = "xterm-256color";
  const std::string bytes = QueryBytes(xterm);
  EXPECT_EQ(bytes.find("\x1b[>0q"), 0u) << EscapedBytes(bytes);
  EXPECT_NE(bytes.find("\x1b[>c"), std::string::npos);
  for (const ProgramMode& mode : kProgramModes) {
    EXPECT_NE(bytes.find("\x1b[?" + std::to_string(mode.number) + "$p"), std::string::npos)
        << mode.number;
  }
  EXPECT_NE(bytes.find("\x1bP$q q\x1b\\"), std::string::npos);
  EXPECT_NE(bytes.find("\x1b]12;?\x07"), std::string::npos);
  EXPECT_TRUE(bytes.ends_with("\x1b[c")) << EscapedBytes(bytes);
  EXPECT_EQ(bytes.find("\x1b[c"), bytes.size() - 3) << "DA1 asked before the end";

  // A multiplexer that passes device control strings on is not asked one; the console, which
  // prints what it does not know, is asked DA1 alone.
  TerminalFacts screen = xterm;
  screen.term = "screen";
  EXPECT_EQ(QueryBytes(screen).find("\x1bP"), std::string::npos);
  TerminalFacts console = xterm;
  console.term = "linux";
  EXPECT_EQ(QueryBytes(console), "\x1b[c");
}

TEST(ReplyParser, TakesWhatEachTerminalSaid) {
  auto replies = [](std::vector<int> da1, std::vector<int> da2, std::string version,
                    Modes modes, int style, std::string colour) {
    TerminalReplies r;
    r.answered = true;
    r.da1 = std::move(da1);
    r.da2 = std::move(da2);
    r.version = std::move(version);
    r.modes = std::move(modes);
    r.cursor_style = style;
    r.cursor_colour = std::move(colour);
    return r;
  };
  struct Case {
    const char* terminal;
    TerminalReplies replies;
  };
  const Case cases[] = {
      {"xterm",
       replies({64, 1, 2, 6, 9, 15, 16, 17, 18, 21, 22, 28}, {41, 379, 0}, "XTerm(379)",
               {{1, kReset},
                {7, kSet},
                {12, kReset},
                {25, kSet},
                {1036, kReset},
                {2004, kReset},
                {2026, kUnknown}},
               2, "rgb:0000/0000/0000")},
      {"urxvt",
       replies({1, 2}, {85, 95, 0}, "",
               {{1, kReset},
                {7, kSet},
                {12, kUnknown},
                {25, kSet},
                {1036, kUnknown},
                {2004, kReset},
                {2026, kUnknown}},
               -1, "")},
      {"st", replies({6}, {}, "", {}, -1, "rgb:cccc/cccc/cccc")},
      {"xfce4-terminal",
       replies({65, 1, 9}, {65, 7006, 1}, "",
               {{1, kReset},
                {7, kSet},
                {12, kReset},
                {25, kSet},
                {1036, kSet},
                {2004, kReset},
                {2026, ModeReport::kPermanentlyReset}},
               0, "rgb:ffff/ffff/ffff")},
      {"tmux", replies({1, 2}, {84, 0, 0}, "tmux 3.3a", {}, -1, "")},
      {"screen", replies({1, 2}, {83, 40900, 0}, "", {}, -1, "")},
      // A DA1 with an empty last parameter; the colour ended by ST.
      {"kitty",
       replies({62, 0}, {1, 4000, 26}, "kitty(0.26.5)",
               {{1, kReset},
                {7, kSet},
                {12, kReset},
                {25, kSet},
                {1036, kUnknown},
                {2004, kReset},
                {2026, kReset}},
               1, "rgb:cccc/cccc/cccc")},
      {"qterminal", replies({1, 2}, {0, 115, 0}, "", {}, -1, "")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.terminal);
    const testing::NamedTerminal& terminal = testing::NamedTerminalCalled(c.terminal);
    ReplyParser parser;
    parser.Add(testing::AnswersTo(terminal, QueryBytes(FactsOf(terminal))));
    ExpectReplies(parser.Replies(), c.replies);
  }
}

TEST(ReplyParser, TakesEachTerminalsAnswersHoweverTheyAreSplit) {
  for (const Answered& answered : RecordedAnswers()) {
    SCOPED_TRACE(answered.terminal);
    const std::string& bytes = answered.bytes;
    ReplyParser whole;
    whole.Add(bytes);
    ASSERT_TRUE(whole.Complete());
    EXPECT_EQ(EscapedBytes(whole.TakeOther()), "");
    // Cut in two at every byte, and a byte at a time.
    for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
      ReplyParser parser;
      parser.Add(std::string_view(bytes).substr(0, cut));
      EXPECT_EQ(parser.Complete(), cut == bytes.size()) << cut;
      parser.Add(std::string_view(bytes).substr(cut));
      ASSERT_TRUE(parser.Complete()) << cut;
      EXPECT_EQ(EscapedBytes(parser.TakeOther()), "") << cut;
      ExpectReplies(parser.Replies(), whole.Replies());
    }
    ReplyParser parser;
    for (char byte : bytes) parser.Add(std::string_view(&byte, 1));
    ExpectReplies(parser.Replies(), whole.Replies());
  }
}

TEST(ReplyParser, KeysTypedDuringTheWaitComeThroughInOrder) {
  ReplyParser parser;
  // A letter, an arrow key between two answers, a lone Esc just before an answer, an Alt key,
  // and keys in the read that brings DA1.
  const testing::NamedTerminal& xterm = testing::NamedTerminalCalled("xterm");
  parser.Add("a" + xterm.xtversion + "\x1b[A");
  parser.Add(xterm.da2.substr(0, 6));  // "\x1b[>41;"
  parser.Add(xterm.da2.substr(6) + "\x1b\x1b[?1036;2$y\x1bx");
  parser.Add("\x1b[?64;1c" "z\x1b[?1;2c");
  ASSERT_TRUE(parser.Complete());
  EXPECT_EQ(EscapedBytes(parser.TakeOther()), EscapedBytes("a\x1b[A\x1b\x1bxz\x1b[?1;2c"));
  EXPECT_EQ(parser.Replies().version, "XTerm(379)");
  EXPECT_EQ(parser.Replies().da2, (std::vector<int>{41, 379, 0}));
  EXPECT_EQ(parser.Replies().Mode(1036), kReset);
  EXPECT_EQ(parser.Replies().Mode(2004), ModeReport::kUnanswered);
  EXPECT_EQ(parser.Replies().da1, (std::vector<int>{64, 1}));  // the first DA1 ended it
  EXPECT_EQ(parser.TakeOther(), "");
}

TEST(ReplyParser, WhatIsNoAnswerIsPassedOnAsItCame) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"keys", "\x1b[15~\x1bOP\x1b[1;5A\xc3\xa9\r"},
      {"Alt+P and a letter", "\x1bPk"},
      {"answers to questions not asked", "\x1b]11;rgb:0000/0000/0000\x07\x1b[12;40R\x1b[?1u"},
      {"a mode report in another form", "\x1b[1;2$y\x1b[?1036$y\x1b[?1036;9$y"},
      {"a string cancelled", "\x1bP>|XTerm\x18"},
      {"an over-long string", "\x1bP>|" + std::string(300, 'x') + "\x1b\\"},
      {"an over-long sequence", "\x1b[?" + std::string(300, '1') + "c"},
      {"a sequence cut short by Enter", "\x1b[?6\r"},
      {"a device attribute with a letter in it", "\x1b[?6xc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + ": " + EscapedBytes(c.bytes));
    ReplyParser parser;
    parser.Add(c.bytes);
    parser.Finish();
    EXPECT_FALSE(parser.Complete());
    EXPECT_EQ(EscapedBytes(parser.TakeOther()), EscapedBytes(c.bytes));
    EXPECT_TRUE(parser.Replies().version.empty());
    EXPECT_TRUE(parser.Replies().modes.empty());
  }
}

TEST(ReplyParser, AnAnswerCutShortByAnotherIsPassedOnAndTheOtherTaken) {
  ReplyParser parser;
  parser.Add("\x1bP>|XTe\x1b[>41;379;0c\x1b[?6c");
  EXPECT_EQ(EscapedBytes(parser.TakeOther()), EscapedBytes("\x1bP>|XTe"));
  EXPECT_EQ(parser.Replies().da2, (std::vector<int>{41, 379, 0}));
  EXPECT_TRUE(parser.Complete());
}

TEST(ReplyParser, TextThatCouldCarryControlBytesIsNotKept) {
  ReplyParser parser;
  // A version with a control byte in it, a colour too long to be one.
  parser.Add("\x1bP>|evil\x08\x08\x1b\\\x1b]12;" + std::string(100, 'f') + "\x07\x1b[?6c");
  ASSERT_TRUE(parser.Complete());
  EXPECT_EQ(parser.Replies().version, "");
  EXPECT_EQ(parser.Replies().cursor_colour, "");
  EXPECT_EQ(parser.TakeOther(), "");
}

// The wait ended before the answers did: what came of them goes to the key decoder, and so does
// the rest when it arrives; none of it becomes a key.
TEST(ReplyParser, AnAnswerLateForTheWaitIsNeverTakenForKeys) {
  for (const Answered& answered : RecordedAnswers()) {
    SCOPED_TRACE(answered.terminal);
    const std::string& bytes = answered.bytes;
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
      ReplyParser parser;
      parser.Add("k" + bytes.substr(0, cut));
      parser.Finish();
      EXPECT_FALSE(parser.Complete());
      KeyDecoder decoder;
      std::vector<KeyStroke> keys;
      for (char byte : parser.TakeOther() + bytes.substr(cut) + "j") {
        decoder.Add(static_cast<std::uint8_t>(byte), keys);
      }
      EXPECT_FALSE(decoder.Pending()) << cut;
      ASSERT_EQ(keys.size(), 2u) << cut << ": " << EscapedBytes(bytes.substr(0, cut));
      EXPECT_EQ(keys[0].ch, 'k');
      EXPECT_EQ(keys[1].ch, 'j');
    }
  }
}

// --- The wait, on a pseudo-terminal whose far side plays the terminal.

class Pty {
 public:
  Pty() {
    if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) ADD_FAILURE() << "openpty";
    termios raw{};
    tcgetattr(slave_, &raw);
    cfmakeraw(&raw);
    tcsetattr(slave_, TCSANOW, &raw);
  }
  ~Pty() {
    close(slave_);
    close(master_);
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;
  int Master() const { return master_; }
  int Slave() const { return slave_; }

  // Reads what the program asked, up to DA1.
  std::string ReadQuestions() {
    std::string asked;
    char bytes[512];
    while (!asked.ends_with("\x1b[c")) {
      const ssize_t count = read(master_, bytes, sizeof bytes);
      if (count <= 0) break;
      asked.append(bytes, static_cast<std::size_t>(count));
    }
    return asked;
  }
  void Answer(const std::string& bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

 private:
  int master_ = -1;
  int slave_ = -1;
};

TerminalFacts Xterm() {
  TerminalFacts facts;
  facts.term = "xterm-256color";
  return facts;
}

TEST(AskTerminal, EndsAtDa1sAnswerWithTheKeysTypedMeanwhile) {
  Pty pty;
  std::thread terminal([&] {
    const std::string asked = pty.ReadQuestions();
    EXPECT_EQ(asked, QueryBytes(Xterm()));
    // Typed, then the answers in two pieces a while apart, then more typed.
    pty.Answer("ab\x1b[>41;37");
    std::this_thread::sleep_for(20ms);
    pty.Answer("9;0c\x1b[?64;1;2c\x1b[B");
  });
  std::string other = "x";
  // A bound that a loaded machine never reaches: only DA1 can end this wait.
  const auto start = std::chrono::steady_clock::now();
  const TerminalReplies replies = AskTerminal(pty.Slave(), pty.Slave(), Xterm(), 60s, other);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
  terminal.join();
  EXPECT_TRUE(replies.answered);
  EXPECT_EQ(replies.da2, (std::vector<int>{41, 379, 0}));
  // Bytes of the read that brought DA1, after it, come through too.
  EXPECT_EQ(EscapedBytes(other), EscapedBytes("xab\x1b[B"));
}

TEST(AskTerminal, ATerminalThatAnswersNothingIsWaitedForOnlyTheBound) {
  Pty pty;
  std::string other;
  const auto start = std::chrono::steady_clock::now();
  const TerminalReplies replies = AskTerminal(pty.Slave(), pty.Slave(), Xterm(), 200ms, other);
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, 200ms);
  EXPECT_LT(waited, 20s);  // ends by itself (a loaded machine may take long)
  EXPECT_FALSE(replies.answered);
  EXPECT_EQ(other, "");
  EXPECT_EQ(pty.ReadQuestions(), QueryBytes(Xterm()));
}

TEST(AskTerminal, AsksNothingWhenTheOutputIsAnotherTerminal) {
  Pty in;
  Pty out;
  std::string other;
  const auto start = std::chrono::steady_clock::now();
  const TerminalReplies replies = AskTerminal(in.Slave(), out.Slave(), Xterm(), 60s, other);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
  EXPECT_FALSE(replies.answered);
  // Nothing was sent to either terminal.
  for (int master : {in.Master(), out.Master()}) {
    pollfd sent = {master, POLLIN, 0};
    EXPECT_EQ(poll(&sent, 1, 0), 0);
  }
}

}  // namespace
}  // namespace quorrand
