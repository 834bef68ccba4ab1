#include "pty/terminal_answers.h"

namespace quorrand::testing {
namespace {

constexpr char kEsc = 0x1B;
constexpr char kBel = 0x07;
constexpr char kCan = 0x18;  // CAN and SUB end any sequence unfinished
constexpr char kSub = 0x1A;

}  // namespace

std::vector<int> ParameterNumbers(std::string_view text) {
  std::vector<int> numbers;
  int number = 0;
  bool digits = false;
  for (char c : text) {
    if (c == ';') {
      numbers.push_back(digits ? number : 0);
      number = 0;
      digits = false;
    } else if (c >= '0' && c <= '9' && number < 100000) {
      number = number * 10 + (c - '0');
      digits = true;
    }
  }
  numbers.push_back(digits ? number : 0);
  return numbers;
}

void ControlSequenceSplitter::Split(std::string_view bytes,
                                    const std::function<void(std::string_view, bool)>& piece) {
  std::size_t text_start = 0;  // where the text not yet handed on begins, in `bytes`
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (state_ == State::kText) {
      if (c != kEsc) continue;
      if (i > text_start) piece(bytes.substr(text_start, i - text_start), false);
      state_ = State::kEscape;
      pending_.assign(1, c);
      continue;
    }
    if (c == kEsc && (state_ == State::kEscape || state_ == State::kCsi)) {
      // An Esc cuts the sequence before it short and starts the next, as a terminal takes it.
      piece(pending_, true);
      pending_.assign(1, c);
      state_ = State::kEscape;
      text_start = i + 1;
      continue;
    }
    pending_ += c;
    bool done = c == kCan || c == kSub;
    const auto byte = static_cast<unsigned char>(c);
    switch (state_) {
      case State::kEscape:
        if (pending_.size() == 2 && c == '[') {
          state_ = State::kCsi;
        } else if (pending_.size() == 2 &&
                   (c == ']' || c == 'P' || c == '_' || c == '^' || c == 'X')) {
          state_ = State::kString;
        } else if (byte < 0x20 || byte > 0x2F) {
          done = true;  // the final byte; 0x20..0x2F are intermediates
        }
        break;
      case State::kCsi:
        done = done || (byte >= 0x40 && byte <= 0x7E);
        break;
      case State::kString:
        if (c == kBel) done = true;
        if (c == kEsc) state_ = State::kStringEscape;
        break;
      case State::kStringEscape:
        done = true;  // ESC \ ends the string; ESC and anything else cuts it off there
        break;
      case State::kText:
        break;
    }
    if (done) {
      piece(pending_, true);
      pending_.clear();
      state_ = State::kText;
      text_start = i + 1;
    }
  }
  if (state_ == State::kText && text_start < bytes.size()) {
    piece(bytes.substr(text_start), false);
  }
}

AnswerTable& AnswerTable::Answer(std::string query, std::string reply) {
  return Answer([query = std::move(query)](std::string_view sequence) { return sequence == query; },
                std::move(reply));
}

AnswerTable& AnswerTable::Answer(std::function<bool(std::string_view)> matches, std::string reply) {
  rows_.push_back(Row{std::move(matches), std::move(reply)});
  return *this;
}

TerminalResponder AnswerTable::Responder() const {
  return [rows = rows_](std::string_view sequence) -> std::optional<TerminalResponse> {
    for (const Row& row : rows) {
      if (row.matches(sequence)) return row.reply;
    }
    return std::nullopt;
  };
}

}  // namespace quorrand::testing
