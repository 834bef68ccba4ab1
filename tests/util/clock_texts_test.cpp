#include "util/clock_texts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/text_file.h"
#include "platform/video.h"
#include "support/program_runs.h"
#include "support/test_devices.h"
#include "util/machine_probes.h"
#include "util/termination_screens.h"

namespace quorrand {
namespace {

using testing::RunBody;
using testing::TestDevices;

Cell& At(int row, int col) {
  return Video().cells[static_cast<std::size_t>((row - 1) * kScreenCols + (col - 1))];
}

std::string TextAt(int row, int col, std::size_t length) {
  std::string text;
  for (std::size_t i = 0; i < length; ++i) text += static_cast<char>(At(row, col + int(i)).ch);
  return text;
}

std::vector<int> AttrsAt(int row, int col, int length) {
  std::vector<int> attrs;
  for (int i = 0; i < length; ++i) attrs.push_back(At(row, col + i).attr);
  return attrs;
}

TEST(ClockText, FormsOfTheTimeByModeLetter) {
  struct Case {
    int hour, minute;
    char mode;
    std::string text;
  };
  const std::vector<Case> cases = {
      {9, 5, 'M', "09:05"},     {9, 5, 'm', " 9:05"},      {9, 5, 'n', "09:05 am"},
      {9, 5, 'N', " 9:05 am"},  {9, 5, '?', " 9:05 am"},   {21, 30, 'M', "21:30"},
      {21, 30, 'm', "21:30"},   {21, 30, 'n', "09:30 pm"}, {21, 30, 'N', " 9:30 pm"},
      {0, 15, 'M', "00:15"},    {0, 15, 'm', " 0:15"},     {0, 15, 'n', "00:15 am"},
      {0, 15, 'N', " 0:15 am"},  // the hour after midnight is 0, not 12
      {12, 0, 'N', "12:00 pm"}, {12, 59, 'n', "12:59 pm"}, {11, 59, 'N', "11:59 am"},
      {13, 1, 'N', " 1:01 pm"},
  };
  for (const Case& c : cases) {
    TestDevices dev;
    dev.clock.hour = c.hour;
    dev.clock.minute = c.minute;
    RunBody(dev, [&] {
      ClockText(0, 1, c.mode);
      EXPECT_EQ(TimeString, c.text) << c.hour << ":" << c.minute << " " << c.mode;
      EXPECT_EQ(MinuteOfDay, c.hour * 60 + c.minute);
    });
  }
}

TEST(DateText, FormsOfTheDateByModeLetter) {
  struct Case {
    int year, month, day;
    char mode;
    std::string text;
  };
  const std::vector<Case> cases = {
      {1991, 3, 7, 'N', "03-07-91"},
      {1999, 12, 31, 'x', "12-31-99"},
      {2000, 1, 5, 'N', "01-05-00"},
      {2099, 11, 30, 'N', "11-30-99"},
      {2100, 2, 3, 'N', "02-03-100"},
      {1991, 1, 5, 'W', "January  5, 1991"},
      {1991, 12, 25, 'w', "December 25, 1991"},
      {2024, 9, 1, 'W', "September  1, 2024"},
  };
  for (const Case& c : cases) {
    TestDevices dev;
    dev.clock = ClockReading{c.year, c.month, c.day, 6, 10, 0, 0, 0};
    RunBody(dev, [&] {
      DateText(0, 1, c.mode);
      EXPECT_EQ(DateString, c.text) << c.year << "-" << c.month << "-" << c.day << " " << c.mode;
      EXPECT_EQ(DayOfWeek, 6);
    });
  }
}

TEST(ClockAndDateText, ColumnZeroChangesNothingOnTheScreen) {
  TestDevices dev;
  RunBody(dev, [] {
    InitUtilities();
    for (std::size_t i = 0; i < Video().cells.size(); ++i) {
      Video().cells[i] = Cell{static_cast<std::uint8_t>('A' + i % 26), static_cast<ScreenAttr>(i)};
    }
    ConsoleGoto(7, 9);
    ConsoleAttr = 0x35;
    SetCursorShape(3);
    const VideoState before = Video();
    ClockText(0, 1, 'N');
    DateText(0, 1, 'W');
    ClockText(0, 12, 'M');
    EXPECT_EQ(Video().cells, before.cells);
    EXPECT_EQ(Video().cursor_shape, before.cursor_shape);
    EXPECT_EQ(CurrentCursorShape, 3);
    EXPECT_EQ(ConsoleColumn(), 7);
    EXPECT_EQ(ConsoleRow(), 9);
    EXPECT_EQ(ConsoleAttr, 0x35);
  });
}

TEST(ClockText, ShowsTheTimeInTheColoursThereWithABlinkingColon) {
  struct Case {
    ScreenAttr cell, colon;
  };
  for (const Case& c : std::vector<Case>{{0x1E, 0x9E}, {0x9E, 0x1E}}) {
    TestDevices dev;
    dev.clock.hour = 21;
    dev.clock.minute = 30;
    RunBody(dev, [&] {
      InitUtilities();
      for (int col = 10; col <= 17; ++col) At(5, col).attr = c.cell;
      ConsoleGoto(3, 3);
      ConsoleAttr = 0x07;
      ClockText(10, 5, 'N');
      EXPECT_EQ(TextAt(5, 10, 8), " 9:30 pm");
      const int a = c.cell;
      EXPECT_EQ(AttrsAt(5, 10, 8), (std::vector<int>{a, a, c.colon, a, a, a, a, a}));
      // Everything of the console comes back as it was.
      EXPECT_EQ(ConsoleColumn(), 3);
      EXPECT_EQ(ConsoleRow(), 3);
      EXPECT_EQ(ConsoleAttr, 0x07);
      EXPECT_EQ(CurrentCursorShape, 1);
      EXPECT_EQ(Video().cursor_shape, 0x0607);
    });
  }
}

TEST(DateText, ShowsTheDateAndLeavesTheCursorAfterIt) {
  TestDevices dev;
  RunBody(dev, [] {
    InitUtilities();
    for (int col = 20; col <= 40; ++col) At(7, col).attr = 0x2F;
    ConsoleAttr = 0x07;
    DateText(20, 7, 'W');
    EXPECT_EQ(TextAt(7, 20, 15), "March  7, 1991 ");
    EXPECT_EQ(AttrsAt(7, 20, 1), std::vector<int>{0x2F});
    EXPECT_EQ(AttrsAt(7, 33, 1), std::vector<int>{0x2F});
    EXPECT_EQ(ConsoleColumn(), 34);
    EXPECT_EQ(ConsoleRow(), 7);
    EXPECT_EQ(ConsoleAttr, 0x07);
  });
}

TEST(ScreenAttrAt, ReadsTheCellOnceScreenMemoryIsKnown) {
  TestDevices dev;
  RunBody(dev, [] {
    At(1, 1).attr = 0x11;
    At(25, 80).attr = 0x22;
    At(3, 4).attr = 0x33;
    EXPECT_EQ(ScreenAttrAt(4, 3), 0);  // screen memory not known yet
    detail::DetectScreen();
    EXPECT_EQ(ScreenAttrAt(1, 1), 0x11);
    EXPECT_EQ(ScreenAttrAt(80, 25), 0x22);
    EXPECT_EQ(ScreenAttrAt(4, 3), 0x33);  // column first
    for (auto [col, row] :
         std::vector<std::pair<int, int>>{{0, 1}, {81, 1}, {1, 0}, {1, 26}, {65535, 65535}}) {
      EXPECT_EQ(ScreenAttrAt(static_cast<std::uint16_t>(col), static_cast<std::uint16_t>(row)), 0)
          << col << "," << row;
    }
  });
}

TEST(PlaceCursor, RowsBeyond25OnlyInTheTallColourMode) {
  {
    TestDevices dev;  // 25 rows: the cursor stays and the next write lands there
    RunBody(dev, [] {
      ConsoleGoto(4, 6);
      PlaceCursor(10, 26);
      EXPECT_EQ(ConsoleColumn(), 4);
      EXPECT_EQ(ConsoleRow(), 6);
      FileWrite(ConsoleOut, "X");
      EXPECT_EQ(At(6, 4).ch, 'X');
      PlaceCursor(10, 25);
      EXPECT_EQ(ConsoleColumn(), 10);
      EXPECT_EQ(ConsoleRow(), 25);
    });
  }
  {
    TestDevices dev;
    dev.display.rows = 50;
    RunBody(dev, [] {
      ASSERT_EQ(ConsoleMode(), 259);
      At(25, 1).ch = 'Z';
      SetCursorShape(3);
      PlaceCursor(10, 27);  // row 25, then two line feeds
      EXPECT_EQ(ConsoleColumn(), 10);
      EXPECT_EQ(ConsoleRow(), 25);
      EXPECT_EQ(At(23, 1).ch, 'Z');
      EXPECT_EQ(CurrentCursorShape, 3);
      EXPECT_EQ(Video().cursor_shape, 0x0407);
    });
  }
}

}  // namespace
}  // namespace quorrand
