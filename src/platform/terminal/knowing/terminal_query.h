// Asking the terminal what it is, at start: who it is (XTVERSION, DA2), the state of each
// private mode the program may change (DECRQM), the user's cursor shape (DECRQSS) and colour
// (OSC 12), and last DA1, which every terminal answers and which therefore ends the wait. The
// answers fill TerminalReplies (terminal_facts.h); the environment stays a hint beside them.
//
// Three pieces: the questions' bytes; a pure parser of the answers, fed bytes as they arrive
// (an answer split over reads is put together; bytes that are no answer, such as keys typed
// during the wait, are kept in order for the key decoder); and the bounded wait on the terminal.
// An answer that comes after the wait is swallowed by the key decoder, never taken for keys.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/terminal/input/terminal_tokens.h"
#include "platform/terminal/knowing/terminal_facts.h"

namespace quorrand {

// The longest the program waits for the answers before its first frame. A terminal answers DA1
// at once (xterm, urxvt, st, tmux and screen in well under a millisecond, VTE in about 10 ms),
// and its answer ends the wait; only a terminal that answers nothing, or a link slower than
// this, holds the first frame up for the whole bound. Answers that come later are dropped.
inline constexpr std::chrono::milliseconds kQueryBound{250};

// How long after the questions their answers are still awaited when the wait ended without
// them (a slow link): meanwhile an Esc that may begin one is held as long as an answer's pause.
inline constexpr std::chrono::seconds kAnswersAwaited{5};

// The questions for the terminal that `facts` describe, DA1 last. The Linux console, which
// prints parts of the sequences it does not know, is asked DA1 alone; a multiplexer is not
// asked for the cursor's shape.
std::string QueryBytes(const TerminalFacts& facts);

// Takes the terminal's answers apart as they arrive: the tokens of the terminal's tokenizer
// (terminal_tokens.h) that are answers (terminal_answer.h) fill the replies, the others are
// passed on as they came (an answer longer than the tokenizer holds is none). Pure: bytes in,
// replies and the other bytes out.
class ReplyParser : private TokenSink {
 public:
  // Adds bytes from the terminal. After DA1's answer (Complete) they are all passed on.
  void Add(std::string_view bytes);

  // No more bytes are coming for now: a sequence still unfinished is passed on as it came (the
  // key decoder sees its rest arrive after it and swallows the whole).
  void Finish();

  // True once DA1's answer has arrived: the terminal has answered everything it will.
  bool Complete() const { return replies_.answered; }

  const TerminalReplies& Replies() const { return replies_; }

  // The bytes that were no answer, in the order they came; taking them empties the store.
  std::string TakeOther();

 private:
  void Take(const TerminalToken& token) override;

  TerminalTokenizer tokenizer_;  // bytes to tokens
  std::string other_;            // bytes that were no answer
  TerminalReplies replies_;      // the answers so far
};

// Asks the terminal: sends QueryBytes(facts) to `output_fd` and reads `input_fd` until DA1's
// answer arrives or `bound` has passed (the terminal must be in raw mode). Bytes read that were
// no answer are appended to `other`, in order, for the key decoder. Asks nothing (and returns
// at once) when the two descriptors are not the same terminal, whose answers would go to
// another reader.
TerminalReplies AskTerminal(int input_fd, int output_fd, const TerminalFacts& facts,
                            std::chrono::milliseconds bound, std::string& other);

}  // namespace quorrand
