// Cuts what a terminal sends into tokens: bytes outside every sequence, Esc on its own or before
// one character, control sequences (CSI) with their private marker, parameters, sub-parameters,
// intermediates and final byte, SS3 sequences, the Linux console's function keys, device
// control, operating system and application strings (DCS, OSC, APC, PM), the bracketed-paste
// markers, and sequences of the caller's own. A pure state machine: bytes in through Add, a
// time-out in through Timeout, tokens out to a sink. It knows no keys and no answers: the key
// decoder (key_decoder.h) and the start-up wait (terminal_query.h) read its tokens, and the
// answers among them are recognised by terminal_answers.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorrand {

struct TerminalToken {
  enum class Kind {
    kByte,        // a byte outside every sequence (a typed key, or part of a character)
    kEscape,      // Esc on its own: nothing followed in time, or another Esc did
    kEscByte,     // Esc and a printable byte that starts no sequence (`byte`): an Alt key
    kCsi,         // Esc [ ... final
    kSs3,         // Esc O, parameter bytes and a final
    kLinuxKey,    // Esc [ [ and a printable byte (`byte`): the Linux console's F1..F5
    kString,      // Esc P, ], _ or ^, a body and BEL or ST
    kPasteStart,  // Esc [ 200 ~
    kPasteEnd,    // Esc [ 201 ~
    kSequence,    // a sequence of the caller's own (AddSequence), as `raw` holds it
    kDropped,     // bytes of no use: a mouse report, a sequence cut short, too long, or left
                  // unfinished when time ran out, a string cancelled or cut off
  };

  Kind kind = Kind::kByte;
  // kByte, kEscByte, kLinuxKey: the byte. kCsi, kSs3: the final byte. kString: the byte after
  // Esc that opened it (P, ], _ or ^).
  std::uint8_t byte = 0;
  std::uint8_t marker = 0;  // kCsi: the private marker ('<' to '?') before the parameters, or 0
  // kCsi, kSs3: the parameters, at most kMaxFields; a missing one (";5") is 0, and a value
  // above kMaxParam is kMaxParam.
  std::vector<int> params;
  std::uint32_t given = 0;  // bit i: parameter i had digits
  // The sub-parameters (after ':'), each with the index of the parameter it belongs to.
  std::vector<std::pair<std::size_t, int>> sub_params;
  // False when the parameter bytes are not numbers: a marker byte after the first, or more
  // than kMaxFields parameters.
  bool numbers = true;
  std::string intermediates;  // kCsi: the bytes 0x20..0x2F before the final byte
  std::string text;           // kString: the body, between the opening and the ending bytes
  std::string raw;            // every byte of the token, as it came

  // Parameter `i`, or `otherwise` when there is none.
  int Param(std::size_t i, int otherwise = 0) const {
    return i < params.size() ? params[i] : otherwise;
  }
};

// Where the tokens go.
class TokenSink {
 public:
  virtual void Take(const TerminalToken& token) = 0;

 protected:
  ~TokenSink() = default;
};

class TerminalTokenizer {
 public:
  // The most bytes held for one unfinished sequence or string (longer ones come out in
  // kDropped pieces), the most parameters of a sequence, and the value above which all are one.
  static constexpr std::size_t kMaxHeld = 256;
  static constexpr std::size_t kMaxFields = 32;
  static constexpr int kMaxParam = 1 << 20;

  // Makes `sequence` one token of its own (kSequence), ahead of the usual forms. Only sequences
  // that begin with Esc and are 2 to `max_size` bytes long are taken.
  void AddSequence(const std::string& sequence, std::size_t max_size = kMaxHeld);

  // Adds one byte; the tokens it completes go to `sink`, in order.
  void Add(std::uint8_t byte, TokenSink& sink);

  // No further byte arrived in time: what is held is decided now (a lone Esc, an unfinished
  // sequence or string dropped), and everything comes out.
  void Timeout(TokenSink& sink);

  // True while bytes are held for the rest of a sequence or string.
  bool Pending() const { return state_ != State::kGround; }
  // True while the bytes held are inside a string.
  bool InString() const { return state_ == State::kString || state_ == State::kStringEsc; }
  // True while the bytes held can only be a terminal's answer or report, never a key: a string,
  // or a control sequence with a private marker or with an intermediate byte.
  bool InAnswer() const;
  // The number of bytes held; never more than kMaxHeld.
  std::size_t HeldBytes() const { return held_.size(); }

 private:
  enum class State {
    kGround,     // between tokens
    kEscape,     // `held_` holds an Esc sequence, looked at again at each byte
    kSkip,       // inside a sequence too long to hold: dropping bytes up to its final byte
    kString,     // inside a string
    kStringEsc,  // ... whose last byte was Esc
  };

  // What a look at the Esc sequence in `held_` found.
  struct Look {
    bool complete = false;  // false: it needs more bytes
    std::size_t used = 0;   // bytes of `held_` it took
  };

  void Ground(std::uint8_t byte, TokenSink& sink);
  void AddToString(std::uint8_t byte, TokenSink& sink);
  void Resolve(bool timed_out, TokenSink& sink);
  Look LookAtEscape(bool timed_out, TokenSink& sink);
  Look LookAtCsi(bool timed_out, TokenSink& sink);
  Look LookAtSs3(bool timed_out, TokenSink& sink);
  // Gives the first `used` bytes of `held_` as `token_` (whose fields are set), enters `next`,
  // and adds the rest again.
  void Finish(std::size_t used, State next, TokenSink& sink);
  // Starts `token_` afresh as a token of `kind`.
  TerminalToken& Begin(TerminalToken::Kind kind);
  // Gives `raw` as a kDropped token.
  void Drop(std::string_view raw, TokenSink& sink);

  State state_ = State::kGround;
  std::string held_;               // the bytes of the sequence or string so far
  bool string_too_long_ = false;   // kString: the start of it came out already, dropped
  TerminalToken token_;            // the token being given (reused for its storage)
  std::set<std::string> extra_;    // the caller's sequences
  std::size_t extra_longest_ = 0;  // the longest of them
};

// Parses the parameter bytes `text` of a control sequence into `token` (marker, parameters,
// sub-parameters, numbers). With `marker`, a first byte '<' to '?' is the private marker.
void ParseParameters(std::string_view text, bool marker, TerminalToken& token);

// The tokens of `bytes`, as if nothing more were to come.
std::vector<TerminalToken> Tokenize(std::string_view bytes);

}  // namespace quorrand
