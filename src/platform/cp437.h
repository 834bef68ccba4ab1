// Code page 437 and Unicode.
#pragma once

#include <cstdint>
#include <string>

namespace quorrand {

// The Unicode code point that shows code-page-437 character `ch` (0 shows as a blank).
char32_t Cp437ToUnicode(std::uint8_t ch);

// The code-page-437 character for `code_point`; false when the code page has none.
bool UnicodeToCp437(char32_t code_point, std::uint8_t& ch);

// Appends the UTF-8 encoding of `code_point` to `out`.
void AppendUtf8(std::string& out, char32_t code_point);

// A code-page-437 text as UTF-8.
std::string Cp437ToUtf8(const std::string& text);

}  // namespace quorrand
