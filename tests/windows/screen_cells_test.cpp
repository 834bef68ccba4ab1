#include "windows/screen_cells.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/program_runner.h"
#include "support/program_runs.h"
#include "support/test_devices.h"
#include "windows/screen_memory.h"

namespace quorrand {
namespace {

using testing::RunBody;
using testing::TestDevices;

constexpr testing::StartUp kWindows{.windows = true};

using testing::At;
using testing::Box;
using testing::ChangedBox;
using testing::FillPattern;

TEST(MakeAttr, BuildsColourBytes) {
  struct Case {
    int fg, bg;
    ScreenAttr attr;
  };
  for (const Case& c : std::vector<Case>{{7, 1, 0x17},
                                         {0, 7, 0x70},
                                         {31, 2, 0xAF},  // 16..31 blink
                                         {15, 9, 0x1F},  // bg bit 3 gives way to blink
                                         {16, 0, 0x80},
                                         {14, 15, 0x7E},
                                         {30, 12, 0xCE}}) {
    EXPECT_EQ(MakeAttr(c.fg, c.bg), c.attr) << c.fg << "," << c.bg;
  }
}

TEST(InitWindows, EntryZeroIsTheWholeScreenWithTheConsoleState) {
  TestDevices dev;
  RunProgram(dev, [] {
    ConsoleAttr = 0x1E;
    ConsoleGoto(7, 3);
    ResetWindowsState();
    InitWindows();
    EXPECT_EQ(WindowCount, 0);
    EXPECT_EQ(WindowStack[0], (WindowRecord{1, 25, 1, 80, 0x1E, 0, 0, 0, 7, 3}));
    EXPECT_EQ(OpenDelay, 500);
    EXPECT_FALSE(MenuAccepted);
    EXPECT_FALSE(MenuAuto);
    EXPECT_EQ(MenuStep, 0);

    // A later run starts from the program-load zeros again.
    MenuAuto = true;
    MenuKeyChar = 'x';
    WindowCount = 3;
    ResetWindowsState();
    EXPECT_EQ(WindowCount, 0);
    EXPECT_EQ(WindowStack[0], WindowRecord{});
    EXPECT_EQ(OpenDelay, 0);
    EXPECT_FALSE(MenuAuto);
    EXPECT_EQ(MenuKeyChar, 0);
  });
}

TEST(WriteScreen, RunsPastTheLastColumnIntoTheNextRow) {
  TestDevices dev;
  RunBody(dev, kWindows, [] {
    WriteScreen(5, 79, "abcd", 0x4E);
    EXPECT_EQ(At(5, 79), (Cell{'a', 0x4E}));
    EXPECT_EQ(At(5, 80), (Cell{'b', 0x4E}));
    EXPECT_EQ(At(6, 1), (Cell{'c', 0x4E}));
    EXPECT_EQ(At(6, 2), (Cell{'d', 0x4E}));
    EXPECT_EQ(At(6, 3), Cell{});
    EXPECT_EQ(At(5, 78), Cell{});
  });
}

TEST(WriteScreen, WritesNothingForEmptyTextAndNothingOffTheGrid) {
  TestDevices dev;
  RunBody(dev, kWindows, [] {
    FillPattern();
    const auto before = Video().cells;
    WriteScreen(3, 3, "", 0x4E);
    WriteScreen(0, 1, "hidden", 0x4E);      // row above the screen
    WriteScreen(-400, 10, "hidden", 0x4E);  // far outside, negative
    WriteScreen(26, 1, "hidden", 0x4E);     // below the screen
    EXPECT_EQ(ChangedBox(before, Video().cells), Box{});

    // Only the part that lies in the grid is written.
    WriteScreen(25, 79, "xyz", 0x4E);
    EXPECT_EQ(At(25, 79), (Cell{'x', 0x4E}));
    EXPECT_EQ(At(25, 80), (Cell{'y', 0x4E}));
    EXPECT_EQ(ChangedBox(before, Video().cells), (Box{25, 79, 25, 80}));
  });
}

TEST(FillScreen, FillsTheRectangleOnly) {
  TestDevices dev;
  RunBody(dev, kWindows, [] {
    FillPattern();
    const auto before = Video().cells;
    FillScreen(3, 10, 4, 5, 0xB0, 0x1B);
    EXPECT_EQ(ChangedBox(before, Video().cells), (Box{3, 10, 6, 14}));
    EXPECT_EQ(At(3, 10), (Cell{0xB0, 0x1B}));
    EXPECT_EQ(At(6, 14), (Cell{0xB0, 0x1B}));
  });
}

TEST(PaintAttr, ChangesAttributesAndKeepsCharacters) {
  TestDevices dev;
  RunBody(dev, kWindows, [] {
    WriteScreen(4, 6, "Hello", 0x07);
    PaintAttr(4, 5, 1, 7, 0x70);
    for (int c = 5; c <= 11; ++c) EXPECT_EQ(At(4, c).attr, 0x70) << c;
    EXPECT_EQ(At(4, 5).ch, ' ');
    EXPECT_EQ(At(4, 6).ch, 'H');
    EXPECT_EQ(At(4, 10).ch, 'o');
    EXPECT_EQ(At(4, 12).attr, 0x07);
  });
}

// Each row of a rectangle is a run of screen memory: past column 80 it goes on at column 1 of
// the next row, as text does. Rectangles with no rows or columns change nothing, no cell before
// the first or after the last of the grid is touched, and extreme arguments neither overflow nor
// take longer than the screen.
TEST(RectanglePrimitives, RunsWrapAndKeepToTheGrid) {
  constexpr int kMin = std::numeric_limits<int>::min();
  constexpr int kMax = std::numeric_limits<int>::max();
  struct Case {
    int row, col, rows, cols;
    Box changed;
    int cells;  // how many cells changed
  };
  const std::vector<Case> cases = {
      {5, 5, 3, 0, Box{}, 0},
      {5, 5, 0, 3, Box{}, 0},
      {5, 5, -2, 3, Box{}, 0},
      {5, 5, 3, -1, Box{}, 0},
      {5, 79, 1, 4, Box{5, 1, 6, 80}, 4},     // 5/79-80, then 6/1-2
      {10, 78, 2, 5, Box{10, 1, 12, 80}, 10},  // each row wraps into the next
      {24, 1, 5, 3, Box{24, 1, 25, 3}, 6},     // past the bottom
      {25, 79, 2, 5, Box{25, 79, 25, 80}, 2},  // not past the last cell
      {-2, -3, 5, 6, Box{1, 1, 2, 80}, 8},     // 1/1-2; row 2 starts at 1/77
      {30, 1, 2, 2, Box{}, 0},
      {1, 81, 2, 2, Box{2, 1, 3, 2}, 4},  // column 81 is column 1 of the next row
      {-10, -10, 100, 200, Box{1, 1, 25, 80}, 2000},
      {-32768, -32768, 32767, 32767, Box{}, 0},  // ends before the first cell
      {kMin, kMin, kMax, kMax, Box{}, 0},
      {kMax, kMax, kMax, kMax, Box{}, 0},
      {kMin, 1, kMax, kMax, Box{1, 1, 25, 80}, 2000},
      {1, 1, kMax, 1, Box{1, 1, 25, 1}, 25},
      {kMin + 1, 3, kMax, 1, Box{}, 0},  // its last row is row 0
      {25, kMin, 1, kMax, Box{1, 1, 24, 80}, 1918},  // ends before 24/79
  };
  const auto changed_cells = [](const auto& before) {
    int n = 0;
    for (std::size_t i = 0; i < before.size(); ++i) n += before[i] == Video().cells[i] ? 0 : 1;
    return n;
  };
  TestDevices dev;
  RunBody(dev, kWindows, [&] {
    for (const Case& c : cases) {
      FillPattern();
      const auto before = Video().cells;
      const std::string name = std::to_string(c.row) + "," + std::to_string(c.col) + " " +
                               std::to_string(c.rows) + "x" + std::to_string(c.cols);
      FillScreen(c.row, c.col, c.rows, c.cols, '#', 0x4F);
      EXPECT_EQ(ChangedBox(before, Video().cells), c.changed) << "fill " << name;
      EXPECT_EQ(changed_cells(before), c.cells) << "fill " << name;
      Video().cells = before;
      PaintAttr(c.row, c.col, c.rows, c.cols, 0xFF);
      EXPECT_EQ(ChangedBox(before, Video().cells), c.changed) << "paint " << name;
      EXPECT_EQ(changed_cells(before), c.cells) << "paint " << name;
    }
  });
}

TEST(SaveRestoreRect, CopiesACellBlockRowByRow) {
  TestDevices dev;
  RunBody(dev, kWindows, [] {
    FillPattern();
    const auto before = Video().cells;
    std::vector<std::uint8_t> block(3 * 4 * 2, 0xEE);
    SaveRect(7, 20, 3, 4, block.data());
    // Rows from the top, cells from the left, character then attribute.
    EXPECT_EQ(block[0], At(7, 20).ch);
    EXPECT_EQ(block[1], At(7, 20).attr);
    EXPECT_EQ(block[2 * 5], At(8, 21).ch);
    EXPECT_EQ(block[2 * 11 + 1], At(9, 23).attr);

    FillScreen(1, 1, 25, 80, ' ', 0x07);
    RestoreRect(7, 20, 3, 4, block.data());
    for (int r = 1; r <= 25; ++r) {
      for (int c = 1; c <= 80; ++c) {
        const bool inside = r >= 7 && r <= 9 && c >= 20 && c <= 23;
        const Cell expected =
            inside ? before[static_cast<std::size_t>((r - 1) * 80 + c - 1)] : Cell{' ', 0x07};
        EXPECT_EQ(At(r, c), expected) << r << "," << c;
      }
    }
  });
}

TEST(SaveRestoreRect, PartlyOffScreenRectangleKeepsItsBlockLayout) {
  TestDevices dev;
  RunBody(dev, kWindows, [] {
    FillPattern();
    const auto before = Video().cells;
    // Rows 24..26 from column 79, three cells each: row 24's run wraps to 25/1, row 25's ends
    // at the last cell of the grid, row 26 has none.
    std::vector<std::uint8_t> block(3 * 3 * 2, 0xEE);
    SaveRect(24, 79, 3, 3, block.data());
    EXPECT_EQ(block[0], At(24, 79).ch);
    EXPECT_EQ(block[2 * 2], At(25, 1).ch);
    EXPECT_EQ(block[2 * 2 + 1], At(25, 1).attr);
    EXPECT_EQ(block[2 * 4], At(25, 80).ch);
    EXPECT_EQ(block[2 * 5], 0xEE);  // past the last cell
    EXPECT_EQ(block[2 * 6], 0xEE);  // row 26

    FillScreen(1, 1, 25, 80, '.', 0x07);
    RestoreRect(24, 79, 3, 3, block.data());
    EXPECT_EQ(At(24, 79), before[23 * 80 + 78]);
    EXPECT_EQ(At(25, 80), before[24 * 80 + 79]);
    EXPECT_EQ(At(25, 1), before[24 * 80]);
    EXPECT_EQ(At(25, 2), (Cell{'.', 0x07}));
  });
}

TEST(PutCell, WritesOneCellAndSkipsCellsOutsideTheGrid) {
  TestDevices dev;
  RunBody(dev, kWindows, [] {
    FillPattern();
    const auto before = Video().cells;
    PutCell(-1, 'X', 0x4F);
    PutCell(kScreenCells, 'X', 0x4F);
    EXPECT_EQ(ChangedBox(before, Video().cells), Box{});
    PutCell(81, 0x1C5, 0x14F);  // only the low bytes count
    EXPECT_EQ(At(2, 2), (Cell{0xC5, 0x4F}));
    EXPECT_EQ(CellNumber(2, 2), 81);
    EXPECT_EQ(CellNumber(2, 81), -1);
    EXPECT_EQ(CellNumber(26, 1), -1);
  });
}

TEST(Cursor, OffKeepsTheScanLinesAndOnSetsTheUnderline) {
  TestDevices dev;
  RunBody(dev, kWindows, [] {
    Video().cursor_shape = 0x0D0E;
    CursorOff();
    EXPECT_EQ(Video().cursor_shape, 0x2D0E);
    CursorOn();
    EXPECT_EQ(Video().cursor_shape, 0x0607);
  });

  TestDevices mono;
  mono.display.colour = false;
  RunBody(mono, kWindows, [] {
    CursorOff();
    EXPECT_TRUE(CursorHidden(Video().cursor_shape));
    CursorOn();
    EXPECT_EQ(Video().cursor_shape, 0x0B0C);
  });
}

}  // namespace
}  // namespace quorrand
