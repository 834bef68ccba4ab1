// A one-line horizontal menu in the top window, driven by Left, Right, Home, End, hot letters,
// Enter, Esc and, on flagged items, Down.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace quorrand {

inline constexpr int kMaxMenuItems = 15;

// A menu bar as its caller describes it and keeps it between runs. Items count from 1.
struct MenuBar {
  // The item texts, ItemText[1] the leftmost; ItemText[0] is not used.
  std::array<std::string, kMaxMenuItems + 1> ItemText{};
  // Character i belongs to item i: '1' marks an item that Down chooses and automatic mode
  // stops on.
  std::string ItemFlags;
  std::int16_t ItemCount = 0;    // items in use, 1..15
  std::int16_t DefaultItem = 0;  // item a run starts on when Selection is 0 (0: item 1)
  std::int16_t Selection = 0;    // in: item to start on (0: DefaultItem); out: choice, 0 for Esc
  std::uint16_t BarAttr = 0;     // attribute (low byte) painted over the selected item
  std::uint16_t HotAttr = 0;     // attribute (low byte) of each item's first character
  std::int16_t ItemGap = 0;      // blank columns before each item (from the left frame column)
  std::int16_t BarRow = 0;       // row of the bar, counted from the top window's frame row
  bool HotLetters = false;       // first characters drawn in HotAttr and choose their item
};

// Draws the bar's items in the top window and reads keys until an item is chosen (left in
// Selection) or Esc is pressed (Selection 0, MenuAccepted false). Leaves the last key in
// MenuKeyChar and MenuKeyScan, and MenuStep at 0. In automatic mode (MenuAuto) the run first
// moves by MenuStep and ends without a key whenever the bar rests on a flagged item; the
// application never turns it on, but it is part of the bar's interface, kept (and tested) on
// purpose.
void RunMenuBar(MenuBar& bar);

// Reads one key as a pair: `ch` its character and `scan` 0, or for an extended key `ch` 0 and
// `scan` its scan code.
void ReadKeyPair(std::uint8_t& ch, std::uint8_t& scan);

// Paints BarAttr over the cells of the selected item; the characters stay.
void ShowBar(const MenuBar& bar);

// Paints the selected item's cells back in ConsoleAttr and redraws its hot letter.
void HideBar(const MenuBar& bar);

}  // namespace quorrand
