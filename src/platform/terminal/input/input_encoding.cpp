/*
 * Maps characters to code page 437 through HighCp437, directly for UTF-8 and by a table filled
 * beforehand for an 8-bit locale, with 0 meaning no character.
 */
#include "platform/terminal/input/input_encoding.h"

#include "platform/cp437.h"

namespace quorrand {

std::uint8_t HighCp437(char32_t code_point) {
  std::uint8_t ch = 0;
  // A result below 0x80 is refused too, which leaves 0 free to mean none.
  if (code_point < 0x80 || !UnicodeToCp437(code_point, ch) || ch < 0x80) return 0;
  return ch;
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
    // An undecodable byte becomes one '?' and reading resumes at the next byte; a whole UTF-8
    // character the code page lacks is also a single '?'.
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
