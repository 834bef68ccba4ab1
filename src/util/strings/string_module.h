// The string module: a block copy, upper- and lower-casing of the plain letters in place, and
// picking the n-th space-separated word out of a text. Texts are strings of code-page-437
// bytes; nothing here allocates beyond the destination's own storage.
#pragma once

#include <cstdint>
#include <string>

namespace quorrand {

// Turns "A".."Z" into "a".."z" in place; every other character, accented ones included, stays.
void LowerCase(std::string& text);

// Turns "a".."z" into "A".."Z" in place; every other character stays.
void UpperCase(std::string& text);

// Sets `destination` to word number `n` (from 1) of `source`, a word being a longest run of
// characters other than the space; empty when n is 0 or the text has fewer words.
// `destination` may be `source` itself. The program itself never calls it: it is part of the
// module's interface, kept (and tested) on purpose.
void ExtractWord(std::string& destination, const std::string& source, std::uint8_t n);

namespace detail {

// Copies `count` bytes from `source` to `destination`, front to back: byte by byte below 12
// bytes, otherwise two bytes at a time with the destination brought to an even address first.
void MoveBlock(const void* source, void* destination, std::uint16_t count);

}  // namespace detail

}  // namespace quorrand
