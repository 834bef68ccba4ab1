// Feeds arbitrary bytes from the terminal to the parser of its start-up answers, whole and in
// pieces, and checks what a hostile terminal must never get through: the bytes passed on for
// the key decoder are the input's own bytes in their order, whatever the pieces; the texts kept
// (a version, a colour, later shown or sent back) are short printable ASCII; the numbers kept
// are in their ranges. The tokens the two consumers share give back every byte, and the key
// decoder, given the same bytes after a wait that ended at once, finds DA1's answer where the
// parser does.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/input/key_decoder.h"
#include "platform/terminal/input/terminal_answer.h"
#include "platform/terminal/input/terminal_tokens.h"
#include "platform/terminal/knowing/terminal_query.h"

namespace {

using quorrand::ModeReport;
using quorrand::ReplyParser;
using quorrand::TerminalReplies;

void Check(bool condition) {
  if (!condition) std::abort();
}

bool Printable(const std::string& text) {
  if (text.size() > 64) return false;
  for (char c : text) {
    if (c < ' ' || c > '~') return false;
  }
  return true;
}

// True when `part` is `whole` with some bytes left out, the rest in order.
bool Subsequence(std::string_view part, std::string_view whole) {
  std::size_t at = 0;
  for (char c : part) {
    while (at < whole.size() && whole[at] != c) ++at;
    if (at == whole.size()) return false;
    ++at;
  }
  return true;
}

void CheckReplies(const TerminalReplies& replies) {
  Check(Printable(replies.version));
  Check(Printable(replies.cursor_colour));
  Check(replies.da1.size() <= 32 && replies.da2.size() <= 32);
  Check(replies.answered == !replies.da1.empty());
  Check(replies.cursor_style >= -1 && replies.cursor_style <= 6);
  for (const auto& [mode, report] : replies.modes) {
    Check(report >= ModeReport::kNotRecognised && report <= ModeReport::kPermanentlyReset);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte is the length of the pieces the rest arrives in.
  const std::size_t piece = data[0] % 16 + 1;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

  ReplyParser whole;
  whole.Add(bytes);
  ReplyParser pieces;
  for (std::size_t at = 0; at < bytes.size(); at += piece) pieces.Add(bytes.substr(at, piece));
  whole.Finish();
  pieces.Finish();

  const std::string other = whole.TakeOther();
  Check(other == pieces.TakeOther());
  Check(Subsequence(other, bytes));
  CheckReplies(whole.Replies());
  const TerminalReplies& a = whole.Replies();
  const TerminalReplies& b = pieces.Replies();
  Check(a.answered == b.answered && a.da1 == b.da1 && a.da2 == b.da2 && a.version == b.version &&
        a.modes == b.modes && a.cursor_style == b.cursor_style &&
        a.cursor_colour == b.cursor_colour);

  std::string raw;
  for (const quorrand::TerminalToken& token : quorrand::Tokenize(bytes)) raw += token.raw;
  Check(raw == bytes);

  quorrand::KeyDecoder decoder;
  std::vector<quorrand::KeyStroke> keys;
  for (char byte : bytes) decoder.Add(static_cast<std::uint8_t>(byte), keys);
  decoder.Timeout(keys);
  bool da1 = false;
  for (quorrand::TerminalAnswer answer; decoder.TakeAnswer(answer);) {
    if (answer.kind == quorrand::TerminalAnswer::Kind::kDa1) da1 = true;
  }
  // The decoder keeps a bounded number of answers, each at least 4 bytes long: within that
  // bound the two agree.
  if (bytes.size() < quorrand::KeyDecoder::kMaxAnswers * 4) Check(da1 == a.answered);
  return 0;
}
