#include "util/machine_probes.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/dos.h"
#include "platform/video.h"
#include "support/host_facts.h"
#include "support/program_runs.h"
#include "support/test_devices.h"

namespace quorrand {
namespace {

using testing::RunBody;
using testing::TestDevices;

TEST(SetCursorShape, GivesTheFourShapesAndRecordsTheNumber) {
  struct Case {
    std::uint8_t n;
    std::uint16_t lines;
  };
  TestDevices dev;
  RunBody(dev, [] {
    for (const Case& c : std::vector<Case>{{0, 0x0007}, {2, 0x2000}, {1, 0x0607}, {3, 0x0407}}) {
      SetCursorShape(c.n);
      EXPECT_EQ(Video().cursor_shape, c.lines) << int{c.n};
      EXPECT_EQ(CurrentCursorShape, c.n);
    }
    EXPECT_FALSE(CursorHidden(Video().cursor_shape));
    SetCursorShape(2);
    EXPECT_TRUE(CursorHidden(Video().cursor_shape));
    // Another number leaves the cursor alone but is recorded.
    SetCursorShape(7);
    EXPECT_EQ(Video().cursor_shape, 0x2000);
    EXPECT_EQ(CurrentCursorShape, 7);
  });
}

TEST(DetectScreen, ReadsTheDisplayFromTheEquipmentByte) {
  struct Case {
    const char* name;
    bool colour_display;
    int equipment;  // -1: as the devices set it
    bool result;
    FarAddress base;
  };
  const std::vector<Case> cases = {
      {"colour display", true, -1, true, {0xB800, 0}},
      {"monochrome display", false, -1, false, {0xB000, 0}},
      {"40-column colour", true, 0x10, true, {0x1234, 0x0056}},  // undecided: base kept
      {"own video BIOS", true, 0x00, true, {0x1234, 0x0056}},
      {"other bits ignored", true, 0xFF, false, {0xB000, 0}},
  };
  for (const Case& c : cases) {
    TestDevices dev;
    dev.display.colour = c.colour_display;
    RunBody(dev, [&] {
      if (c.equipment >= 0) Video().equipment = static_cast<std::uint8_t>(c.equipment);
      ScreenBase = FarAddress{0x1234, 0x0056};
      EXPECT_EQ(detail::DetectScreen(), c.result) << c.name;
      EXPECT_EQ(ScreenBase, c.base) << c.name;
    });
  }
}

TEST(VideoBiosProbes, FindEgaAndVgaClassBiosOnBothDisplays) {
  for (bool colour : {true, false}) {
    TestDevices dev;
    dev.display.colour = colour;
    RunBody(dev, [] {
      EXPECT_TRUE(detail::HasEga());
      EXPECT_TRUE(HasVga());
    });
  }
}

TEST(DosVersionText, FormatsMajorDotMinorCutToFour) {
  struct Case {
    unsigned major, minor;
    const char* text;
  };
  for (const Case& c : std::vector<Case>{{3, 30, "3.30"},
                                         {5, 0, "5.0"},
                                         {6, 22, "6.22"},
                                         {4, 1, "4.1"},
                                         {20, 30, "20.3"},
                                         {255, 255, "255."}}) {
    EXPECT_EQ(detail::VersionText(static_cast<std::uint16_t>(c.minor << 8 | c.major)), c.text);
  }
  TestDevices dev;
  RunBody(dev, [] {
    detail::DosVersionText();
    EXPECT_EQ(DosVersionString, testing::KernelMajorMinor(4));  // the system underneath
  });
}

TEST(Beep, SoundsTwoFallingTones) {
  TestDevices dev;
  RunBody(dev, [] { Beep(); });
  using Event = HeadlessDevices::Event;
  const std::vector<Event> expected = {{Event::Kind::Tone, 400},
                                       {Event::Kind::Pause, 150000},
                                       {Event::Kind::Tone, 300},
                                       {Event::Kind::Pause, 100000},
                                       {Event::Kind::Tone, 0}};
  EXPECT_EQ(dev.events, expected);
}

}  // namespace
}  // namespace quorrand
