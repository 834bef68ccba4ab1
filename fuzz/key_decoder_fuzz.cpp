// Feeds arbitrary terminal bytes, with time-outs at arbitrary points, to the terminal's
// tokenizer and the key decoder on it, and checks that they stay within their bounds: neither
// holds more than its bound, a time-out always decides everything pending, every byte comes
// out in exactly one token, and no keystroke comes out as an extended key without a scan code,
// in UTF-8 and in an 8-bit locale. At each time-out a terminal's answer arrives late: it is
// kept as an answer and never becomes a key. The same bytes read as a text (the program's path)
// give one character or "?" per character, none of them a control code.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc_keys.h"
#include "platform/terminal/input/key_decoder.h"
#include "platform/terminal/input/terminal_tokens.h"
#include "platform/terminal/knowing/terminal_query.h"
#include "pty/named_terminals.h"

namespace {

using quorrand::KeyDecoder;
using quorrand::KeyStroke;

void Check(bool condition) {
  if (!condition) std::abort();
}

void CheckKeys(const std::vector<KeyStroke>& keys) {
  for (const KeyStroke& key : keys) Check(key.ch != 0 || key.scan != 0);
}

// Keeps the raw bytes of every token.
class RawBytes : public quorrand::TokenSink {
 public:
  void Take(const quorrand::TerminalToken& token) override { raw += token.raw; }
  std::string raw;
};

// Each answer that a recorded terminal (tests/pty/named_terminals.h) sends to the program's
// questions.
const std::vector<std::string>& Answers() {
  static const std::vector<std::string> answers = [] {
    quorrand::TerminalFacts facts;
    facts.term = "xterm-256color";  // asked everything
    const std::string questions = quorrand::QueryBytes(facts);
    std::vector<std::string> all;
    for (const quorrand::testing::NamedTerminal& terminal : quorrand::testing::NamedTerminals()) {
      for (std::string& answer : quorrand::testing::EachAnswerTo(terminal, questions)) {
        all.push_back(std::move(answer));
      }
    }
    return all;
  }();
  return answers;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte chooses the set-up; each later byte below 0x10 in the control stream means
  // a time-out, others are followed by the byte to add.
  const std::uint8_t setup = data[0];
  KeyDecoder decoder;
  if (setup & 1) {
    decoder.AddSequence("\x1bOw", KeyStroke{0, quorrand::kScanEnd});
    decoder.AddSequence("\x1b[Ax", KeyStroke{0, quorrand::kScanF12});
    decoder.AddSequence("\x1b[1;5", KeyStroke{'x', 0});
    decoder.AddSequence(std::string("\x1b") + std::string(KeyDecoder::kMaxSequence - 1, '['),
                        KeyStroke{0, quorrand::kScanF1});
  }
  // An 8-bit locale whose upper half has characters of the code page, and some it lacks: the
  // same for every input, so made once.
  static const quorrand::InputEncoding eight_bit = [] {
    std::vector<char32_t> upper_half;
    for (char32_t c = 0x80; c <= 0xFF; ++c) upper_half.push_back((c & 1) != 0 ? c ^ 0x400 : c);
    return quorrand::MakeInputEncoding(upper_half);
  }();
  if (setup & 4) decoder.SetInputEncoding(eight_bit);
  quorrand::TerminalTokenizer tokenizer;
  RawBytes tokens;
  std::string added;
  const std::string text =
      quorrand::ToCp437Text(std::string_view(reinterpret_cast<const char*>(data), size),
                            (setup & 4) ? eight_bit : quorrand::InputEncoding{});
  Check(text.size() <= size);
  for (char c : text) Check(static_cast<std::uint8_t>(c) >= 0x20 && c != 0x7F);

  const bool raw = (setup & 2) != 0;  // every byte is added, with no time-outs but the last
  std::vector<KeyStroke> keys;
  std::size_t i = 1;
  while (i < size) {
    keys.clear();
    if (!raw && data[i] < 0x10) {
      ++i;
      decoder.Timeout(keys);
      Check(!decoder.Pending());
      Check(decoder.PendingBytes() == 0);
      tokenizer.Timeout(tokens);
      Check(!tokenizer.Pending() && tokens.raw == added);
      // A late answer: no key, and kept.
      CheckKeys(keys);
      keys.clear();
      const std::string& answer = Answers()[i % Answers().size()];
      for (char byte : answer) decoder.Add(static_cast<std::uint8_t>(byte), keys);
      Check(keys.empty() && !decoder.Pending());
      quorrand::TerminalAnswer kept;
      Check(decoder.TakeAnswer(kept));
      while (decoder.TakeAnswer(kept)) {
      }
    } else {
      if (!raw) ++i;
      if (i >= size) break;
      tokenizer.Add(data[i], tokens);
      added += static_cast<char>(data[i]);
      Check(tokenizer.HeldBytes() <= quorrand::TerminalTokenizer::kMaxHeld);
      decoder.Add(data[i++], keys);
      // One byte can release at most the keys of the bytes held before it.
      Check(keys.size() <= KeyDecoder::kMaxPending + 2);
    }
    CheckKeys(keys);
    Check(decoder.PendingBytes() <= KeyDecoder::kMaxPending);
  }
  keys.clear();
  decoder.Timeout(keys);
  CheckKeys(keys);
  Check(!decoder.Pending());
  tokenizer.Timeout(tokens);
  Check(tokens.raw == added);
  return 0;
}
