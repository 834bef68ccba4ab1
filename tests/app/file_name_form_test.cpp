#include "app/file_name_form.h"

#include <gtest/gtest.h>

#include <string>

#include "app/application.h"
#include "support/program_runs.h"
#include "support/screen_text.h"
#include "support/test_devices.h"

namespace quorrand {
namespace {

using testing::TestDevices;
using testing::TextAt;

using testing::AttrRow;
using testing::PassAboutPages;
using testing::RunQuorrand;

TEST(FileNameForm, EntryRules) {
  struct Case {
    const char* name;
    std::string keys;      // typed into the form, until an entry is valid
    std::string selected;  // the entry that the form returns
    int forms;             // how many times the form window opened
  } cases[] = {
      {"name and extension", "readme\rtxt\r", "readme.txt", 1},
      {"empty extension keeps the full stop", "readme\r\r", "readme.", 1},
      {"empty name is rejected", "\r\rab\r\r", "ab.", 2},
      {"a blank in the name is rejected", "MY FILE\r\rx\rtxt\r", "x.txt", 2},
      {"a blank in the extension is rejected", "a\rb c\rok\r\r", "ok.", 2},
      {"a ninth character is ignored", "abcdefghi\rtxtx\r", "abcdefgh.txt", 1},
      {"backspace in an empty field does nothing", "\b\bab\r\b\r", "ab.", 1},
      {"backspace erases the last character", "ABC\bD\r\r", "ABD.", 1},
      {"backspace on a full field erases its last character", "abcdefgh\bX\r\r", "abcdefgX.", 1},
      {"a typed @ counts as empty", "A@B\r\r", "AB.", 1},
      {"a leading @ leaves the name empty", "@A\r\rb\r\r", "b.", 2},
      {"case and other characters are kept", "Read\x1b\rTx\r", "Read\x1b.Tx", 1},
  };
  for (const Case& c : cases) {
    TestDevices dev;
    PassAboutPages(dev);
    dev.Type("f");
    dev.Type(c.keys);
    dev.Key(kKeyEsc);
    EXPECT_EQ(RunQuorrand(dev), 0) << c.name;
    EXPECT_EQ(dev.KeysLeft(), 0u) << c.name;
    EXPECT_EQ(SelectedFile, c.selected) << c.name;
  }
}

TEST(FileNameForm, LayoutCursorAndColours) {
  TestDevices dev;
  PassAboutPages(dev);
  dev.Type("f");
  dev.Check([](TestDevices& d) {
    EXPECT_EQ(TextAt(d.Shown(), 8, 25, 23), "║ File Name: [        ]");
    EXPECT_EQ(TextAt(d.Shown(), 9, 25, 18), "║ Extension: [   ]");
    EXPECT_EQ(d.Shown().cursor_row, 8);
    EXPECT_EQ(d.Shown().cursor_col, 39);
    EXPECT_EQ(d.Shown().cursor_shape, 0x0607);  // shown while the form runs
  });
  dev.Type("abcdefgh");
  dev.Check([](TestDevices& d) {
    EXPECT_EQ(d.Shown().cursor_col, 47);        // on the closing bracket
    EXPECT_EQ(AttrRow(d, 8, 38, 39), "1F 17");  // typed characters light grey on blue
  });
  dev.Type("\rtxt\r");
  dev.Check([](TestDevices& d) {
    EXPECT_TRUE(d.Shown().cursor_shape & 0x2000);  // hidden again in the menu
  });
  dev.Key(kKeyEsc);
  EXPECT_EQ(RunQuorrand(dev), 0);
}

TEST(FileNameForm, CtrlGIsTypedAsItsGlyph) {
  TestDevices dev;
  PassAboutPages(dev);
  dev.Type("f");
  dev.Type("a\ab");
  dev.Check([](TestDevices& d) { EXPECT_EQ(TextAt(d.Shown(), 8, 39, 3), "a•b"); });
  dev.Type("\r\r");
  dev.Key(kKeyEsc);
  EXPECT_EQ(RunQuorrand(dev), 0);
  EXPECT_EQ(SelectedFile, "a\ab.");
}

TEST(FileNameForm, SpecialKeysByField) {
  struct Case {
    const char* name;
    std::function<void(TestDevices&)> before;  // keys in the name field
    const char* title;                         // the title of the window that must show
    int row, column;                           // where the title stands
  } cases[] = {
      {"Alt+P in the name field opens the poem", [](TestDevices& d) { d.Extended(kScanAltP); },
       "Poetry Window!", 4, 48},
      {"Alt+W in the name field opens the secret", [](TestDevices& d) { d.Extended(kScanAltW); },
       "SECRET WINDOW!", 3, 28},
      {"Alt+W in the extension field opens the secret",
       [](TestDevices& d) {
         d.Type("a\r");
         d.Extended(kScanAltW);
       },
       "SECRET WINDOW!", 3, 28},
      {"Alt+R in the extension field opens the poem",
       [](TestDevices& d) {
         d.Type("a\r");
         d.Extended(kScanAltR);
       },
       "Poetry Window!", 4, 48},
  };
  for (const Case& c : cases) {
    TestDevices dev;
    PassAboutPages(dev);
    dev.Type("f");
    c.before(dev);
    dev.Check([c](TestDevices& d) {
      const char* name = c.name;
      EXPECT_EQ(TextAt(d.Shown(), c.row, c.column, 14), c.title) << name;
      EXPECT_TRUE(d.Shown().cursor_shape & 0x2000) << name;  // hidden while it shows
    });
    dev.Type("x");
    dev.Check([name = c.name](TestDevices& d) {
      EXPECT_EQ(d.ScreenText().find("Window!"), std::string::npos) << name;
      EXPECT_FALSE(d.Shown().cursor_shape & 0x2000) << name;
    });
    dev.Type("\r\rq\r\r");
    dev.Key(kKeyEsc);
    EXPECT_EQ(RunQuorrand(dev), 0) << c.name;
  }
}

TEST(FileNameForm, WrongFieldSpecialKeysDoNothing) {
  TestDevices dev;
  PassAboutPages(dev);
  dev.Type("f");
  dev.Extended(kScanAltR);  // Alt+R in the name field
  dev.Type("a\r");
  dev.Extended(kScanAltP);  // Alt+P in the extension field
  dev.Type("b\r");
  dev.Key(kKeyEsc);
  EXPECT_EQ(RunQuorrand(dev), 0);
  EXPECT_EQ(dev.KeysLeft(), 0u);
  EXPECT_EQ(SelectedFile, "a.b");
  for (const std::string& screen : dev.screens_at_waits) {
    EXPECT_EQ(screen.find("Window!"), std::string::npos);
  }
}

TEST(FileNameForm, AfterThePoemTypedTextIsInTheWindowColourAndAnArrowTypesItsScanCode) {
  TestDevices dev;
  PassAboutPages(dev);
  dev.Type("f");
  dev.Type("a");
  dev.Extended(kScanAltP);
  dev.Extended(kScanLeft);  // dismisses the poem; scan code 75 is then typed: K
  dev.Check([](TestDevices& d) {
    EXPECT_EQ(AttrRow(d, 8, 39, 40), "17 1F");  // before the poem light grey, after it white
  });
  dev.Type("\r\r");
  dev.Key(kKeyEsc);
  EXPECT_EQ(RunQuorrand(dev), 0);
  EXPECT_EQ(SelectedFile, "aK.");
}

}  // namespace
}  // namespace quorrand
