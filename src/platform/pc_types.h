// Basic types of the PC text world that every subsystem shares.
#pragma once

#include <cstdint>
#include <string>

#include "platform/pc_formats.h"

namespace quorrand {

// The cells of the text screen (its rows and columns, and the attribute's fields, are in
// pc_formats.h, which the web page reads too).
inline constexpr int kScreenCells = kScreenRows * kScreenCols;

// One text cell as it lies in screen memory: the code-page-437 character, then its attribute.
struct Cell {
  std::uint8_t ch = ' ';
  ScreenAttr attr = 0x07;
  friend bool operator==(const Cell&, const Cell&) = default;
};

// One keystroke as the keyboard buffer holds it. An ordinary key has its character in `ch`;
// an extended key has `ch` 0 and its PC scan code in `scan`.
struct KeyStroke {
  std::uint8_t ch = 0;
  std::uint8_t scan = 0;
  friend bool operator==(const KeyStroke&, const KeyStroke&) = default;
};

// Texts are strings of code-page-437 bytes, at most 255 characters unless a field says less.
inline constexpr std::size_t kMaxText = 255;

// Cuts `text` to at most `limit` characters.
inline std::string CutText(std::string text, std::size_t limit = kMaxText) {
  if (text.size() > limit) text.resize(limit);
  return text;
}

}  // namespace quorrand
