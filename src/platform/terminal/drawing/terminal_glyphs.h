// What a terminal is sent for each code-page-437 character: UTF-8 where the locale speaks it,
// else Latin-1 or ASCII look-alikes, with the terminal's line-drawing set for frames and shades
// where it has one.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace quorrand {

// The character encoding of the user's locale.
enum class GlyphEncoding { kUtf8, kLatin1, kAscii };

struct GlyphSet {
  std::array<std::string, 256> text{};   // the bytes that show each character
  std::array<bool, 256> line_drawing{};  // true: send `text` in the line-drawing set
};

// Builds the glyphs for `encoding`. `acsc` is the terminal's line-drawing map (terminfo acsc:
// pairs of a VT100 line-drawing character and what the terminal takes for it); empty when the
// terminal has none, in which case frames and shades fall back to ASCII.
GlyphSet MakeGlyphSet(GlyphEncoding encoding, std::string_view acsc);

// A codeset's name as names are compared: its letters and digits in upper case ("utf-8",
// "UTF_8" and "utf8" all give "UTF8").
std::string NormalizedCodeset(std::string_view codeset);

// The encoding named by a locale's codeset (nl_langinfo(CODESET)): kAscii for any codeset but
// UTF-8 and Latin-1 (ASCII itself, other 8-bit ones, an empty name).
GlyphEncoding EncodingOfCodeset(std::string_view codeset);

}  // namespace quorrand
