// How the characters a terminal sends beyond ASCII are encoded: UTF-8, or one byte per
// character in an 8-bit locale (Latin-1, ISO 8859-15, KOI8-R...). The key decoder reads typed
// characters by it, and the program's path, a name the system keeps as bytes of the locale,
// is read the same way.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorrand {

struct InputEncoding {
  // False: characters come as UTF-8, and a byte above 127 that begins none is an Alt key (the
  // terminal's 8-bit meta), as in UTF-8 and ASCII locales. True: each byte above 127 is one
  // character of an 8-bit locale, never an Alt key.
  bool eight_bit = false;
  // With eight_bit: the code-page-437 character that byte 128 + i stands for, 0 where the
  // code page lacks it.
  std::array<std::uint8_t, 128> cp437{};

  friend bool operator==(const InputEncoding&, const InputEncoding&) = default;
};

// The encoding of an 8-bit locale whose bytes 128..255 are the characters `upper_half` (0 for
// a byte that is none); UTF-8 for an empty `upper_half`. Pure.
InputEncoding MakeInputEncoding(const std::vector<char32_t>& upper_half);

// The code-page-437 character above ASCII that shows `code_point`, 0 where the code page has
// none. (Its characters below 32 are not taken: as keys or console text they are control
// codes.) Pure.
std::uint8_t HighCp437(char32_t code_point);

// `bytes` in `encoding` as code-page-437 text: a character the code page lacks, a byte that
// is no character, and a control character (which would move the console's cursor) become
// "?". Pure.
std::string ToCp437Text(std::string_view bytes, const InputEncoding& encoding);

}  // namespace quorrand
