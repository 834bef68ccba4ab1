#include "util/strings/string_module.h"

#include <algorithm>
#include <cstring>

#include "platform/pc_types.h"

namespace quorrand {

namespace detail {

void MoveBlock(const void* source, void* destination, std::uint16_t count) {
  const auto* from = static_cast<const std::uint8_t*>(source);
  auto* to = static_cast<std::uint8_t*>(destination);
  std::size_t left = count;
  if (left >= 12) {
    // Word moves run fastest on an even destination, so one byte goes first when it is odd.
    if ((reinterpret_cast<std::uintptr_t>(to) & 1u) != 0) {
      *to++ = *from++;
      --left;
    }
    for (; left >= 2; left -= 2, from += 2, to += 2) {
      // Each word is read whole before it is written, as a word move does.
      std::uint8_t word[2];
      std::memcpy(word, from, 2);
      std::memcpy(to, word, 2);
    }
  }
  while (left > 0) {
    *to++ = *from++;
    --left;
  }
}

}  // namespace detail

void LowerCase(std::string& text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c | 0x20);
  }
}

void UpperCase(std::string& text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c ^ 0x20);
  }
}

void ExtractWord(std::string& destination, const std::string& source, std::uint8_t n) {
  const std::size_t size = source.size();
  std::size_t at = 0;
  unsigned wanted = n;
  while (wanted > 0) {
    while (at < size && source[at] == ' ') ++at;
    if (at == size) break;
    if (--wanted == 0) {
      std::size_t end = at;
      while (end < size && source[end] != ' ') ++end;
      // A text holds at most 255 characters, so a longer word is cut to that.
      const std::size_t length = std::min(end - at, kMaxText);
      // Grow first and shrink last, so that the copy also works when both are one string:
      // the word then moves towards the front, which a front-to-back copy does safely.
      if (destination.size() < length) destination.resize(length);
      detail::MoveBlock(source.data() + at, destination.data(), static_cast<std::uint16_t>(length));
      destination.resize(length);
      return;
    }
    while (at < size && source[at] != ' ') ++at;
  }
  destination.clear();
}

}  // namespace quorrand
