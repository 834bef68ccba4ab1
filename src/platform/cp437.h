// Code page 437 and Unicode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quorrand {

// The Unicode code point that shows code-page-437 character `ch` (0 shows as a blank).
char32_t Cp437ToUnicode(std::uint8_t ch);

// The code-page-437 character for `code_point`; false when the code page has none.
bool UnicodeToCp437(char32_t code_point, std::uint8_t& ch);

// Appends the UTF-8 encoding of `code_point` to `out`.
void AppendUtf8(std::string& out, char32_t code_point);

// The length of the well-formed UTF-8 character of two bytes or more at the start of `text`
// (overlong forms and surrogates are none) and its code point; 0 when no such character starts
// there.
std::size_t DecodeUtf8(std::string_view text, char32_t& code_point);

// A code-page-437 text as UTF-8.
std::string Cp437ToUtf8(const std::string& text);

}  // namespace quorrand
