#include "platform/terminal/input/terminal_answer.h"

namespace quorrand {
namespace {

using Kind = TerminalAnswer::Kind;

// `text` when it is printable ASCII and not too long, else empty.
std::string PrintableText(std::string_view text) {
  if (text.size() > TerminalAnswer::kMaxText) return "";
  for (char c : text) {
    if (c < ' ' || c > '~') return "";
  }
  return std::string(text);
}

// The parameters of `token` when they are plain numbers.
bool PlainNumbers(const TerminalToken& token) {
  return token.numbers && token.sub_params.empty();
}

std::optional<TerminalAnswer> CsiAnswer(const TerminalToken& token) {
  if (!PlainNumbers(token)) return std::nullopt;
  TerminalAnswer answer;
  answer.numbers = token.params;
  if (token.byte == 'c' && token.intermediates.empty()) {
    if (token.marker == '?')
      answer.kind = Kind::kDa1;
    else if (token.marker == '>')
      answer.kind = Kind::kDa2;
    else
      return std::nullopt;
    return answer;
  }
  // DECRQM: CSI ? mode ; state $ y.
  if (token.byte == 'y' && token.marker == '?' && token.intermediates == "$" &&
      token.params.size() == 2 && token.params[1] <= 4) {
    answer.kind = Kind::kMode;
    return answer;
  }
  return std::nullopt;
}

std::optional<TerminalAnswer> StringAnswer(const TerminalToken& token) {
  const std::string_view body = token.text;
  TerminalAnswer answer;
  if (token.byte == 'P') {
    if (body.starts_with(">|")) {
      answer.kind = Kind::kVersion;
      answer.text = PrintableText(body.substr(2));
      return answer;
    }
    // DECRQSS: 1 $ r and the setting (0 $ r: the terminal did not take the question).
    if (body.size() >= 3 && (body[0] == '0' || body[0] == '1') && body.substr(1, 2) == "$r") {
      answer.kind = Kind::kCursorStyle;
      answer.number = CursorStyleOfReport(body);
      return answer;
    }
    return std::nullopt;
  }
  if (token.byte == ']' && body.starts_with("12;")) {
    answer.kind = Kind::kCursorColour;
    answer.text = PrintableText(body.substr(3));
    return answer;
  }
  return std::nullopt;
}

}  // namespace

std::optional<TerminalAnswer> RecogniseAnswer(const TerminalToken& token) {
  switch (token.kind) {
    case TerminalToken::Kind::kCsi:
      return CsiAnswer(token);
    case TerminalToken::Kind::kString:
      return StringAnswer(token);
    default:
      return std::nullopt;
  }
}

int CursorStyleOfReport(std::string_view report) {
  // "1$r" (a valid request; DEC's own terminals said 0), the style's number, " q". An invalid
  // request has no number.
  if (report.size() < 6 || (report[0] != '0' && report[0] != '1') || report.substr(1, 2) != "$r" ||
      !report.ends_with(" q")) {
    return -1;
  }
  const std::string_view number = report.substr(3, report.size() - 5);
  if (number.empty() || number.size() > 2) return -1;
  TerminalToken setting;
  ParseParameters(number, false, setting);
  if (!PlainNumbers(setting) || setting.params.size() != 1) return -1;
  return setting.params[0] <= 6 ? setting.params[0] : -1;
}

}  // namespace quorrand
