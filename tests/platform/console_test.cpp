#include "platform/console.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <utility>

#include "platform/exits.h"
#include "platform/text_file.h"
#include "platform/video.h"
#include "support/program_runs.h"
#include "support/screen_text.h"
#include "support/test_devices.h"

namespace quorrand {
namespace {

using testing::RunBody;
using testing::TestDevices;

using testing::Rows;

TEST(Console, StartsOnTheWholeScreenWithTheAttributeUnderTheCursor) {
  TestDevices dev;
  RunBody(dev, [] {
    EXPECT_EQ(ConsoleAttr, 0x07);
    EXPECT_EQ(ConsoleColumn(), 1);
    EXPECT_EQ(ConsoleRow(), 1);
    EXPECT_EQ(ConsoleMode(), 3);
    EXPECT_TRUE(ConsoleBreakCheckOn());
  });
}

TEST(Console, MonochromeDisplayRunsInMode7) {
  TestDevices dev;
  dev.display.colour = false;
  RunBody(dev, [] {
    EXPECT_EQ(ConsoleMode(), 7);
    EXPECT_EQ(Video().video_mode, 7);
  });
}

TEST(Console, GotoOutsideTheWindowIsIgnored) {
  TestDevices dev;
  RunBody(dev, [] {
    ConsoleWindow(11, 6, 20, 8);  // 10 columns, 3 rows
    ConsoleGoto(4, 2);
    for (auto [col, row] : {std::pair{0, 1}, {11, 1}, {1, 0}, {1, 4}, {-3, -3}}) {
      ConsoleGoto(col, row);
      EXPECT_EQ(ConsoleColumn(), 4) << col << "," << row;
      EXPECT_EQ(ConsoleRow(), 2) << col << "," << row;
    }
    EXPECT_EQ(Video().cursor_row, 7);
    EXPECT_EQ(Video().cursor_col, 14);
  });
}

TEST(Console, EmptyOrOffScreenWindowIsIgnored) {
  TestDevices dev;
  RunBody(dev, [] {
    ConsoleWindow(5, 5, 10, 10);
    ConsoleGoto(3, 3);
    ConsoleWindow(10, 5, 9, 10);
    ConsoleWindow(0, 1, 10, 10);
    ConsoleWindow(1, 1, 81, 25);
    ConsoleWindow(1, 1, 80, 26);
    EXPECT_EQ(ConsoleColumn(), 3);  // none of them took effect
    ConsoleClear();
    EXPECT_EQ(Video().cursor_row, 5);
    EXPECT_EQ(Video().cursor_col, 5);
  });
}

TEST(Console, OutputWrapsAtTheRightEdgeAndScrollsWithABlankRow) {
  TestDevices dev;
  RunBody(dev, [] {
    ConsoleWindow(3, 2, 6, 3);  // 4 columns, 2 rows
    ConsoleAttr = 0x1E;
    ConsoleWriteText("abcdefgh");  // fills both rows, then wraps: scroll
    ConsoleWriteText("ij");
  });
  EXPECT_EQ(Rows(dev, 1, 4), "\n  efgh\n  ij\n\n");
  EXPECT_EQ(dev.AttrAt(3, 3), 0x1E);
  EXPECT_EQ(dev.AttrAt(3, 6), 0x1E);  // the new row is blank in ConsoleAttr
  EXPECT_EQ(dev.AttrAt(3, 7), 0x07);  // outside the window nothing changed
}

TEST(Console, CarriageReturnAndLineFeed) {
  TestDevices dev;
  RunBody(dev, [] {
    ConsoleWriteText("abc\rX\nY\r\nZ");
    EXPECT_EQ(ConsoleColumn(), 2);
    EXPECT_EQ(ConsoleRow(), 3);
  });
  EXPECT_EQ(Rows(dev, 1, 3), "Xbc\n Y\nZ\n");
}

TEST(Console, EveryOtherControlCodeIsDrawnAsItsGlyph) {
  TestDevices dev;
  RunBody(dev, [] {
    ConsoleGoto(3, 1);
    ConsoleWriteText("\x07\x08\x09\x1b");
    EXPECT_EQ(ConsoleColumn(), 7);  // backspace moved nothing back
  });
  EXPECT_EQ(testing::TextAt(dev.Shown(), 1, 3, 4), "•◘○←");
}

TEST(Console, ForegroundAndBackgroundSetTheirBits) {
  TestDevices dev;
  RunBody(dev, [] {
    ConsoleAttr = 0xF0;
    ConsoleForeground(14);
    EXPECT_EQ(ConsoleAttr, 0x7E);  // blink cleared
    ConsoleBackground(1);
    EXPECT_EQ(ConsoleAttr, 0x1E);
    ConsoleAttr = 0x8F;
    ConsoleBackground(4);
    EXPECT_EQ(ConsoleAttr, 0xCF);  // blink kept
  });
}

TEST(Console, ClearFillsTheWindowAndHomesTheCursor) {
  TestDevices dev;
  RunBody(dev, [] {
    ConsoleWriteText("keep");
    ConsoleWindow(2, 2, 3, 3);
    ConsoleAttr = 0x40;
    ConsoleClear();
  });
  EXPECT_EQ(Rows(dev, 1, 1), "keep\n");
  EXPECT_EQ(dev.AttrAt(2, 2), 0x40);
  EXPECT_EQ(dev.AttrAt(3, 3), 0x40);
  EXPECT_EQ(dev.AttrAt(4, 4), 0x07);
}

TEST(Console, ExtendedKeyScanCodeGoesToTheNextCallerWhoeverItIs) {
  TestDevices dev;
  dev.Extended(kScanUp);
  dev.Type("a");
  std::vector<int> codes;
  RunBody(dev, [&] {
    auto first_reader = [] { return ConsoleWaitKey(); };
    auto second_reader = [] { return ConsoleWaitKey(); };
    codes.push_back(first_reader());
    codes.push_back(second_reader());
    codes.push_back(first_reader());
  });
  EXPECT_EQ(codes, (std::vector<int>{0, kScanUp, 'a'}));
  EXPECT_EQ(dev.screens_at_waits.size(), 2u);  // the scan code came without a wait
}

TEST(Console, DirectInputDrainsTypeAheadButLeavesTheHeldScanCode) {
  TestDevices dev;
  dev.Extended(kScanPgDn);
  dev.TypeAhead("xy");
  dev.ExtendedAhead(kScanF1);
  dev.Type("z");
  std::vector<int> drained;
  int held = -1, next = -1;
  RunBody(dev, [&] {
    EXPECT_EQ(ConsoleWaitKey(), 0);
    std::uint8_t ch;
    while (ConsoleReadNoWait(ch)) drained.push_back(ch);
    held = ConsoleWaitKey();
    next = ConsoleWaitKey();
  });
  EXPECT_EQ(drained, (std::vector<int>{'x', 'y', 0, 59}));
  EXPECT_EQ(held, 81);
  EXPECT_EQ(next, 'z');
}

TEST(Console, CtrlCEndsTheProgramWhileTheBreakCheckIsOn) {
  TestDevices dev;
  dev.Key(kKeyCtrlC);
  bool after = false;
  EXPECT_EQ(RunBody(dev,
                    [&] {
                      ConsoleWaitKey();
                      after = true;
                    }),
            255);
  EXPECT_FALSE(after);
  EXPECT_TRUE(FaultAddress.IsNil());
}

TEST(Console, CtrlCArrivesAsCharacter3WhileTheBreakCheckIsOff) {
  TestDevices dev;
  dev.Key(kKeyCtrlC);
  int key = -1;
  EXPECT_EQ(RunBody(dev,
                    [&] {
                      ConsoleBreakCheck(false);
                      key = ConsoleWaitKey();
                    }),
            0);
  EXPECT_EQ(key, 3);
}

TEST(Console, TypedAheadCtrlCEndsTheProgramAtTheNextConsoleOperation) {
  TestDevices dev;
  dev.TypeAhead("\x03");
  bool after = false;
  EXPECT_EQ(RunBody(dev,
                    [&] {
                      ConsoleWriteChar('a');
                      after = true;
                    }),
            255);
  EXPECT_FALSE(after);
}

TEST(Console, BreakFromOutsideEndsTheProgramEvenWithTheCheckOff) {
  TestDevices dev;
  dev.BreakKey();
  EXPECT_EQ(RunBody(dev,
                    [] {
                      ConsoleBreakCheck(false);
                      ConsoleWaitKey();
                    }),
            255);
}

bool g_wait_is_pause = false;  // the wait the user leaves at is a pause, else a key wait
bool g_waiting = false;        // that wait has begun
bool g_after_wait = false;     // the code after that wait ran

// Devices whose user asks to leave at that pause, as at a terminal's size notice (the file
// operations pause too).
struct LeavingAtThePause : TestDevices {
  WaitEnd Sleep(std::chrono::microseconds length) override {
    TestDevices::Sleep(length);
    return g_waiting ? WaitEnd::kLeave : WaitEnd::kDone;
  }
};

// The wait the user leaves at, after some console output that would be the last words.
void SayAndWait() {
  ConsoleWriteText("Some words\r\n");
  g_waiting = true;
  if (g_wait_is_pause) {
    Pause(100);
  } else {
    ConsoleWaitKey();
  }
  g_after_wait = true;
}

// A report of an exit hook that waits, as the termination report does.
void ReportingHook() {
  SayAndWait();
}

// Leaving ends the program with the status it was ending with, deletes its scratch file and
// says nothing more: no last words stay from a screen the user did not see.
TEST(Console, LeavingAsTheDevicesAskKeepsTheStatusAndSaysNothingMore) {
  struct Case {
    const char* name;
    bool pause;
    int error;  // 0: the program runs; else a run-time error's report waits in an exit hook
  };
  const Case cases[] = {
      {"a key wait while running", false, 0},
      {"a pause while running", true, 0},
      {"the key wait of a report", false, 101},
      {"a pause in a report", true, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LeavingAtThePause dev;
    dev.LeaveKey();
    g_wait_is_pause = c.pause;
    g_waiting = g_after_wait = false;
    const int status = RunBody(dev, [&] {
      TextFile file;
      FileBind(file, "scratch.tmp");
      FileCreate(file);
      if (c.error == 0) SayAndWait();
      ExitHook = ReportingHook;
      RunError(c.error, FarAddress{1, 2});
    });
    EXPECT_EQ(status, c.error);
    EXPECT_FALSE(g_after_wait);
    EXPECT_EQ(dev.Shown().last_words_top, 0);
    EXPECT_EQ(dev.ScreenText().find("Runtime error"), std::string::npos) << dev.ScreenText();
    EXPECT_TRUE(std::filesystem::is_empty(dev.Directory()));
  }
}

TEST(Console, PausesAndTonesReachTheDevices) {
  TestDevices dev;
  RunBody(dev, [] {
    ToneOn(400);
    Pause(150);
    ToneOff();
    PauseMicroseconds(15000);
  });
  using Kind = HeadlessDevices::Event::Kind;
  EXPECT_EQ(dev.events,
            (std::vector<HeadlessDevices::Event>{
                {Kind::Tone, 400}, {Kind::Pause, 150000}, {Kind::Tone, 0}, {Kind::Pause, 15000}}));
  EXPECT_EQ(dev.clock.second, 0);
  EXPECT_EQ(dev.clock.hundredths, 16);  // the clock moved with the pauses
}

TEST(Console, APauseOfMoreThanAnHourAndAHalfDoesNotWrap) {
  TestDevices dev;
  dev.clock = ClockReading{2026, 1, 1, 4, 0, 0, 0, 0};
  RunBody(dev, [] { Pause(6'000'000); });  // 100 minutes, past 2^32 microseconds
  ASSERT_EQ(dev.events.size(), 1u);
  EXPECT_EQ(dev.events[0].value, 6'000'000'000L);
  EXPECT_EQ(dev.clock.hour, 1);
  EXPECT_EQ(dev.clock.minute, 40);
}

TEST(Console, LastWordsAreTheRowsWrittenSinceTheLastClear) {
  TestDevices dev;
  RunBody(dev, [] {
    ConsoleWriteText("old");
    ConsoleClear();
    ConsoleWriteText("bye\r\nnow\r\n\r\n");
  });
  EXPECT_EQ(dev.Shown().last_words_top, 1);
  EXPECT_EQ(dev.Shown().last_words_bottom, 3);  // the empty line that follows is kept too
}

}  // namespace
}  // namespace quorrand
