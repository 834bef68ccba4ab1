#include "windows/window_stack.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/dos.h"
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
using Screen = std::array<Cell, kScreenCells>;

// Keeps screen memory as it stands at each pause, that is before each animation step.
class SnapshotDevices : public TestDevices {
 public:
  std::vector<Screen> frames;
  WaitEnd Sleep(std::chrono::microseconds length) override {
    frames.push_back(Video().cells);
    return TestDevices::Sleep(length);
  }
};

std::vector<long> Pauses(const HeadlessDevices& dev) {
  std::vector<long> pauses;
  for (const auto& e : dev.events) {
    if (e.kind == HeadlessDevices::Event::Kind::Pause) pauses.push_back(e.value);
  }
  return pauses;
}

// The cell of a screen copy at (row, col).
const Cell& CellOf(const Screen& s, int row, int col) {
  return s[static_cast<std::size_t>((row - 1) * kScreenCols + (col - 1))];
}

TEST(OpenWindow, MenuWindowGrowsInTwelveStepsOfFifteenMilliseconds) {
  SnapshotDevices dev;
  Screen blank{};
  RunBody(dev, kWindows, [&] {
    blank = Video().cells;
    OpenWindow(2, 4, 3, 72, 0x1F, 0x1E, 2, 0x08, 2, 1);
  });
  ASSERT_EQ(Pauses(dev), std::vector<long>(12, 15000));
  EXPECT_EQ(ChangedBox(blank, dev.frames[0]), Box{});  // the starting rectangle is not drawn
  for (int step = 1; step <= 11; ++step) {
    const Screen& s = dev.frames[static_cast<std::size_t>(step)];
    const Box expected{2, 36 - 3 * (step - 1), 4, 44 + 3 * (step - 1)};
    EXPECT_EQ(ChangedBox(blank, s), expected) << "step " << step;
    EXPECT_EQ(CellOf(s, 2, expected.left), (Cell{0xC9, 0x1E})) << "step " << step;
    EXPECT_EQ(CellOf(s, 4, expected.right), (Cell{0xBC, 0x1E})) << "step " << step;
    EXPECT_EQ(CellOf(s, 3, expected.left + 1), (Cell{' ', 0x1F})) << "step " << step;
  }
  // Step twelve reaches the full size; the shadow comes after it.
  EXPECT_EQ(ChangedBox(blank, dev.Shown().cells), (Box{2, 4, 5, 77}));
  EXPECT_EQ(CellOf(dev.Shown().cells, 2, 4), (Cell{0xC9, 0x1E}));
  EXPECT_EQ(CellOf(dev.Shown().cells, 4, 75), (Cell{0xBC, 0x1E}));
}

TEST(OpenWindow, AnimationStepsForOtherShapes) {
  struct Case {
    int top, left, height, width;
    std::size_t steps;
    Box first;  // the first rectangle drawn
  };
  for (const Case& c : std::vector<Case>{
           {4, 34, 11, 42, 7, Box{7, 51, 11, 59}},  // the poem window, centre 54..56 x 8..10
           {10, 10, 3, 3, 1, Box{10, 10, 12, 12}},  // 3 x 3: drawn in one step
           {5, 5, 4, 4, 1, Box{5, 5, 8, 8}},
           {1, 1, 25, 80, 13, Box{11, 37, 15, 45}},
       }) {
    SnapshotDevices dev;
    Screen blank{};
    RunBody(dev, kWindows, [&] {
      blank = Video().cells;
      OpenWindow(c.top, c.left, c.height, c.width, 0x1F, 0x1E, 1, 7, 0, 1);
    });
    ASSERT_EQ(dev.frames.size(), c.steps) << c.width;
    dev.frames.push_back(dev.Shown().cells);
    EXPECT_EQ(ChangedBox(blank, dev.frames[1]), c.first) << c.width;
    // Every step grows by at most 3 columns and 1 row on each side and stays in the window.
    for (std::size_t k = 2; k <= c.steps; ++k) {
      const Box a = ChangedBox(blank, dev.frames[k - 1]);
      const Box b = ChangedBox(blank, dev.frames[k]);
      EXPECT_TRUE(b.left <= a.left && b.left >= a.left - 3 && b.right >= a.right &&
                  b.right <= a.right + 3 && b.top <= a.top && b.top >= a.top - 1 &&
                  b.bottom >= a.bottom && b.bottom <= a.bottom + 1 && !(a == b))
          << c.width << " step " << k << ": " << a << " -> " << b;
    }
    EXPECT_EQ(ChangedBox(blank, dev.frames.back()),
              (Box{c.top, c.left, c.top + c.height - 1, c.left + c.width - 1}));
  }
}

TEST(OpenWindow, WithoutExplodeDrawsAtOnce) {
  for (int explode : {0, 2, -1}) {
    TestDevices dev;
    RunBody(dev, kWindows, [&] {
      OpenWindow(3, 3, 5, 10, 0x1F, 0x1E, 1, 7, 2, explode);
      EXPECT_EQ(At(3, 3).ch, 0xDA);
      EXPECT_EQ(At(7, 12).ch, 0xD9);
    });
    EXPECT_TRUE(Pauses(dev).empty()) << explode;
  }
}

TEST(OpenWindow, DrawsTheFrameOfItsStyle) {
  TestDevices dev;
  RunBody(dev, kWindows, [] {
    OpenWindow(2, 2, 3, 4, 0x1F, 0x4E, 13, 7, 0, 1);
    const std::vector<std::vector<std::uint8_t>> rows = {
        {0xC3, 0xC4, 0xC4, 0xB4}, {0xB3, ' ', ' ', 0xB3}, {0xC0, 0xC4, 0xC4, 0xD9}};
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 4; ++c) {
        const bool frame = r != 1 || c == 0 || c == 3;
        EXPECT_EQ(At(2 + r, 2 + c), (Cell{rows[r][c], frame ? ScreenAttr{0x4E} : ScreenAttr{0x1F}}))
            << r << "," << c;
      }
    }
    // Style 0 is a border of blanks in the frame colour.
    OpenWindow(10, 10, 3, 3, 0x1F, 0x4E, 0, 7, 0, 0);
    EXPECT_EQ(At(10, 10), (Cell{' ', 0x4E}));
    EXPECT_EQ(At(11, 12), (Cell{' ', 0x4E}));
    EXPECT_EQ(At(11, 11), (Cell{' ', 0x1F}));
  });
}

// Opening saves exactly the cells of the save-area rectangle, and closing puts exactly those
// back: overwrite the whole screen while the window is open and see what comes back.
TEST(OpenWindow, SaveAreaSizeAndRectanglePerShadowSide) {
  struct Case {
    int shadow;
    std::size_t bytes;
    Box restored;
  };
  // The window is rows 5..9, columns 10..29.
  for (const Case& c : std::vector<Case>{{0, 20 * 5 * 2, Box{5, 10, 9, 29}},
                                         {1, 22 * 6 * 2, Box{5, 8, 10, 29}},
                                         {2, 22 * 6 * 2, Box{5, 10, 10, 31}},
                                         {7, 22 * 6 * 2, Box{5, 8, 10, 29}},
                                         {11, 22 * 6 * 2, Box{5, 8, 10, 29}},
                                         {12, 22 * 6 * 2, Box{5, 10, 10, 31}}}) {
    TestDevices dev;
    RunBody(dev, kWindows, [&] {
      FillPattern();
      const Screen before = Video().cells;
      OpenWindow(5, 10, 5, 20, 0x1F, 0x1E, 2, 7, c.shadow, 1);
      EXPECT_EQ(HeapInUse(), c.bytes) << c.shadow;
      if (c.shadow > 10) {  // no shadow drawn, but its room is saved
        EXPECT_EQ(ChangedBox(before, Video().cells), (Box{5, 10, 9, 29})) << c.shadow;
      }
      FillScreen(1, 1, 25, 80, '~', 0x07);
      const Screen covered = Video().cells;
      CloseWindow();
      EXPECT_EQ(ChangedBox(covered, Video().cells), c.restored) << c.shadow;
      for (int r = c.restored.top; r <= c.restored.bottom; ++r) {
        for (int col = c.restored.left; col <= c.restored.right; ++col) {
          EXPECT_EQ(At(r, col), CellOf(before, r, col)) << c.shadow << ": " << r << "," << col;
        }
      }
      EXPECT_EQ(HeapInUse(), 0u);
    });
  }
}

TEST(OpenWindow, MenuWindowSaveAreaAndShadow) {
  TestDevices dev;
  RunBody(dev, kWindows, [] {
    FillPattern();
    const Screen before = Video().cells;
    OpenWindow(2, 4, 3, 72, 0x1F, 0x1E, 2, 7, 2, 1);
    EXPECT_EQ(HeapInUse(), 592u);
    EXPECT_EQ(ChangedBox(before, Video().cells), (Box{2, 4, 5, 77}));
    for (int r = 2; r <= 5; ++r) {
      for (int c = 4; c <= 77; ++c) {
        if (r <= 4 && c <= 75) continue;  // the window itself
        const bool shadow = (c >= 76 && r >= 3) || (r == 5 && c >= 6);
        const Cell& was = CellOf(before, r, c);
        EXPECT_EQ(At(r, c), (shadow ? Cell{was.ch, 7} : was)) << r << "," << c;
      }
    }
  });
}

TEST(OpenWindow, ShadowKindsRecolourOrOverwrite) {
  struct Case {
    int shadow;
    std::uint8_t ch;  // 0: the character stays
  };
  // The window is rows 5..9, columns 10..29; one cell of each bar, and one cell of the saved
  // room that the shadow leaves alone, on its side.
  for (const Case& c : std::vector<Case>{{1, 0},
                                         {2, 0},
                                         {3, 0xDB},
                                         {4, 0xDB},
                                         {5, 0xB0},
                                         {6, 0xB0},
                                         {7, 0xB1},
                                         {8, 0xB1},
                                         {9, 0xB2},
                                         {10, 0xB2}}) {
    const bool left = c.shadow % 2 != 0;
    const std::vector<std::pair<int, int>> bars =
        left ? std::vector<std::pair<int, int>>{{6, 8}, {10, 9}, {10, 27}}
             : std::vector<std::pair<int, int>>{{6, 31}, {9, 30}, {10, 12}, {10, 31}};
    const std::vector<std::pair<int, int>> untouched =
        left ? std::vector<std::pair<int, int>>{{5, 8}, {5, 9}, {10, 28}, {10, 29}}
             : std::vector<std::pair<int, int>>{{5, 30}, {5, 31}, {10, 10}, {10, 11}};
    TestDevices dev;
    RunBody(dev, kWindows, [&] {
      FillPattern();
      const Screen before = Video().cells;
      OpenWindow(5, 10, 5, 20, 0x1F, 0x1E, 1, 0x70, c.shadow, 1);
      for (auto [r, col] : bars) {
        const std::uint8_t ch = c.ch != 0 ? c.ch : CellOf(before, r, col).ch;
        EXPECT_EQ(At(r, col), (Cell{ch, 0x70})) << c.shadow << ": " << r << "," << col;
      }
      for (auto [r, col] : untouched) {
        EXPECT_EQ(At(r, col), CellOf(before, r, col)) << c.shadow << ": " << r << "," << col;
      }
    });
  }
}

TEST(OpenCloseWindow, RestoreTheScreenAndTheConsoleOfTheWindowBelow) {
  TestDevices dev;
  RunBody(dev, kWindows, [] {
    FillPattern();
    const Screen before = Video().cells;
    ConsoleGoto(5, 7);
    ConsoleAttr = 0x1E;  // closing gives back entry 0's attribute, not this one

    OpenWindow(4, 10, 8, 30, 0x131, 0x1E, 2, 7, 2, 1);
    EXPECT_EQ(ConsoleAttr, 0x31);
    EXPECT_EQ(Video().cursor_row, 5);
    EXPECT_EQ(Video().cursor_col, 11);
    const Screen opened = Video().cells;
    ConsoleClear();                                       // the console window is the interior
    EXPECT_EQ(ChangedBox(opened, Video().cells), Box{});  // already blank in 0x31
    ConsoleAttr = 0x2A;
    ConsoleClear();
    EXPECT_EQ(ChangedBox(opened, Video().cells), (Box{5, 11, 10, 38}));
    ConsoleAttr = 0x31;
    ConsoleGoto(3, 2);

    OpenWindow(8, 20, 5, 20, 0x4F, 0x4E, 1, 7, 1, 1);
    EXPECT_EQ(WindowCount, 2);
    EXPECT_EQ(ConsoleAttr, 0x4F);
    ConsoleGoto(2, 2);
    ConsoleAttr = 0x05;
    CloseWindow();
    EXPECT_EQ(WindowCount, 1);
    EXPECT_EQ(ConsoleAttr, 0x31);
    EXPECT_EQ(ConsoleColumn(), 3);
    EXPECT_EQ(ConsoleRow(), 2);
    EXPECT_EQ(Video().cursor_row, 6);
    EXPECT_EQ(Video().cursor_col, 13);

    CloseWindow();
    EXPECT_EQ(WindowCount, 0);
    EXPECT_EQ(ChangedBox(before, Video().cells), Box{});
    EXPECT_EQ(ConsoleAttr, 0x07);
    EXPECT_EQ(ConsoleColumn(), 5);
    EXPECT_EQ(ConsoleRow(), 7);
    ConsoleGoto(80, 25);  // the whole screen is the console window again
    EXPECT_EQ(Video().cursor_row, 25);
    EXPECT_EQ(Video().cursor_col, 80);
    EXPECT_EQ(HeapInUse(), 0u);
  });
}

TEST(CloseWindow, WithNoWindowOpenOnlyResetsTheConsole) {
  TestDevices dev;
  RunBody(dev, kWindows, [] {
    FillPattern();
    const Screen before = Video().cells;
    ConsoleWindow(10, 10, 20, 20);
    ConsoleGoto(4, 4);
    ConsoleAttr = 0x4F;
    CloseWindow();
    EXPECT_EQ(ChangedBox(before, Video().cells), Box{});
    EXPECT_EQ(WindowCount, 0);
    EXPECT_EQ(ConsoleAttr, WindowStack[0].TextAttr);
    EXPECT_EQ(Video().cursor_row, 1);  // entry 0's cursor from start-up
    EXPECT_EQ(Video().cursor_col, 1);
    ConsoleGoto(80, 25);
    EXPECT_EQ(Video().cursor_row, 25);
  });
}

// Windows that reach past an edge of the screen: the frame keeps to the screen's columns; the
// interior and the shadow are rectangles, whose rows run on past a screen edge into the
// neighbouring row. Closing gives every cell back.
TEST(OpenCloseWindow, PartlyOffScreenWindowsAreGivenBackWhole) {
  struct Case {
    int top, left, height, width, shadow;
    Box drawn;
  };
  for (const Case& c : std::vector<Case>{{24, 75, 5, 10, 2, Box{24, 75, 25, 80}},
                                         {0, -1, 4, 6, 1, Box{1, 1, 4, 80}},  // shadow at 0/79
                                         {1, 1, 3, 3, 1, Box{1, 1, 4, 80}},
                                         {20, 78, 4, 8, 2, Box{20, 1, 25, 80}},
                                         {-5, 30, 3, 5, 2, Box{}},
                                         {10, 200, 3, 5, 12, Box{13, 41, 13, 43}}}) {
    TestDevices dev;
    RunBody(dev, kWindows, [&] {
      FillPattern();
      const Screen before = Video().cells;
      OpenWindow(c.top, c.left, c.height, c.width, 0x1F, 0x1E, 1, 7, c.shadow, 1);
      EXPECT_EQ(ChangedBox(before, Video().cells), c.drawn) << c.top << "," << c.left;
      CloseWindow();
      EXPECT_EQ(ChangedBox(before, Video().cells), Box{}) << c.top << "," << c.left;
      EXPECT_EQ(HeapInUse(), 0u);
    });
  }
}

TEST(OpenWindow, RefusesWindowsItCannotHold) {
  struct Case {
    std::string what;
    std::function<void()> open;
    int status;
  };
  const auto window = [](int height, int width, int style, int shadow) {
    return [=] { OpenWindow(5, 5, height, width, 0x1F, 0x1E, style, 7, shadow, 1); };
  };
  const std::vector<Case> cases = {
      {"a 31st window",
       [] {
         for (int i = 0; i < kMaxWindows; ++i) OpenWindow(5, 5, 3, 3, 0x1F, 0x1E, 1, 7, 2, 0);
         EXPECT_EQ(WindowCount, kMaxWindows);
         OpenWindow(5, 5, 3, 3, 0x1F, 0x1E, 1, 7, 2, 0);
       },
       213},
      {"height 2", window(2, 10, 1, 2), 214},
      {"width 2", window(5, 2, 1, 2), 214},
      {"width -4", window(5, -4, 1, 0), 214},
      {"style 17", window(5, 10, 17, 2), 214},
      {"style -1", window(5, 10, -1, 2), 214},
      {"shadow -1", window(5, 10, 1, -1), 214},
  };
  for (const Case& c : cases) {
    TestDevices dev;
    const int status = RunBody(dev, kWindows, [&] {
      c.open();
      ADD_FAILURE() << c.what << " was opened";
    });
    EXPECT_EQ(status, c.status) << c.what;
    EXPECT_EQ(WindowCount, c.status == 213 ? kMaxWindows : 0) << c.what;
  }
}

}  // namespace
}  // namespace quorrand
