#include "windows/window_text.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "platform/console.h"
#include "support/program_runs.h"
#include "support/test_devices.h"
#include "windows/screen_cells.h"
#include "windows/screen_memory.h"
#include "windows/window_stack.h"

namespace quorrand {
namespace {

using testing::RunBody;
using testing::TestDevices;

constexpr testing::StartUp kWindows{.windows = true};

using testing::At;
using testing::Box;
using testing::ChangedBox;

// The first and last column of `text` on `row`, or 0, 0 when it is not there.
std::pair<int, int> FindOnRow(int row, const std::string& text) {
  std::string line;
  for (int c = 1; c <= kScreenCols; ++c) line += static_cast<char>(At(row, c).ch);
  const auto at = line.find(text);
  if (at == std::string::npos) return {0, 0};
  return {static_cast<int>(at) + 1, static_cast<int>(at + text.size())};
}

TEST(WriteTitle, PositionsOnTheWholeScreen) {
  struct Case {
    int position, row, first;
  };
  const std::string title = "ELEVEN CHRS";  // 11 characters
  for (const Case& c : std::vector<Case>{{1, 1, 3},
                                         {2, 1, 36},
                                         {3, 1, 68},
                                         {4, 25, 3},
                                         {5, 25, 36},
                                         {6, 25, 68},
                                         {0, 1, 3},    // acts as 1
                                         {7, 25, 68},  // acts as 6
                                         {8, 1, 68},   // bit 2 clear: top line, above 2
                                         {12, 25, 68}}) {
    TestDevices dev;
    RunBody(dev, kWindows, [&] {
      WriteTitle(c.position, 0x4E, title);
      EXPECT_EQ(FindOnRow(c.row, title), std::make_pair(c.first, c.first + 10)) << c.position;
      EXPECT_EQ(At(c.row, c.first).attr, 0x4E);
    });
  }
}

TEST(WriteTitle, WritesOverTheTopWindowsFrameInItsOwnAttribute) {
  TestDevices dev;
  RunBody(dev, kWindows, [] {
    OpenWindow(5, 10, 6, 20, 0x1F, 0x1E, 2, 7, 2, 0);  // right frame column 29
    WriteTitle(3, 0x70, " Ab ");
    EXPECT_EQ(FindOnRow(5, " Ab "), std::make_pair(24, 27));
    EXPECT_EQ(At(5, 28).ch, 0xCD);  // one frame cell stays before the corner
    EXPECT_EQ(At(5, 24).attr, 0x70);
    WriteTitle(5, 0x70, "xyz");
    EXPECT_EQ(FindOnRow(10, "xyz"), std::make_pair(19, 21));
  });
}

TEST(WriteCentred, CentresAcrossTheWindowWidth) {
  struct Case {
    int left, width;
    std::string text;
    int first, last;
  };
  for (const Case& c : std::vector<Case>{{1, 80, "0123456789", 36, 45},
                                         {1, 80, "0123456789A", 36, 46},
                                         {4, 72, "abc", 39, 41},
                                         {4, 72, "abcd", 38, 41},
                                         {10, 7, "abc", 12, 14},    // odd width, odd text
                                         {10, 7, "ab", 12, 13}}) {  // half a column left
    TestDevices dev;
    RunBody(dev, kWindows, [&] {
      if (c.width != 80) OpenWindow(2, c.left, 5, c.width, 0x1F, 0x1E, 1, 7, 0, 0);
      WriteCentred(2, c.text);
      EXPECT_EQ(FindOnRow(WindowStack[WindowCount].Top + 2, c.text),
                std::make_pair(c.first, c.last))
          << c.left << "/" << c.width << " " << c.text;
    });
  }
}

TEST(WriteAt, CountsFromTheFrameCornerInTheWindowsTextAttr) {
  TestDevices dev;
  RunBody(dev, kWindows, [] {
    WriteAt(1, 1, "s");  // no window open: entry 0, the whole screen
    EXPECT_EQ(At(2, 2).ch, 's');

    OpenWindow(5, 10, 6, 20, 0x1F, 0x1E, 2, 7, 2, 0);
    ConsoleAttr = 0x4C;  // the window's attribute counts, not the console's
    WriteAt(1, 1, "in");
    WriteAt(0, 0, "C");
    WriteCentred(3, "mid");
    EXPECT_EQ(At(6, 11), (Cell{'i', 0x1F}));
    EXPECT_EQ(At(5, 10), (Cell{'C', 0x1F}));
    EXPECT_EQ(At(8, 19), (Cell{'m', 0x1F}));
  });
}

TEST(WindowText, EmptyTextAndBackwardRangesWriteNothing) {
  TestDevices dev;
  RunBody(dev, kWindows, [] {
    testing::FillPattern();
    const auto before = Video().cells;
    WriteTitle(2, 0x4E, "");
    WriteAt(3, 3, "");
    WriteCentred(3, "");
    WriteCentredScreen(10, 1, 80, "", 0x4E);
    // A range that runs backwards counts as a distance of nearly 65536 columns: the text lands
    // far off the screen.
    WriteCentredScreen(10, 40, 30, "lost", 0x4E);
    EXPECT_EQ(ChangedBox(before, Video().cells), Box{});

    // Coordinates at the ends of an int land off the screen too, without overflowing.
    constexpr int kMin = std::numeric_limits<int>::min();
    constexpr int kMax = std::numeric_limits<int>::max();
    WriteAt(kMax, kMax, "lost");
    WriteAt(kMin, kMin, "lost");
    WriteCentred(kMax, "lost");
    WriteCentred(kMin, "lost");
    WriteCentredScreen(10, kMax, kMin, "lost", 0x4E);
    WriteCentredScreen(10, kMin, kMax, "lost", 0x4E);
    WriteScreen(kMin, kMin, "lost", 0x4E);
    EXPECT_EQ(ChangedBox(before, Video().cells), Box{});

    WriteCentredScreen(10, 21, 30, "four", 0x4E);  // 21 + 4 - 2
    EXPECT_EQ(FindOnRow(10, "four"), std::make_pair(23, 26));
    EXPECT_EQ(At(10, 23).attr, 0x4E);
  });
}

}  // namespace
}  // namespace quorrand
