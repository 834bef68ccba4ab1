#include "app/application.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "support/program_runs.h"
#include "support/screen_text.h"
#include "support/test_devices.h"
#include "windows/window_stack.h"

namespace quorrand {
namespace {

using testing::TestDevices;
using testing::TextAt;

using testing::AttrRow;
using testing::PassAboutPages;
using testing::Repeat;
using testing::Rows;
using testing::RunQuorrand;

const std::string kShade = "░";

// The screen of the main loop: backdrop, menu window with its shadow, status line.
std::string MainScreen(const std::string& status) {
  std::string text = Repeat(kShade, 80) + "\n";
  text += Repeat(kShade, 3) + "┌" + Repeat("─", 70) + "┐" + Repeat(kShade, 5) + "\n";
  std::string items = "    File     Search     Credits     Quit";
  items += std::string(70 - items.size(), ' ');
  text += Repeat(kShade, 3) + "│" + items + "│" + Repeat(kShade, 5) + "\n";
  text += Repeat(kShade, 3) + "└" + Repeat("─", 70) + "┘" + Repeat(kShade, 5) + "\n";
  for (int row = 5; row <= 24; ++row) text += Repeat(kShade, 80) + "\n";
  text += " File: " + status + "\n";
  return text;
}

bool WorkFileExists(const HeadlessDevices& dev) {
  struct stat info;
  return lstat((dev.Directory() + "/quorrand.lbr").c_str(), &info) == 0;
}

TEST(Application, TypicalRun) {
  TestDevices dev;
  dev.Check([](TestDevices& d) {
    EXPECT_EQ(Rows(d, 6, 8), Repeat(kShade, 16) + "╓" + Repeat("─", 17) + "QUORRAND" +
                                 Repeat("─", 18) + "╖" + Repeat(kShade, 19) + "\n" +
                                 Repeat(kShade, 16) + "║" + std::string(15, ' ') + "Version 2.00" +
                                 std::string(16, ' ') + "║" + Repeat(kShade, 19) + "\n" +
                                 Repeat(kShade, 16) + "║" + std::string(43, ' ') + "║" +
                                 Repeat(kShade, 19) + "\n");
    EXPECT_EQ(TextAt(d.Shown(), 21, 27, 25), "Press Any Key to Continue");
    EXPECT_EQ(d.AttrAt(21, 30), 0x4F);
  });
  PassAboutPages(dev);
  dev.Check([](TestDevices& d) {
    EXPECT_EQ(d.ScreenText(), MainScreen("NONE"));
    EXPECT_EQ(AttrRow(d, 3, 8, 13), "17 37 37 37 37 17");  // the bar on File
    EXPECT_EQ(AttrRow(d, 3, 18, 19), "1F 17");             // hot letter of Search
    EXPECT_EQ(AttrRow(d, 25, 1, 3), "70 70 70");
  });
  dev.Type("f");
  dev.Type("readme\r");
  dev.Type("txt\r");
  dev.Check([](TestDevices& d) { EXPECT_EQ(d.Row(25).substr(0, 18), " File: README.TXT "); });
  dev.Type("s");
  dev.Check([](TestDevices& d) {
    EXPECT_EQ(TextAt(d.Shown(), 11, 33, 13), "I FOUND IT!!!");
    EXPECT_EQ(d.AttrAt(11, 33), 0xAF);
    EXPECT_EQ(TextAt(d.Shown(), 21, 28, 25), "Press Any Key to Continue");
    EXPECT_FALSE(WorkFileExists(d));
  });
  dev.Type("x");
  dev.Check([](TestDevices& d) { EXPECT_EQ(d.ScreenText(), MainScreen("README.TXT")); });
  dev.Key(kKeyEsc);
  dev.Advance(std::chrono::seconds(0));

  EXPECT_EQ(RunQuorrand(dev), 0);
  EXPECT_EQ(dev.KeysLeft(), 0u);
  EXPECT_EQ(SelectedFile, "readme.txt");
  // The search's disk work took two seconds of the clock.
  EXPECT_EQ(Rows(dev, 1, 3),
            "Hey, thanks for using Kestrova...but send us beer soon, ok?\n"
            "Quorrand was active for 2 sec.\n\n");
  EXPECT_EQ(dev.AttrAt(1, 1), 0x0E);
  EXPECT_EQ(dev.AttrAt(2, 1), 0x0B);
  EXPECT_EQ(dev.Shown().cursor_row, 4);
  EXPECT_EQ(dev.Shown().cursor_shape, 0x0607);
  EXPECT_FALSE(WorkFileExists(dev));
  EXPECT_TRUE(dev.finished);
}

TEST(Application, ActiveTimeComesFromTheStartStamp) {
  TestDevices dev;
  dev.clock.second = 0;
  PassAboutPages(dev);
  dev.Check([](TestDevices& d) { d.Advance(std::chrono::seconds(3725)); });
  dev.Key(kKeyEsc);
  EXPECT_EQ(RunQuorrand(dev), 0);
  EXPECT_EQ(dev.Row(2).substr(0, 47), "Quorrand was active for 1 hour,  2 min,  5 sec.");
}

TEST(Application, AnUnsetHostClockStillGivesTheFarewellAndTheActiveTime) {
  const ClockReading starts[] = {
      {1970, 1, 1, 4, 0, 0, 0, 0},
      // Across midnight into the first year a DOS date holds, on a clock moved until then.
      {1979, 12, 31, 1, 23, 59, 56, 0},
  };
  for (const ClockReading& start : starts) {
    TestDevices dev;
    dev.clock = start;
    PassAboutPages(dev);
    dev.Check([](TestDevices& d) { d.Advance(std::chrono::seconds(3725)); });
    dev.Key(kKeyEsc);
    EXPECT_EQ(RunQuorrand(dev), 0);
    EXPECT_EQ(Rows(dev, 1, 2),
              "Hey, thanks for using Kestrova...but send us beer soon, ok?\n"
              "Quorrand was active for 1 hour,  2 min,  5 sec.\n")
        << start.year;
  }
}

TEST(Application, EveryWayOutOfTheMenuEndsNormally) {
  struct Case {
    const char* name;
    std::function<void(TestDevices&)> keys;
  } cases[] = {
      {"Esc", [](TestDevices& d) { d.Key(kKeyEsc); }},
      {"Q", [](TestDevices& d) { d.Type("q"); }},
      {"Enter on Quit",
       [](TestDevices& d) {
         d.Extended(kScanEnd);
         d.Type("\r");
       }},
      // Page Down's scan code 81 is the letter Q, which the menu reads after the key prompt.
      {"Page Down on the select-first prompt",
       [](TestDevices& d) {
         d.Type("s");
         d.Extended(kScanPgDn);
       }},
  };
  for (const Case& c : cases) {
    TestDevices dev;
    PassAboutPages(dev);
    c.keys(dev);
    EXPECT_EQ(RunQuorrand(dev), 0) << c.name;
    EXPECT_EQ(dev.KeysLeft(), 0u) << c.name;
    EXPECT_EQ(dev.Row(1).substr(0, 20), "Hey, thanks for usin") << c.name;
  }
}

TEST(Application, MenuStartsOnTheItemChosenLastTime) {
  TestDevices dev;
  PassAboutPages(dev);
  dev.Type("c");  // Credits: the about pages again
  dev.Type("  ");
  dev.Check([](TestDevices& d) { EXPECT_EQ(AttrRow(d, 3, 29, 30), "37 37"); });
  dev.Key(kKeyEsc);
  EXPECT_EQ(RunQuorrand(dev), 0);
}

TEST(Application, SearchWithoutAFileBeepsAndShowsTheNotice) {
  TestDevices dev;
  PassAboutPages(dev);
  dev.Type("s");
  dev.Check([](TestDevices& d) {
    EXPECT_EQ(TextAt(d.Shown(), 12, 27, 27), "Please select a file first.");
    EXPECT_EQ(TextAt(d.Shown(), 21, 28, 25), "Press Any Key to Continue");
    using Kind = HeadlessDevices::Event::Kind;
    std::vector<HeadlessDevices::Event> tones;
    for (const auto& e : d.events) {
      if (e.kind == Kind::Tone || e.value >= 100000) tones.push_back(e);
    }
    EXPECT_EQ(tones, (std::vector<HeadlessDevices::Event>{{Kind::Tone, 400},
                                                          {Kind::Pause, 150000},
                                                          {Kind::Tone, 300},
                                                          {Kind::Pause, 100000},
                                                          {Kind::Tone, 0}}));
  });
  dev.Type("x");
  dev.Check([](TestDevices& d) { EXPECT_EQ(d.ScreenText(), MainScreen("NONE")); });
  dev.Key(kKeyEsc);
  EXPECT_EQ(RunQuorrand(dev), 0);
}

TEST(Application, AnExtendedKeyOnAboutPageOneDismissesBothPages) {
  TestDevices dev;
  dev.Extended(kScanUp);  // its scan code is read as page 2's key
  dev.Check([](TestDevices& d) { EXPECT_EQ(d.ScreenText(), MainScreen("NONE")); });
  dev.Key(kKeyEsc);
  EXPECT_EQ(RunQuorrand(dev), 0);
}

TEST(Application, TwentySearchRunsLeaveNothingBehind) {
  TestDevices dev;
  PassAboutPages(dev);
  dev.Type("f");
  dev.Type("a\rb\r");
  for (int i = 0; i < 20; ++i) {
    dev.Type("s");
    dev.Check([](TestDevices& d) { EXPECT_FALSE(WorkFileExists(d)); });
    dev.Type("x");
  }
  dev.Key(kKeyEsc);
  EXPECT_EQ(RunQuorrand(dev), 0);
  EXPECT_EQ(dev.KeysLeft(), 0u);
  EXPECT_FALSE(WorkFileExists(dev));
}

TEST(Application, OperatorBreakEndsOnTheOperatorReport) {
  TestDevices dev;
  PassAboutPages(dev);
  dev.BreakKey();
  dev.Check([](TestDevices& d) {
    EXPECT_EQ(d.Row(19).substr(0, 38), "║    Program Terminated by Operator !");
  });
  dev.Type("x");
  EXPECT_EQ(RunQuorrand(dev), 255);
}

TEST(Application, ExhaustedHeapEndsOnTheRunTimeErrorReport) {
  TestDevices dev;
  dev.heap_capacity = 1000;  // enough for the about key bar, not for the page on top of it
  dev.Check([](TestDevices& d) {
    EXPECT_EQ(TextAt(d.Shown(), 19, 20, 37), "Program Terminated by Run-Time Error!");
    EXPECT_EQ(TextAt(d.Shown(), 21, 3, 19), "Error Code    - 203");
  });
  dev.Type("x");
  EXPECT_EQ(RunQuorrand(dev), 203);
}

}  // namespace
}  // namespace quorrand
