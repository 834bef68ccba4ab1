// Turns the bytes a terminal sends into PC keystrokes. A pure state machine: bytes in through
// Add, a time-out in through Timeout, keystrokes out; the bytes are cut into tokens by the
// terminal's tokenizer (terminal_tokens.h), and this reads the keys in them.
//
// It knows the usual forms by heart (CSI and SS3 keys of xterm-like terminals, VT220 and rxvt
// keys, the Linux console's function keys, 8-bit meta and Esc-prefixed Alt keys, UTF-8 text
// or the characters of an 8-bit locale, bracketed paste) and takes extra sequences from the
// caller, e.g. what terminfo says a key sends. Terminal answers, mouse and focus reports and
// unknown sequences are swallowed whole, however they are split; the answers to the program's
// questions that come late are kept for the caller (TakeAnswer).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/pc_types.h"
#include "platform/terminal/input/input_encoding.h"
#include "platform/terminal/input/terminal_answer.h"
#include "platform/terminal/input/terminal_tokens.h"

namespace quorrand {

class KeyDecoder : private TokenSink {
 public:
  // The most bytes the decoder ever holds while it waits for the rest of a sequence.
  static constexpr std::size_t kMaxPending = TerminalTokenizer::kMaxHeld;
  // The longest sequence AddSequence takes.
  static constexpr std::size_t kMaxSequence = 32;

  KeyDecoder();

  // A decoder that also knows `sequences` (see AddSequence).
  explicit KeyDecoder(const std::vector<std::pair<std::string, KeyStroke>>& sequences);

  // Makes `sequence` decode as `key`, ahead of the built-in forms. Only sequences that begin
  // with Esc and are 2 to kMaxSequence bytes long are taken; others are ignored (single bytes
  // are decoded the same way on every terminal).
  void AddSequence(const std::string& sequence, KeyStroke key);

  // Reads the characters beyond ASCII as `encoding` says (UTF-8 until this is called).
  void SetInputEncoding(const InputEncoding& encoding) { encoding_ = encoding; }

  // Adds one byte from the terminal; completed keystrokes are appended to `out`.
  void Add(std::uint8_t byte, std::vector<KeyStroke>& out);
  // Adds what one read from the terminal gave, byte by byte as Add does; printable ASCII
  // between keys takes a short way (a paste is mostly that).
  void Add(std::string_view bytes, std::vector<KeyStroke>& out);

  // No further byte arrived within the Esc time-out: what is pending is decided now (a lone
  // Esc, or the bytes of an unfinished sequence).
  void Timeout(std::vector<KeyStroke>& out);

  // True while bytes wait for more (the caller then applies the Esc time-out).
  bool Pending() const { return tokenizer_.Pending() || !utf8_.empty(); }

  // True while the bytes wait inside a string (an answer, which may come in pieces).
  bool InString() const { return tokenizer_.InString(); }

  // True while the bytes that wait can only be a terminal's answer, never a key (a string, a
  // control sequence with a private marker or an intermediate): the caller gives them the
  // answers' time-out, not the Esc time-out, before it calls Timeout.
  bool InAnswer() const { return tokenizer_.InAnswer(); }

  // The number of bytes held for an unfinished sequence; never more than kMaxPending.
  std::size_t PendingBytes() const { return tokenizer_.HeldBytes() + utf8_.size(); }

  // Takes the oldest answer the terminal sent after the start-up wait (terminal_answer.h);
  // false when none waits. At most kMaxAnswers wait; further ones are dropped.
  bool TakeAnswer(TerminalAnswer& answer);
  static constexpr std::size_t kMaxAnswers = 16;

  // How many answers of `kind` have come, taken or not.
  unsigned AnswersCame(TerminalAnswer::Kind kind) const {
    return answers_came_[static_cast<std::size_t>(kind)];
  }

 private:
  void Take(const TerminalToken& token) override;
  void KeepAnswer(TerminalAnswer answer);
  void TakeByte(std::uint8_t byte);
  void AddToUtf8(std::uint8_t byte);
  // Ends the character being gathered, cut short: a lone lead byte was an 8-bit meta key, a
  // longer part of a character is dropped.
  void EndCharacter();
  void Emit(KeyStroke key);

  TerminalTokenizer tokenizer_;            // bytes to tokens
  std::vector<KeyStroke>* out_ = nullptr;  // where the keys of the byte being added go
  std::string utf8_;                       // the start of a UTF-8 character (or an 8-bit meta key)
  std::size_t utf8_length_ = 0;            // full length of the UTF-8 character in `utf8_`
  std::deque<TerminalAnswer> answers_;     // answers not yet taken, oldest first
  std::array<unsigned, TerminalAnswer::kKinds> answers_came_{};  // answers that came, by kind
  bool pasting_ = false;      // between the bracketed-paste start and end markers
  bool last_was_cr_ = false;  // the last typed byte was CR (a pasted CR LF is one Enter)
  std::map<std::string, KeyStroke> extra_;  // caller's sequences, Esc first
  InputEncoding encoding_;                  // how characters beyond ASCII arrive
};

}  // namespace quorrand
