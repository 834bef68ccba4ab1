// The answers among the terminal's tokens: every recorded terminal's answers, with keys typed
// between them and cut at every byte, are recognised by the start-up wait and by the key
// decoder alike, and no byte of them becomes a key.
#include "platform/terminal/input/terminal_answer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/terminal/input/key_decoder.h"
#include "platform/terminal/knowing/terminal_query.h"
#include "pty/escaped_bytes.h"
#include "pty/named_terminals.h"
#include "recorded_answers.h"

namespace quorrand {
namespace {

using testing::AnswersOf;
using testing::Described;
using testing::EscapedBytes;
using testing::Interleaved;
using testing::InterleavedAnswers;

TEST(TerminalAnswer, RecognisesEachAnswerAndNothingElse) {
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {"\x1b[?62;c\x1b[>1;4000;26c", {"DA1 62;0", "DA2 1;4000;26"}},
      {"\x1b[?2026;4$y\x1b[?25;1$y", {"mode 2026 4", "mode 25 1"}},
      {"\x1bP>|kitty(0.26.5)\x1b\\\x1b]12;rgb:cccc/cccc/cccc\x1b\\",
       {"version kitty(0.26.5)", "colour rgb:cccc/cccc/cccc"}},
      {"\x1bP1$r2 q\x1b\\\x1bP0$r\x1b\\", {"style 2", "style -1"}},
      // Forms that are no answer to the program's questions.
      {"\x1b[?1;5$y\x1b[?1$y\x1b[1;2$y\x1b[=1c\x1b[6c\x1b[?1:2c\x1b[?6 c\x1b[12;40R", {}},
      {"\x1b]11;rgb:0/0/0\x07\x1bP+r\x1b\\\x1b_12;x\x1b\\", {}},
      // Texts that could carry control bytes, or are too long to be what they say.
      {"\x1bP>|evil\x08\x1b\\\x1b]12;" + std::string(100, 'f') + "\x07", {"version ", "colour "}},
  };
  for (const auto& [bytes, answers] : cases) {
    EXPECT_EQ(AnswersOf(bytes), answers) << EscapedBytes(bytes);
  }
}

TEST(TerminalAnswer, CursorStyleReports) {
  const std::pair<const char*, int> cases[] = {
      {"1$r2 q", 2},   {"1$r0 q", 0},  {"0$r4 q", 4},  // DEC's own terminals say 0 for valid
      {"1$r6 q", 6},   {"0$r", -1},    {"1$r q", -1}, {"1$r7 q", -1},       {"1$r2 t", -1},
      {"1$r22 q", -1}, {"1$rx q", -1}, {"", -1},      {">|xterm(390)", -1}, {"1$r06 q", 6},
      {"1$r2; q", -1}, {"1$r2: q", -1},
  };
  for (const auto& [report, style] : cases) {
    EXPECT_EQ(CursorStyleOfReport(report), style) << report;
  }
}

TEST(TerminalAnswer, EveryRecordedTerminalsAnswersCutAnywhereAmongKeys) {
  for (const testing::NamedTerminal& terminal : testing::NamedTerminals()) {
    SCOPED_TRACE(terminal.name);
    const Interleaved all = InterleavedAnswers(terminal);
    if (all.bytes.empty()) continue;  // the terminal that answers nothing
    ASSERT_EQ(all.answers.empty(), terminal.da1.empty());
    {
      // The start-up wait, with all of it: every answer taken, the keys passed on as they came.
      ReplyParser parser;
      parser.Add(all.bytes);
      EXPECT_TRUE(parser.Complete());
      EXPECT_EQ(EscapedBytes(parser.TakeOther()), EscapedBytes(all.typed));
    }
    for (std::size_t cut = 0; cut <= all.bytes.size(); ++cut) {
      const std::string_view first = std::string_view(all.bytes).substr(0, cut);
      const std::string_view rest = std::string_view(all.bytes).substr(cut);
      // The wait ends at the cut; what it passed on and the rest go to the key decoder, which
      // gives the typed keys and keeps the answers the wait did not take.
      ReplyParser parser;
      parser.Add(first);
      parser.Finish();
      KeyDecoder decoder;
      std::vector<KeyStroke> keys;
      for (char byte : parser.TakeOther() + std::string(rest)) {
        decoder.Add(static_cast<std::uint8_t>(byte), keys);
      }
      decoder.Timeout(keys);
      EXPECT_EQ(keys, all.keys) << cut;
      std::vector<std::string> late;
      for (TerminalAnswer answer; decoder.TakeAnswer(answer);) late.push_back(Described(answer));
      const std::size_t taken = AnswersOf(first).size();
      EXPECT_EQ(late, std::vector<std::string>(all.answers.begin() + taken, all.answers.end()))
          << cut;
    }
  }
}

}  // namespace
}  // namespace quorrand
