#include "windows/menu_bar.h"

#include <string_view>

#include "platform/console.h"
#include "platform/pc_keys.h"
#include "windows/screen_cells.h"

namespace quorrand {

namespace {

// The text of item `item`; an item number outside 1..15 has none, so that a record that
// breaks its own limits reads nothing outside itself.
std::string_view Text(const MenuBar& bar, int item) {
  if (item < 1 || item > kMaxMenuItems) return {};
  return bar.ItemText[static_cast<std::size_t>(item)];
}

// True when item `item` is flagged "1".
bool Flagged(const MenuBar& bar, int item) {
  return item >= 1 && static_cast<std::size_t>(item) <= bar.ItemFlags.size() &&
         bar.ItemFlags[static_cast<std::size_t>(item) - 1] == '1';
}

// Items past the 15 that the record holds do not exist.
int Items(const MenuBar& bar) {
  return bar.ItemCount < kMaxMenuItems ? bar.ItemCount : kMaxMenuItems;
}

int BarScreenRow(const MenuBar& bar) {
  return WindowStack[WindowCount].Top + bar.BarRow;
}

// Screen column where item `item` begins: each item follows ItemGap blanks after the previous
// one, the first ItemGap columns right of the window's left frame column.
int ItemColumn(const MenuBar& bar, int item) {
  int col = WindowStack[WindowCount].Left + bar.ItemGap;
  for (int i = 1; i < item; ++i) {
    col += static_cast<int>(Text(bar, i).size()) + bar.ItemGap;
  }
  return col;
}

void DrawHotLetter(const MenuBar& bar, int item) {
  const std::string_view text = Text(bar, item);
  if (!text.empty()) {
    WriteScreen(BarScreenRow(bar), ItemColumn(bar, item), text.substr(0, 1), bar.HotAttr);
  }
}

std::uint8_t Upper(std::uint8_t ch) {
  return (ch >= 'a' && ch <= 'z') ? static_cast<std::uint8_t>(ch - 'a' + 'A') : ch;
}

// Brings an overshoot past the last item drawn to item 1 and an undershoot below 1 to the last
// item drawn, so that the bar never rests on an item that is not on the screen.
void WrapSelection(MenuBar& bar, int selection) {
  const int last = Items(bar);
  if (selection > last) selection = 1;
  if (selection < 1) selection = last;
  bar.Selection = static_cast<std::int16_t>(selection);
}

}  // namespace

void ReadKeyPair(std::uint8_t& ch, std::uint8_t& scan) {
  scan = 0;
  ch = ConsoleWaitKey();
  if (ch == 0) scan = ConsoleWaitKey();
}

void ShowBar(const MenuBar& bar) {
  PaintAttr(BarScreenRow(bar), ItemColumn(bar, bar.Selection), 1,
            static_cast<int>(Text(bar, bar.Selection).size()), bar.BarAttr);
}

void HideBar(const MenuBar& bar) {
  PaintAttr(BarScreenRow(bar), ItemColumn(bar, bar.Selection), 1,
            static_cast<int>(Text(bar, bar.Selection).size()), ConsoleAttr);
  if (bar.HotLetters) DrawHotLetter(bar, bar.Selection);
}

void RunMenuBar(MenuBar& bar) {
  MenuAccepted = true;
  for (int item = 1; item <= Items(bar); ++item) {
    WriteScreen(BarScreenRow(bar), ItemColumn(bar, item), Text(bar, item), ConsoleAttr);
    if (bar.HotLetters) DrawHotLetter(bar, item);
  }
  if (bar.Selection == 0) bar.Selection = bar.DefaultItem != 0 ? bar.DefaultItem : 1;
  // Outside automatic mode this changes only a start past the items drawn.
  WrapSelection(bar, bar.Selection + (MenuAuto ? MenuStep : 0));
  MenuStep = 0;

  for (;;) {
    ShowBar(bar);
    if (MenuAuto && Flagged(bar, bar.Selection)) return;
    ReadKeyPair(MenuKeyChar, MenuKeyScan);

    if (MenuKeyScan == kScanHome || MenuKeyScan == kScanLeft || MenuKeyScan == kScanRight ||
        MenuKeyScan == kScanEnd) {
      HideBar(bar);
      int selection = bar.Selection;
      if (MenuKeyScan == kScanHome) selection = 1;
      if (MenuKeyScan == kScanLeft) selection -= 1;
      if (MenuKeyScan == kScanRight) selection += 1;
      if (MenuKeyScan == kScanEnd) selection = Items(bar);
      WrapSelection(bar, selection);
    }

    if (bar.HotLetters) {
      // Every matching item is visited in turn, so the last one that matches keeps the bar.
      bool chosen = false;
      for (int item = 1; item <= Items(bar); ++item) {
        const std::string_view text = Text(bar, item);
        if (text.empty() || Upper(static_cast<std::uint8_t>(text[0])) != Upper(MenuKeyChar)) {
          continue;
        }
        HideBar(bar);
        bar.Selection = static_cast<std::int16_t>(item);
        ShowBar(bar);
        chosen = true;
      }
      if (chosen) return;
    }

    if (MenuKeyChar == kKeyEnter) return;
    if (MenuKeyChar == kKeyEsc) {
      bar.Selection = 0;
      MenuAccepted = false;
      return;
    }
    if (MenuKeyScan == kScanDown && Flagged(bar, bar.Selection)) return;
  }
}

}  // namespace quorrand
