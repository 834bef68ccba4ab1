// The keys of the PC keyboard that type no character of their own (Esc, Enter, Tab, Backspace,
// the cursor block and the function keys) and the keystroke each gives with each modifier, as
// the enhanced keyboard's BIOS reports them. It is the one table both front ends read keys
// through: the terminal's key decoder and the web page's keyboard events.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/pc_types.h"

namespace quorrand {

enum class PcKey : std::uint8_t {
  kEsc,
  kEnter,
  kTab,
  kBackspace,
  kUp,
  kDown,
  kLeft,
  kRight,
  kHome,
  kEnd,
  kPgUp,
  kPgDn,
  kIns,
  kDel,
  kF1,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kF11,
  kF12,
};

// Function key F`n` (1..12).
constexpr PcKey FunctionKey(int n) {
  return static_cast<PcKey>(static_cast<int>(PcKey::kF1) + n - 1);
}

// The modifiers held with a key.
struct KeyModifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
};

// One key of the table. A keystroke {0, 0} means that the PC gives none for that combination.
// An ordinary keystroke (Enter's 13) carries no scan code: the program reads only its
// character, and a terminal cannot say which key typed it.
struct PcKeyRow {
  PcKey key;
  std::string_view name;  // the key's name in the browser's keyboard events ("ArrowLeft")
  KeyStroke plain;
  KeyStroke shift;
  KeyStroke ctrl;
  KeyStroke alt;
};

// Every row, in the order of PcKey.
std::span<const PcKeyRow> PcKeyRows();

// The keystroke of `key` with `modifiers`; Alt outranks Ctrl and Ctrl outranks Shift, as on
// the PC. {0, 0} where the PC gives none.
KeyStroke PcKeyStroke(PcKey key, KeyModifiers modifiers);

// The row of the key that browsers name `name`, or nullptr.
const PcKeyRow* FindPcKey(std::string_view name);

}  // namespace quorrand
