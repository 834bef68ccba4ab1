#include "platform/pc_key_table.h"

#include <array>
#include <cstddef>

#include "platform/pc_keys.h"

namespace quorrand {
namespace {

constexpr KeyStroke Ch(std::uint8_t ch) {
  return KeyStroke{ch, 0};
}
constexpr KeyStroke Ext(std::uint8_t scan) {
  return KeyStroke{0, scan};
}

// Shift gives the grey keys their plain codes; Shift, Ctrl and Alt move the function keys to
// blocks of their own (F11 and F12 to codes of their own).
constexpr PcKeyRow Grey(PcKey key, std::string_view name, std::uint8_t plain, std::uint8_t ctrl,
                        std::uint8_t alt) {
  return {key, name, Ext(plain), Ext(plain), Ext(ctrl), Ext(alt)};
}
constexpr PcKeyRow Function(int n) {
  constexpr std::string_view kNames[] = {"F1", "F2", "F3", "F4",  "F5",  "F6",
                                         "F7", "F8", "F9", "F10", "F11", "F12"};
  const PcKey key = FunctionKey(n);
  if (n == 11) return {key, kNames[10], Ext(kScanF11), Ext(0x87), Ext(0x89), Ext(0x8B)};
  if (n == 12) return {key, kNames[11], Ext(kScanF12), Ext(0x88), Ext(0x8A), Ext(0x8C)};
  const auto i = static_cast<std::uint8_t>(n - 1);
  return {key,
          kNames[n - 1],
          Ext(static_cast<std::uint8_t>(kScanF1 + i)),
          Ext(static_cast<std::uint8_t>(0x54 + i)),
          Ext(static_cast<std::uint8_t>(0x5E + i)),
          Ext(static_cast<std::uint8_t>(0x68 + i))};
}

constexpr std::array<PcKeyRow, 26> kRows = {{
    {PcKey::kEsc, "Escape", Ch(kKeyEsc), Ch(kKeyEsc), Ch(kKeyEsc), Ext(0x01)},
    {PcKey::kEnter, "Enter", Ch(kKeyEnter), Ch(kKeyEnter), Ch(10), Ext(0x1C)},
    {PcKey::kTab, "Tab", Ch(kKeyTab), Ext(kScanShiftTab), Ext(0x94), Ext(0xA5)},
    {PcKey::kBackspace, "Backspace", Ch(kKeyBackspace), Ch(kKeyBackspace), Ch(127), Ext(0x0E)},
    Grey(PcKey::kUp, "ArrowUp", kScanUp, 0x8D, 0x98),
    Grey(PcKey::kDown, "ArrowDown", kScanDown, 0x91, 0xA0),
    Grey(PcKey::kLeft, "ArrowLeft", kScanLeft, 0x73, 0x9B),
    Grey(PcKey::kRight, "ArrowRight", kScanRight, 0x74, 0x9D),
    Grey(PcKey::kHome, "Home", kScanHome, 0x77, 0x97),
    Grey(PcKey::kEnd, "End", kScanEnd, 0x75, 0x9F),
    Grey(PcKey::kPgUp, "PageUp", kScanPgUp, 0x84, 0x99),
    Grey(PcKey::kPgDn, "PageDown", kScanPgDn, 0x76, 0xA1),
    Grey(PcKey::kIns, "Insert", kScanIns, 0x92, 0xA2),
    Grey(PcKey::kDel, "Delete", kScanDel, 0x93, 0xA3),
    Function(1),
    Function(2),
    Function(3),
    Function(4),
    Function(5),
    Function(6),
    Function(7),
    Function(8),
    Function(9),
    Function(10),
    Function(11),
    Function(12),
}};

constexpr bool InOrder() {
  for (std::size_t i = 0; i < kRows.size(); ++i) {
    if (static_cast<std::size_t>(kRows[i].key) != i) return false;
  }
  return true;
}
static_assert(InOrder(), "a row's place is its key's number");

}  // namespace

std::span<const PcKeyRow> PcKeyRows() {
  return kRows;
}

KeyStroke PcKeyStroke(PcKey key, KeyModifiers modifiers) {
  const PcKeyRow& row = kRows[static_cast<std::size_t>(key)];
  if (modifiers.alt) return row.alt;
  if (modifiers.ctrl) return row.ctrl;
  if (modifiers.shift) return row.shift;
  return row.plain;
}

const PcKeyRow* FindPcKey(std::string_view name) {
  for (const PcKeyRow& row : kRows) {
    if (row.name == name) return &row;
  }
  return nullptr;
}

}  // namespace quorrand
