#include "platform/terminal/input/terminal_tokens.h"

namespace quorrand {
namespace {

constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint8_t kBel = 0x07;
constexpr std::uint8_t kCan = 0x18;
constexpr std::uint8_t kSub = 0x1A;

constexpr bool InRange(std::uint8_t byte, std::uint8_t low, std::uint8_t high) {
  return byte >= low && byte <= high;
}
constexpr bool IsParameterByte(std::uint8_t byte) {
  return InRange(byte, 0x30, 0x3F);
}
constexpr bool IsIntermediateByte(std::uint8_t byte) {
  return InRange(byte, 0x20, 0x2F);
}
constexpr bool IsFinalByte(std::uint8_t byte) {
  return InRange(byte, 0x40, 0x7E);
}
constexpr bool IsMarker(std::uint8_t byte) {
  return InRange(byte, '<', '?');
}

// Collects the tokens of Tokenize.
class TokenList : public TokenSink {
 public:
  void Take(const TerminalToken& token) override { tokens.push_back(token); }
  std::vector<TerminalToken> tokens;
};

}  // namespace

void ParseParameters(std::string_view text, bool marker, TerminalToken& token) {
  token.params.assign(1, 0);
  token.given = 0;
  token.sub_params.clear();
  token.numbers = true;
  token.marker = 0;
  if (marker && !text.empty() && IsMarker(static_cast<std::uint8_t>(text[0]))) {
    token.marker = static_cast<std::uint8_t>(text[0]);
    text.remove_prefix(1);
  }
  int* value = &token.params.back();
  for (char c : text) {
    if (c == ';') {
      if (token.params.size() == TerminalTokenizer::kMaxFields) {
        token.numbers = false;
        return;
      }
      token.params.push_back(0);
      value = &token.params.back();
    } else if (c == ':') {
      token.sub_params.emplace_back(token.params.size() - 1, 0);
      value = &token.sub_params.back().second;
    } else if (c >= '0' && c <= '9') {
      if (value == &token.params.back()) token.given |= 1u << (token.params.size() - 1);
      *value = *value * 10 + (c - '0');
      if (*value > TerminalTokenizer::kMaxParam) *value = TerminalTokenizer::kMaxParam;
    } else {
      token.numbers = false;
      return;
    }
  }
}

std::vector<TerminalToken> Tokenize(std::string_view bytes) {
  TerminalTokenizer tokenizer;
  TokenList list;
  for (char byte : bytes) tokenizer.Add(static_cast<std::uint8_t>(byte), list);
  tokenizer.Timeout(list);
  return std::move(list.tokens);
}

void TerminalTokenizer::AddSequence(const std::string& sequence, std::size_t max_size) {
  if (sequence.size() < 2 || sequence.size() > max_size || sequence.size() > kMaxHeld) return;
  if (static_cast<std::uint8_t>(sequence[0]) != kEsc) return;
  extra_.insert(sequence);
  if (sequence.size() > extra_longest_) extra_longest_ = sequence.size();
}

bool TerminalTokenizer::InAnswer() const {
  if (InString()) return true;
  if (state_ != State::kEscape || held_.size() < 3 || held_[1] != '[') return false;
  const auto third = static_cast<std::uint8_t>(held_[2]);
  if (IsMarker(third)) return true;
  // An intermediate byte after the parameters (rxvt's "$" after digits is a key's final).
  std::size_t end = 2;
  while (end < held_.size() && IsParameterByte(static_cast<std::uint8_t>(held_[end]))) ++end;
  if (end == held_.size() || !IsIntermediateByte(static_cast<std::uint8_t>(held_[end]))) {
    return false;
  }
  const std::string_view params = std::string_view(held_).substr(2, end - 2);
  const bool digits_only =
      !params.empty() && params.find_first_not_of("0123456789") == std::string_view::npos;
  return !(digits_only && held_[end] == '$' && end + 1 == held_.size());
}

TerminalToken& TerminalTokenizer::Begin(TerminalToken::Kind kind) {
  token_.kind = kind;
  token_.byte = 0;
  token_.marker = 0;
  token_.params.clear();
  token_.given = 0;
  token_.sub_params.clear();
  token_.numbers = true;
  token_.intermediates.clear();
  token_.text.clear();
  token_.raw.clear();
  return token_;
}

void TerminalTokenizer::Drop(std::string_view raw, TokenSink& sink) {
  if (raw.empty()) return;
  Begin(TerminalToken::Kind::kDropped).raw.assign(raw);
  sink.Take(token_);
}

void TerminalTokenizer::Add(std::uint8_t byte, TokenSink& sink) {
  switch (state_) {
    case State::kGround:
      Ground(byte, sink);
      break;
    case State::kEscape:
      held_ += static_cast<char>(byte);
      Resolve(false, sink);
      break;
    case State::kSkip:
      if (IsParameterByte(byte) || IsIntermediateByte(byte) || IsFinalByte(byte)) {
        const char c = static_cast<char>(byte);
        Drop(std::string_view(&c, 1), sink);
        if (IsFinalByte(byte)) state_ = State::kGround;
        break;
      }
      // Anything else was not part of the sequence.
      state_ = State::kGround;
      Ground(byte, sink);
      break;
    case State::kString:
    case State::kStringEsc:
      AddToString(byte, sink);
      break;
  }
}

void TerminalTokenizer::Timeout(TokenSink& sink) {
  // Bytes left over after a decision may start another sequence; since nothing more is
  // coming, decide that one too. Every round takes at least one byte.
  while (Pending()) {
    switch (state_) {
      case State::kEscape:
        Resolve(true, sink);
        break;
      case State::kString:
      case State::kStringEsc:
        // The rest of the string is not coming: what came of it is dropped.
        Drop(held_, sink);
        held_.clear();
        string_too_long_ = false;
        state_ = State::kGround;
        break;
      case State::kSkip:
      case State::kGround:
        state_ = State::kGround;
        break;
    }
  }
}

void TerminalTokenizer::Ground(std::uint8_t byte, TokenSink& sink) {
  if (byte == kEsc) {
    state_ = State::kEscape;
    held_.assign(1, static_cast<char>(kEsc));
    return;
  }
  TerminalToken& token = Begin(TerminalToken::Kind::kByte);
  token.byte = byte;
  token.raw.assign(1, static_cast<char>(byte));
  sink.Take(token);
}

void TerminalTokenizer::AddToString(std::uint8_t byte, TokenSink& sink) {
  const auto end_string = [&](bool whole) {
    if (whole && !string_too_long_) {
      TerminalToken& token = Begin(TerminalToken::Kind::kString);
      token.byte = static_cast<std::uint8_t>(held_[1]);
      const std::size_t ending = byte == kBel ? 1 : 2;
      token.text.assign(held_, 2, held_.size() - 2 - ending);
      token.raw = held_;
      sink.Take(token);
    } else {
      Drop(held_, sink);
    }
    held_.clear();
    string_too_long_ = false;
    state_ = State::kGround;
  };
  if (state_ == State::kStringEsc) {
    if (byte == '\\') {
      held_ += static_cast<char>(byte);
      end_string(true);
      return;
    }
    // An Esc that does not end the string cut it short, and starts a new sequence.
    held_.pop_back();
    end_string(false);
    Ground(kEsc, sink);
    Add(byte, sink);
    return;
  }
  held_ += static_cast<char>(byte);
  if (byte == kBel) {
    end_string(true);
  } else if (byte == kCan || byte == kSub) {
    end_string(false);  // CAN and SUB cancel the string
  } else if (byte == kEsc) {
    state_ = State::kStringEsc;
  } else if (held_.size() >= kMaxHeld) {
    // Too long to be an answer: it is dropped as it comes, up to its end.
    Drop(held_, sink);
    held_.clear();
    string_too_long_ = true;
  }
}

void TerminalTokenizer::Resolve(bool timed_out, TokenSink& sink) {
  if (!extra_.empty()) {
    auto it = extra_.lower_bound(held_);
    const bool exact = it != extra_.end() && *it == held_;
    const auto next = exact ? std::next(it) : it;
    const bool longer = next != extra_.end() && next->size() > held_.size() &&
                        next->compare(0, held_.size(), held_) == 0;
    if (exact && (!longer || timed_out)) {
      Begin(TerminalToken::Kind::kSequence);
      Finish(held_.size(), State::kGround, sink);
      return;
    }
    if (longer && !timed_out) return;
  }
  const Look look = LookAtEscape(timed_out, sink);
  if (look.complete) return;
  if (held_.size() >= kMaxHeld) {
    // Only a run of parameter bytes gets this long; it is dropped up to its final byte.
    Drop(held_, sink);
    held_.clear();
    state_ = State::kSkip;
  }
}

void TerminalTokenizer::Finish(std::size_t used, State next, TokenSink& sink) {
  token_.raw.assign(held_, 0, used);
  const std::string rest = held_.substr(used);
  held_.clear();
  state_ = next;
  sink.Take(token_);
  for (char c : rest) Add(static_cast<std::uint8_t>(c), sink);
}

TerminalTokenizer::Look TerminalTokenizer::LookAtEscape(bool timed_out, TokenSink& sink) {
  if (held_.size() == 1) {
    if (!timed_out) return {};
    Begin(TerminalToken::Kind::kEscape);
    Finish(1, State::kGround, sink);
    return {true, 1};
  }
  const auto second = static_cast<std::uint8_t>(held_[1]);
  if (second == '[') return LookAtCsi(timed_out, sink);
  if (second == 'O') return LookAtSs3(timed_out, sink);
  const auto string_start = [&] {
    // The string goes on from its two opening bytes; the rest is added to it.
    const std::string rest = held_.substr(2);
    held_.resize(2);
    state_ = State::kString;
    string_too_long_ = false;
    for (char c : rest) Add(static_cast<std::uint8_t>(c), sink);
    return Look{true, 2};
  };
  if (second == ']' || second == '_' || second == '^') return string_start();
  if (second == 'P') {
    // A device control string starts with a parameter or an intermediate byte; Esc P before
    // anything else is Esc and P.
    if (held_.size() == 2 && !timed_out) return {};
    if (held_.size() > 2 && InRange(static_cast<std::uint8_t>(held_[2]), 0x20, 0x3F)) {
      return string_start();
    }
  }
  if (InRange(second, 0x20, 0x7E)) {
    Begin(TerminalToken::Kind::kEscByte).byte = second;
    Finish(2, State::kGround, sink);
    return {true, 2};
  }
  // Esc before a control byte (another Esc, say) or a byte above ASCII: Esc on its own, and
  // that byte afresh.
  Begin(TerminalToken::Kind::kEscape);
  Finish(1, State::kGround, sink);
  return {true, 1};
}

TerminalTokenizer::Look TerminalTokenizer::LookAtCsi(bool timed_out, TokenSink& sink) {
  const std::size_t size = held_.size();
  auto byte_at = [&](std::size_t i) { return static_cast<std::uint8_t>(held_[i]); };
  auto dropped = [&](std::size_t used) {
    Begin(TerminalToken::Kind::kDropped);
    Finish(used, State::kGround, sink);
    return Look{true, used};
  };
  if (size == 2) {
    if (!timed_out) return {};
    Begin(TerminalToken::Kind::kEscByte).byte = '[';
    Finish(2, State::kGround, sink);
    return {true, 2};
  }
  if (byte_at(2) == '[') {
    // The Linux console's F1..F5: Esc [ [ A..E.
    if (size < 4) return timed_out ? dropped(size) : Look{};
    const std::uint8_t key = byte_at(3);
    if (!InRange(key, 0x20, 0x7E)) return dropped(3);
    Begin(TerminalToken::Kind::kLinuxKey).byte = key;
    Finish(4, State::kGround, sink);
    return {true, 4};
  }
  if (byte_at(2) == 'M') {
    // A classic mouse report: Esc [ M and three bytes, each 32 and a value, never a control
    // byte. Before a control byte (the Esc of an answer or of the next key) Esc [ M is a
    // sequence of its own: delete-line in a terminfo string, a key on some terminals.
    for (std::size_t i = 3; i < size; ++i) {
      if (byte_at(i) >= 0x20) continue;
      Begin(TerminalToken::Kind::kCsi);
      ParseParameters({}, true, token_);
      token_.byte = 'M';
      Finish(3, State::kGround, sink);
      return {true, 3};
    }
    if (size < 6) return timed_out ? dropped(size) : Look{};
    return dropped(6);
  }
  std::size_t end = 2;
  while (end < size && IsParameterByte(byte_at(end))) ++end;
  const std::string_view params = std::string_view(held_).substr(2, end - 2);
  // rxvt's shifted keys end in "$" right after the number ("Esc [ 3 $"), where the grammar
  // would see an intermediate byte. With digits only before it, it is a final byte here.
  const bool digits_only =
      !params.empty() && params.find_first_not_of("0123456789") == std::string_view::npos;
  std::size_t final_at = end;
  if (!(digits_only && end < size && byte_at(end) == '$')) {
    while (final_at < size && IsIntermediateByte(byte_at(final_at))) ++final_at;
  }
  if (final_at == size) return timed_out ? dropped(size) : Look{};
  const std::uint8_t final = byte_at(final_at);
  if (!IsFinalByte(final) && !(final == '$' && final_at == end)) {
    // A byte that cannot be part of the sequence: the sequence was cut short. It is dropped
    // and that byte is added afresh.
    return dropped(final_at);
  }
  if (final == '~' && final_at == end && (params == "200" || params == "201")) {
    Begin(params == "200" ? TerminalToken::Kind::kPasteStart : TerminalToken::Kind::kPasteEnd);
    Finish(final_at + 1, State::kGround, sink);
    return {true, final_at + 1};
  }
  TerminalToken& token = Begin(TerminalToken::Kind::kCsi);
  ParseParameters(params, true, token);
  token.intermediates.assign(held_, end, final_at - end);
  token.byte = final;
  Finish(final_at + 1, State::kGround, sink);
  return {true, final_at + 1};
}

TerminalTokenizer::Look TerminalTokenizer::LookAtSs3(bool timed_out, TokenSink& sink) {
  const std::size_t size = held_.size();
  if (size == 2) {
    if (!timed_out) return {};
    Begin(TerminalToken::Kind::kEscByte).byte = 'O';
    Finish(2, State::kGround, sink);
    return {true, 2};
  }
  std::size_t end = 2;
  while (end < size && IsParameterByte(static_cast<std::uint8_t>(held_[end]))) ++end;
  if (end == size && !timed_out) return {};
  const std::uint8_t final = end < size ? static_cast<std::uint8_t>(held_[end]) : std::uint8_t{0};
  if (end == size || !IsFinalByte(final)) {
    if (end > 2 || end == size) {
      Begin(TerminalToken::Kind::kDropped);
      Finish(end, State::kGround, sink);
      return {true, end};
    }
    // Esc O followed by a byte no SS3 sequence ends in: Esc and O, then that byte.
    Begin(TerminalToken::Kind::kEscByte).byte = 'O';
    Finish(2, State::kGround, sink);
    return {true, 2};
  }
  TerminalToken& token = Begin(TerminalToken::Kind::kSs3);
  ParseParameters(std::string_view(held_).substr(2, end - 2), false, token);
  token.byte = final;
  Finish(end + 1, State::kGround, sink);
  return {true, end + 1};
}

}  // namespace quorrand
