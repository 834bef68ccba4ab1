#include "windows/menu_bar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console.h"
#include "support/program_runs.h"
#include "support/test_devices.h"
#include "windows/screen_memory.h"
#include "windows/window_stack.h"

namespace quorrand {
namespace {

using testing::RunBody;
using testing::TestDevices;

constexpr testing::StartUp kWindows{.windows = true};

using testing::At;

// The application's main menu in its window (frame at row 2, column 4).
MenuBar MainMenu() {
  MenuBar bar;
  bar.ItemText[1] = "File";
  bar.ItemText[2] = "Search";
  bar.ItemText[3] = "Credits";
  bar.ItemText[4] = "Quit";
  bar.ItemFlags = "0000";
  bar.ItemCount = 4;
  bar.BarAttr = 0x70;
  bar.HotAttr = 0x1E;
  bar.ItemGap = 5;
  bar.BarRow = 1;
  bar.HotLetters = true;
  return bar;
}

void OpenMenuWindow() {
  OpenWindow(2, 4, 3, 72, 0x1F, 0x1B, 2, 7, 2, 1);
}

// First columns of the four items on row 3.
constexpr int kItemColumn[] = {0, 9, 18, 29, 41};

// One key of a script: an ordinary character, or an extended key's scan code.
struct Key {
  std::uint8_t ch = 0, scan = 0;
};
Key Ch(char c) {
  return Key{static_cast<std::uint8_t>(c), 0};
}
Key Ext(std::uint8_t scan) {
  return Key{0, scan};
}

void Script(HeadlessDevices& dev, const std::vector<Key>& keys) {
  for (const Key& k : keys) {
    if (k.ch == 0) {
      dev.Extended(k.scan);
    } else {
      dev.Key(k.ch);
    }
  }
}

TEST(RunMenuBar, LaysOutTheMainMenuWithHotLettersAndTheBar) {
  TestDevices dev;
  dev.Check([](TestDevices& d) {
    // Row 3 as UTF-8: the frame line at column 4, the items from column 9.
    EXPECT_EQ(d.Row(3).substr(0, 46), "   \u2551    File     Search     Credits     Quit");
    for (int item = 1; item <= 4; ++item) {
      const int col = kItemColumn[item];
      // Item 1 carries the bar, over its hot letter too.
      EXPECT_EQ(d.AttrAt(3, col), item == 1 ? 0x70 : 0x1E) << item;
      EXPECT_EQ(d.AttrAt(3, col + 1), item == 1 ? 0x70 : 0x1F) << item;
    }
    EXPECT_EQ(d.AttrAt(3, 13), 0x1F);  // the gap keeps the window's colour
  });
  dev.Extended(kScanRight);
  dev.Check([](TestDevices& d) {
    // The bar moved on; item 1 is back in the console colour with its hot letter.
    EXPECT_EQ(d.AttrAt(3, 9), 0x1E);
    EXPECT_EQ(d.AttrAt(3, 12), 0x1F);
    for (int col = 18; col <= 23; ++col) EXPECT_EQ(d.AttrAt(3, col), 0x70) << col;
    EXPECT_EQ(d.AttrAt(3, 24), 0x1F);
  });
  dev.Key(kKeyEnter);
  MenuBar bar = MainMenu();
  RunBody(dev, kWindows, [&] {
    OpenMenuWindow();
    RunMenuBar(bar);
    EXPECT_EQ(At(3, 20), (Cell{'a', 0x70}));  // the bar stays on the choice
  });
  EXPECT_EQ(bar.Selection, 2);
  EXPECT_TRUE(MenuAccepted);
  EXPECT_EQ(MenuKeyChar, 13);
  EXPECT_EQ(MenuKeyScan, 0);
  EXPECT_EQ(dev.KeysLeft(), 0u);
}

TEST(RunMenuBar, KeysAndTheirChoice) {
  struct Case {
    std::string what;
    std::int16_t selection, default_item;
    std::vector<Key> keys;
    std::int16_t chosen;
    std::string flags = "0000";
  };
  const std::vector<Case> cases = {
      {"no start, no default", 0, 0, {Ch(kKeyEnter)}, 1},
      {"the default", 0, 3, {Ch(kKeyEnter)}, 3},
      {"carried selection", 4, 3, {Ch(kKeyEnter)}, 4},
      {"right", 1, 0, {Ext(kScanRight), Ch(kKeyEnter)}, 2},
      {"right wraps", 4, 0, {Ext(kScanRight), Ch(kKeyEnter)}, 1},
      {"left wraps", 1, 0, {Ext(kScanLeft), Ch(kKeyEnter)}, 4},
      {"left", 3, 0, {Ext(kScanLeft), Ch(kKeyEnter)}, 2},
      {"home", 3, 0, {Ext(kScanHome), Ch(kKeyEnter)}, 1},
      {"home on 1", 1, 0, {Ext(kScanHome), Ch(kKeyEnter)}, 1},
      {"end", 2, 0, {Ext(kScanEnd), Ch(kKeyEnter)}, 4},
      {"end on last", 4, 0, {Ext(kScanEnd), Ch(kKeyEnter)}, 4},
      {"hot letter", 1, 0, {Ch('S')}, 2},
      {"hot letter, lower case", 1, 0, {Ch('c')}, 3},
      {"a letter of no item", 1, 0, {Ch('x'), Ch('3'), Ch(kKeyEnter)}, 1},
      {"esc", 3, 0, {Ch(kKeyEsc)}, 0},
      {"down on a plain item", 2, 0, {Ext(kScanDown), Ch(kKeyEnter)}, 2},
      {"down on a flagged item", 2, 0, {Ext(kScanDown)}, 2, "0100"},
      {"down then right", 1, 0, {Ext(kScanDown), Ext(kScanRight), Ext(kScanDown)}, 2, "0100"},
      {"ignored keys",
       2,
       0,
       {Ext(kScanUp), Ext(kScanPgUp), Ext(kScanPgDn), Ch(kKeyTab), Ext(kScanF1), Ext(kScanF10),
        Ext(kScanShiftTab), Ch(' '), Ch(kKeyEnter)},
       2},
      // A scan code left over by a reader that took only the 0: Page Down's 81 is "Q".
      {"scan code as a character", 1, 0, {Ch(static_cast<char>(kScanPgDn))}, 4},
  };
  for (const Case& c : cases) {
    TestDevices dev;
    Script(dev, c.keys);
    MenuBar bar = MainMenu();
    bar.Selection = c.selection;
    bar.DefaultItem = c.default_item;
    bar.ItemFlags = c.flags;
    RunBody(dev, kWindows, [&] {
      OpenMenuWindow();
      RunMenuBar(bar);
    });
    EXPECT_EQ(bar.Selection, c.chosen) << c.what;
    EXPECT_EQ(MenuAccepted, c.chosen != 0) << c.what;
    EXPECT_EQ(dev.KeysLeft(), 0u) << c.what;
    const Key last = c.keys.back();
    EXPECT_EQ(MenuKeyChar, last.ch) << c.what;
    EXPECT_EQ(MenuKeyScan, last.scan) << c.what;
  }
}

TEST(RunMenuBar, LaterItemWinsASharedHotLetter) {
  TestDevices dev;
  dev.Type("sS");
  MenuBar bar = MainMenu();
  bar.ItemText[3] = "Save";
  RunBody(dev, kWindows, [&] {
    OpenMenuWindow();
    RunMenuBar(bar);
    EXPECT_EQ(bar.Selection, 3);
    // Only the winner keeps the bar; the earlier match got its hot letter back.
    EXPECT_EQ(At(3, 18).attr, 0x1E);
    EXPECT_EQ(At(3, 19).attr, 0x1F);
    EXPECT_EQ(At(3, 29).attr, 0x70);
    bar.Selection = 1;
    RunMenuBar(bar);
    EXPECT_EQ(bar.Selection, 3);
  });
}

TEST(RunMenuBar, WithoutHotLettersLettersAreIgnored) {
  TestDevices dev;
  dev.Type("sq\r");
  MenuBar bar = MainMenu();
  bar.HotLetters = false;
  RunBody(dev, kWindows, [&] {
    OpenMenuWindow();
    RunMenuBar(bar);
    EXPECT_EQ(bar.Selection, 1);
    EXPECT_EQ(At(3, 18).attr, 0x1F);  // first characters in the normal colour
    EXPECT_EQ(At(3, 41).attr, 0x1F);
  });
}

TEST(RunMenuBar, SelectionCarriesOverAndEscFallsBackToTheDefault) {
  TestDevices dev;
  dev.Type("c");
  dev.Key(kKeyEsc);
  dev.Check([](TestDevices& d) { EXPECT_EQ(d.AttrAt(3, 18), 0x70); });  // on the default
  dev.Key(kKeyEnter);
  MenuBar bar = MainMenu();
  bar.DefaultItem = 2;
  RunBody(dev, kWindows, [&] {
    OpenMenuWindow();
    RunMenuBar(bar);
    EXPECT_EQ(bar.Selection, 3);
    RunMenuBar(bar);  // starts on 3; Esc
    EXPECT_EQ(bar.Selection, 0);
    EXPECT_FALSE(MenuAccepted);
    EXPECT_EQ(At(3, 29).attr, 0x70);  // the bar stays where Esc was pressed
    RunMenuBar(bar);
    EXPECT_EQ(bar.Selection, 2);
    EXPECT_TRUE(MenuAccepted);
  });
}

TEST(RunMenuBar, AutomaticModeStepsAndStopsOnFlaggedItems) {
  struct Case {
    std::int16_t selection, step;
    std::string flags;
    std::vector<Key> keys;
    std::int16_t chosen;
  };
  for (const Case& c : std::vector<Case>{
           {4, 1, "1111", {}, 1},
           {1, -1, "1111", {}, 4},
           {3, 3, "1111", {}, 1},
           {2, -7, "1111", {}, 4},
           {2, 0, "1111", {}, 2},
           {1, 0, "0100", {Ext(kScanRight)}, 2},  // stops without Enter
           {1, 1, "0001", {Ext(kScanEnd)}, 4},
           {1, 0, "0100", {Ext(kScanLeft), Ch(kKeyEnter)}, 4},  // plain items wait as usual
           {3, 0, "0000", {Ch(kKeyEsc)}, 0},
       }) {
    TestDevices dev;
    Script(dev, c.keys);
    MenuBar bar = MainMenu();
    bar.Selection = c.selection;
    bar.ItemFlags = c.flags;
    RunBody(dev, kWindows, [&] {
      OpenMenuWindow();
      MenuAuto = true;
      MenuStep = c.step;
      RunMenuBar(bar);  // a key read past the script would end the test
    });
    EXPECT_EQ(bar.Selection, c.chosen) << c.selection << " " << c.step << " " << c.flags;
    EXPECT_EQ(MenuStep, 0);
    EXPECT_EQ(dev.KeysLeft(), 0u);
  }
}

TEST(RunMenuBar, StepIsIgnoredAndClearedOutsideAutomaticMode) {
  TestDevices dev;
  dev.Key(kKeyEnter);
  MenuBar bar = MainMenu();
  bar.Selection = 2;
  bar.ItemFlags = "1111";
  RunBody(dev, kWindows, [&] {
    OpenMenuWindow();
    MenuStep = 1;
    RunMenuBar(bar);
  });
  EXPECT_EQ(bar.Selection, 2);
  EXPECT_EQ(MenuStep, 0);
}

// A record that breaks its own limits (more than the 15 items the bar draws, short flags, a
// selection past the items) must not make the bar read or write outside the record and the
// screen, nor leave the bar on an item that is not drawn.
TEST(RunMenuBar, OutOfRangeRecordStaysOnTheItemsDrawn) {
  struct Case {
    const char* what;
    std::int16_t selection;
    std::vector<Key> keys;
    std::int16_t chosen;
  } cases[] = {
      {"end", 3, {Ext(kScanDown), Ext(kScanEnd), Ch(kKeyEnter)}, kMaxMenuItems},
      {"right on the last drawn", kMaxMenuItems, {Ext(kScanRight), Ch(kKeyEnter)}, 1},
      {"left on the first", 1, {Ext(kScanLeft), Ch(kKeyEnter)}, kMaxMenuItems},
      {"a start past the items", 30, {Ch(kKeyEnter)}, 1},
  };
  for (const Case& c : cases) {
    TestDevices dev;
    Script(dev, c.keys);
    MenuBar bar = MainMenu();
    bar.ItemCount = 20;
    for (int i = 5; i <= kMaxMenuItems; ++i) bar.ItemText[static_cast<std::size_t>(i)] = "I";
    bar.ItemGap = 1;
    bar.ItemFlags = "";
    bar.Selection = c.selection;
    bar.ItemText[2] = "";
    RunBody(dev, kWindows, [&] {
      OpenMenuWindow();
      RunMenuBar(bar);
    });
    EXPECT_EQ(bar.Selection, c.chosen) << c.what;
  }
}

TEST(ReadKeyPair, ReadsBothCodesOfAnExtendedKey) {
  TestDevices dev;
  dev.Key('a');
  dev.Extended(kScanLeft);
  RunBody(dev, kWindows, [] {
    std::uint8_t ch = 9, scan = 9;
    ReadKeyPair(ch, scan);
    EXPECT_EQ(ch, 'a');
    EXPECT_EQ(scan, 0);
    ReadKeyPair(ch, scan);
    EXPECT_EQ(ch, 0);
    EXPECT_EQ(scan, kScanLeft);
  });
}

}  // namespace
}  // namespace quorrand
