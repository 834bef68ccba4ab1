// Turns the bytes a terminal sends into PC keystrokes. A pure state machine: bytes in through
// Add, a time-out in through Timeout, keystrokes out.
//
// It knows the usual forms by heart (CSI and SS3 keys of xterm-like terminals, VT220 and rxvt
// keys, the Linux console's function keys, 8-bit meta and Esc-prefixed Alt keys, UTF-8 text
// or the characters of an 8-bit locale, bracketed paste) and takes extra sequences from the
// caller, e.g. what terminfo says a key sends. Terminal answers, mouse and focus reports and
// unknown sequences are swallowed whole, however they are split; the answers in device control
// strings (DCS ... ST) are kept for the caller (TakeReport).
#pragma once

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

namespace quorrand {

class KeyDecoder {
 public:
  // The most bytes the decoder ever holds while it waits for the rest of a sequence.
  static constexpr std::size_t kMaxPending = 32;

  KeyDecoder();

  // A decoder that also knows `sequences` (see AddSequence).
  explicit KeyDecoder(const std::vector<std::pair<std::string, KeyStroke>>& sequences);

  // Makes `sequence` decode as `key`, ahead of the built-in forms. Only sequences that begin
  // with Esc and are 2 to kMaxPending bytes long are taken; others are ignored (single bytes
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
  bool Pending() const;

  // True while the bytes wait inside a string (an answer, which may come in pieces): the caller
  // gives it longer than the Esc time-out before it calls Timeout.
  bool InString() const { return state_ == State::kString; }

  // The number of bytes held for an unfinished sequence; never more than kMaxPending.
  std::size_t PendingBytes() const { return pending_.size(); }

  // The longest device control string kept for TakeReport; longer ones are dropped whole.
  static constexpr std::size_t kMaxReport = 64;

  // Takes the oldest answer the terminal sent in a device control string, without its Esc P and
  // ST ("1$r2 q"); false when none waits. At most a few wait; further ones are dropped.
  bool TakeReport(std::string& report);

 private:
  enum class State {
    kGround,   // between keys
    kEscape,   // `pending_` holds an Esc sequence (or an 8-bit CSI/SS3, stored Esc-prefixed)
    kUtf8,     // `pending_` holds the start of a UTF-8 character (or an 8-bit meta key)
    kDiscard,  // inside an over-long CSI/SS3: dropping bytes up to its final byte
    kString,   // inside a DCS/OSC/APC/PM string: dropping bytes up to BEL or Esc backslash
  };

  // What a look at the Esc sequence in `pending_` found.
  struct Parse {
    bool complete = false;   // false: the sequence needs more bytes
    std::size_t used = 0;    // bytes of `pending_` the sequence took (when complete)
    bool to_string = false;  // the sequence opens a string that is dropped (kString)
    bool report = false;     // ... a device control string, kept for TakeReport
  };

  void Feed(std::uint8_t byte, std::vector<KeyStroke>& out);
  void Ground(std::uint8_t byte, std::vector<KeyStroke>& out);
  void AddToUtf8(std::uint8_t byte, std::vector<KeyStroke>& out);
  void AddToString(std::uint8_t byte, std::vector<KeyStroke>& out);
  void ResolveEscape(bool timed_out, std::vector<KeyStroke>& out);
  Parse ParseEscape(bool timed_out, std::vector<KeyStroke>& out);
  Parse ParseCsi(bool timed_out, std::vector<KeyStroke>& out);
  Parse ParseSs3(bool timed_out, std::vector<KeyStroke>& out);
  void FinishEscape(std::size_t used, State next, std::vector<KeyStroke>& out);
  void Emit(KeyStroke key, std::vector<KeyStroke>& out);

  State state_ = State::kGround;
  std::string pending_;              // bytes of an unfinished sequence (kEscape, kUtf8)
  std::size_t utf8_length_ = 0;      // full length of the UTF-8 character in `pending_`
  bool string_esc_ = false;          // kString: the last byte was Esc
  bool keep_string_ = false;         // kString: the string is a device control string, kept
  std::string report_;               // its bytes so far (kMaxReport + 1: too long, dropped)
  std::deque<std::string> reports_;  // answers not yet taken, oldest first
  bool pasting_ = false;             // between the bracketed-paste start and end markers
  bool last_was_cr_ = false;         // the last typed byte was CR (a pasted CR LF is one Enter)
  std::map<std::string, KeyStroke> extra_;  // caller's sequences, Esc first
  InputEncoding encoding_;                  // how characters beyond ASCII arrive
};

}  // namespace quorrand
