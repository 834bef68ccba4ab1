// The formats of the PC's text screen and keyboard that the program and its web page share: the
// screen's size, the fields of a cell's attribute byte, and a keystroke as one word. The page
// lays itself out before the program has loaded, so it takes them when it is built:
// scripts/bundle_page.js reads this file's text (keep each constant an `inline constexpr` of
// one integer literal).
#pragma once

#include <cstdint>

namespace quorrand {

// The text screen is 25 rows of 80 columns.
inline constexpr int kScreenRows = 25;
inline constexpr int kScreenCols = 80;

// A text cell's attribute: the foreground colour in bits 0-3, the background colour in bits
// 4-6, blink in bit 7.
using ScreenAttr = std::uint8_t;
inline constexpr ScreenAttr kAttrForeground = 0x0F;
inline constexpr ScreenAttr kAttrBackground = 0x70;
inline constexpr int kAttrBackgroundShift = 4;
inline constexpr ScreenAttr kAttrBlink = 0x80;

// The colours and the blink of attribute `attr` (bits above the byte are ignored).
constexpr int AttrForeground(int attr) { return attr & kAttrForeground; }
constexpr int AttrBackground(int attr) { return (attr & kAttrBackground) >> kAttrBackgroundShift; }
constexpr bool AttrBlinks(int attr) { return (attr & kAttrBlink) != 0; }

// A keystroke as one word, as the BIOS's keyboard service gives it: the character in the low
// byte, the scan code in the high.
inline constexpr int kKeyCharacter = 0xFF;
inline constexpr int kKeyScanShift = 8;

}  // namespace quorrand
