#include "platform/terminal/input/input_encoding.h"

#include "platform/cp437.h"

namespace quorrand {

std::uint8_t HighCp437(char32_t code_point) {
  std::uint8_t ch = 0;
  if (code_point < 0x80 || !UnicodeToCp437(code_point, ch) || ch < 0x80) return 0;
  return ch;
}

std::size_t DecodeUtf8(std::string_view text, char32_t& code_point) {
  const auto lead = static_cast<std::uint8_t>(text[0]);
  if (lead < 0xC2 || lead > 0xF4) return 0;
  const std::size_t length = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  // The smallest code point of each length: anything below it is an overlong form.
  const char32_t low = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
  code_point = lead & (length == 2 ? 0x1Fu : length == 3 ? 0x0Fu : 0x07u);
  if (length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<std::uint8_t>(text[i]);
    if ((byte & 0xC0) != 0x80) return 0;
    code_point = (code_point << 6) | (byte & 0x3Fu);
  }
  if (code_point < low || code_point > 0x10FFFF) return 0;
  if (code_point >= 0xD800 && code_point <= 0xDFFF) return 0;
  return length;
}

InputEncoding MakeInputEncoding(const std::vector<char32_t>& upper_half) {
  InputEncoding encoding;
  if (upper_half.empty()) return encoding;
  encoding.eight_bit = true;
  for (std::size_t i = 0; i < upper_half.size() && i < encoding.cp437.size(); ++i) {
    encoding.cp437[i] = HighCp437(upper_half[i]);
  }
  return encoding;
}

std::string ToCp437Text(std::string_view bytes, const InputEncoding& encoding) {
  std::string text;
  for (std::size_t at = 0; at < bytes.size();) {
    const auto byte = static_cast<std::uint8_t>(bytes[at]);
    std::uint8_t ch = 0;
    std::size_t used = 1;
    if (byte < 0x80) {
      ch = byte >= 0x20 && byte < 0x7F ? byte : 0;
    } else if (encoding.eight_bit) {
      ch = encoding.cp437[byte - 0x80u];
    } else {
      char32_t code_point = 0;
      if (const std::size_t length = DecodeUtf8(bytes.substr(at), code_point); length != 0) {
        used = length;
        ch = HighCp437(code_point);
      }
    }
    text += ch != 0 ? static_cast<char>(ch) : '?';
    at += used;
  }
  return text;
}

}  // namespace quorrand
