// The terminal's input: what the terminal sends, read without waiting, decoded into keystrokes
// (key_decoder.h) and queued until the program takes them; an escape sequence or a string (a
// terminal's answer) left unfinished is decided when its time is up; the answers are kept
// apart from the keys. While nobody can see the grid, typed keys are dropped and Esc or Ctrl-C
// ask to leave instead.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/pc_types.h"
#include "platform/terminal/input/input_encoding.h"
#include "platform/terminal/input/key_decoder.h"
#include "platform/terminal/input/terminal_answer.h"

namespace quorrand {

class TerminalInput {
 public:
  using Clock = std::chrono::steady_clock;

  // Reads from `fd`, which stays owned by the caller; characters beyond ASCII arrive in
  // `encoding`, and `keys` are the sequences this terminal's keys send (the plan's).
  void Open(int fd, const InputEncoding& encoding,
            const std::vector<std::pair<std::string, KeyStroke>>& keys);

  const InputEncoding& Encoding() const { return encoding_; }

  // True when a key waits: decoded already, or sent by the terminal (which is then read, without
  // waiting). The terminal is asked only when it was not found empty since the last wait.
  bool KeyWaiting();
  // Takes the oldest key decoded; false when none is.
  bool TakeKey(KeyStroke& key) {
    if (!KeysQueued()) return false;
    key = keys_[next_++];
    return true;
  }
  // Appends every key decoded and not yet taken to `out`, oldest first.
  void TakeKeys(std::vector<KeyStroke>& out) {
    out.insert(out.end(), keys_.begin() + static_cast<std::ptrdiff_t>(next_), keys_.end());
    next_ = keys_.size();
  }
  // True while keys decoded from what was read wait to be taken: a batch of input is in use.
  bool KeysQueued() const { return next_ < keys_.size(); }

  // Reads what the terminal has sent, without waiting for more. A terminal that has gone away
  // ends the process as a hang-up does (terminal_signals.h).
  void Read();
  // Decodes `bytes` from the terminal (keys typed before the input was read here).
  void Decode(std::string_view bytes);
  // A wait on the terminal ended: `readable` when it said so (and Read then takes it), false
  // when it said nothing is there, nullopt when it was not asked.
  void Waited(std::optional<bool> readable);

  // The terminal was asked questions whose answers have not all come yet: until an answer of
  // `last` kind arrives, or `until` passes, the bytes that may begin an answer (a lone Esc, Esc
  // [, Esc P) wait as long as an answer may pause, not just the Esc time-out.
  void AwaitAnswer(TerminalAnswer::Kind last, Clock::time_point until);

  // When the bytes waiting for the rest of a sequence are to be decided; nullopt when none wait.
  // A lone Esc or a key's sequence waits kEscTimeout, a terminal's answer kAnswerTimeout.
  std::optional<Clock::time_point> Deadline() const;

  // How long the rest of a key's sequence may take before a lone Esc is decided.
  static constexpr std::chrono::milliseconds kEscTimeout{40};
  // How long a terminal's answer may pause (a slow link) before what came of it is dropped.
  static constexpr std::chrono::milliseconds kAnswerTimeout{2000};
  // Decides the waiting bytes (a lone Esc, an unfinished sequence) when their time is up at
  // `now`.
  void TimeOut(Clock::time_point now);

  // Takes the oldest answer the terminal sent late (as KeyDecoder::TakeAnswer gives it); false
  // when none waits.
  bool TakeAnswer(TerminalAnswer& answer) { return decoder_.TakeAnswer(answer); }

  // While `unseen` is true the program's grid is not shown (the terminal is too small): keys
  // are dropped as they arrive, and Esc or Ctrl-C ask to leave.
  void SetUnseen(bool unseen) { unseen_ = unseen; }
  // True once after Esc or Ctrl-C asked to leave.
  bool TakeLeave() {
    const bool asked = leave_asked_;
    leave_asked_ = false;
    return asked;
  }

 private:
  // Decodes `bytes` into the queue, and with `time_out` decides the bytes still waiting; while
  // unseen drops the keys and notes a request to leave.
  void DecodeInto(std::string_view bytes, bool time_out);

  int fd_ = -1;             // where keys come from
  InputEncoding encoding_;  // how the locale spells characters beyond ASCII
  KeyDecoder decoder_;      // bytes to keystrokes
  // Keystrokes decoded, from keys_[next_] on not yet taken: a batch of input, decoded in place
  // and taken by an index (kept for its storage).
  std::vector<KeyStroke> keys_;
  std::size_t next_ = 0;
  Clock::time_point last_byte_{};  // when the last byte from the terminal arrived
  // Answers awaited (AwaitAnswer): until an answer of this kind comes after the count below, or
  // until the time.
  TerminalAnswer::Kind awaited_ = TerminalAnswer::Kind::kDa1;
  unsigned awaited_came_ = 0;
  Clock::time_point await_until_{};
  // The terminal's input was found empty, and not waited on since: the console asks for keys
  // on every operation, and asking the terminal each time would cost a system call per cell.
  // A key typed meanwhile is read at the next wait, or after kUncheckedPolls more questions.
  bool input_empty_ = false;
  int unchecked_polls_ = 0;   // questions answered from input_empty_ since the last look
  bool unseen_ = false;       // the grid is not shown: keys are dropped (SetUnseen)
  bool leave_asked_ = false;  // Esc or Ctrl-C was typed while unseen
};

}  // namespace quorrand
