#include "platform/program_runner.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/dos.h"
#include "platform/exits.h"
#include "support/program_runs.h"
#include "support/screen_text.h"
#include "support/test_devices.h"

namespace quorrand {
namespace {

using testing::RunBody;
using testing::TestDevices;

std::vector<std::string> g_calls;
ExitProc g_saved_first = nullptr;
ExitProc g_saved_second = nullptr;
int g_seen_status = -1;
bool g_seen_fault = false;

void SecondHook() {
  g_calls.push_back("second");
  ExitHook = g_saved_second;
}

void FirstHook() {
  g_calls.push_back("first");
  g_seen_status = ExitStatus;
  g_seen_fault = !FaultAddress.IsNil();
  ExitHook = g_saved_first;
}

// Installs FirstHook over SecondHook, each keeping the hook it found.
void InstallHooks() {
  g_calls.clear();
  g_saved_second = ExitHook;
  ExitHook = SecondHook;
  g_saved_first = ExitHook;
  ExitHook = FirstHook;
}

TEST(Termination, HooksRunLastInstalledFirstWithTheExitState) {
  struct Case {
    const char* name;
    std::function<void()> end;
    int status;
    bool fault;
  } cases[] = {
      {"normal end", [] { Terminate(0); }, 0, false},
      {"falling off the end", [] {}, 0, false},
      {"status given to Terminate", [] { Terminate(3); }, 3, false},
      {"run-time error", [] { RunErrorAt(201, QUORRAND_CALLER_ADDRESS()); }, 201, true},
      {"operator break", [] { OperatorBreak(); }, 255, false},
      // Memory for a text or a frame, outside the heap's blocks, ends as the heap's does.
      {"memory the system refuses", [] { throw std::bad_alloc(); }, 203, true},
  };
  for (const Case& c : cases) {
    TestDevices dev;
    const int status = RunProgram(dev, [&] {
      InstallHooks();
      c.end();
    });
    EXPECT_EQ(status, c.status) << c.name;
    EXPECT_EQ(g_seen_status, c.status) << c.name;
    EXPECT_EQ(g_seen_fault, c.fault) << c.name;
    EXPECT_EQ(g_calls, (std::vector<std::string>{"first", "second"})) << c.name;
    EXPECT_TRUE(dev.finished) << c.name;
  }
}

TEST(Termination, PlatformReportsARunTimeErrorThatNoHookTookCareOf) {
  TestDevices dev;
  EXPECT_EQ(RunProgram(dev, [] { RunError(203, FarAddress{0x0012, 0x3A4F}); }), 203);
  EXPECT_EQ(testing::Rows(dev, 1, 1), "Runtime error 203 at 0012:3A4F.\n");
}

void ClearFault() { FaultAddress = FarAddress{}; }

TEST(Termination, AHookThatClearsTheFaultAddressSilencesThePlatformReport) {
  TestDevices dev;
  EXPECT_EQ(RunProgram(dev,
                       [] {
                         ExitHook = ClearFault;
                         RunError(100, FarAddress{1, 2});
                       }),
            100);
  EXPECT_EQ(dev.ScreenText(), std::string(25, '\n'));
}

void FailingHook() { RunError(106, FarAddress{0, 7}); }

TEST(Termination, ARunTimeErrorInsideAHookBecomesTheExitStatus) {
  TestDevices dev;
  EXPECT_EQ(RunProgram(dev,
                       [] {
                         ExitHook = FailingHook;
                         Terminate(0);
                       }),
            106);
}

TEST(Termination, RunTimeErrorAlwaysNamesAPlace) {
  TestDevices dev;
  RunProgram(dev, [] { RunError(2, FarAddress{}); });
  EXPECT_FALSE(FaultAddress.IsNil());
}

TEST(Heap, ExhaustionIsRunTimeError203AndAWrongFreeIs204) {
  TestDevices dev;
  dev.heap_capacity = 1000;
  EXPECT_EQ(RunBody(dev,
                    [] {
                      std::uint8_t* block = HeapAlloc(600);
                      EXPECT_EQ(HeapInUse(), 600u);
                      HeapFree(block, 600);
                      EXPECT_EQ(HeapInUse(), 0u);
                      HeapAlloc(1000);
                      HeapAlloc(1);
                    }),
            203);
  for (auto free_badly : std::vector<std::function<void()>>{
           [] { HeapFree(HeapAlloc(10), 11); },
           [] {
             std::uint8_t other[4];
             HeapFree(other, 4);
           },
           [] {
             std::uint8_t* block = HeapAlloc(10);
             HeapFree(block, 10);
             HeapFree(block, 10);
           }}) {
    TestDevices again;
    EXPECT_EQ(RunBody(again, free_badly), 204);
  }
}

TEST(Heap, EveryRunStartsWithAnEmptyHeap) {
  for (int run = 0; run < 3; ++run) {
    TestDevices dev;
    RunBody(dev, [] {
      EXPECT_EQ(HeapInUse(), 0u);
      HeapAlloc(100);
    });
  }
}

TEST(DosClock, PackedDateAndTimeKeepEvenSeconds) {
  // Date 1991-03-07: year 11 since 1980 in bits 9-15, month in 5-8, day in 0-4: 0x1667.
  // Time 21:30:45: hour in bits 11-15, minute in 5-10, seconds halved in 0-4: 0xABD6.
  const std::uint32_t packed = PackDateTime(StampFields{1991, 3, 7, 21, 30, 45});
  EXPECT_EQ(packed, 0x1667ABD6u);
  EXPECT_EQ(UnpackDateTime(packed), (StampFields{1991, 3, 7, 21, 30, 44}));
  EXPECT_EQ(PackDateTime(StampFields{1980, 1, 1, 0, 0, 0}), 0x00210000u);
  EXPECT_EQ(UnpackDateTime(PackDateTime({2107, 12, 31, 23, 59, 58})),
            (StampFields{2107, 12, 31, 23, 59, 58}));
}

TEST(DosClock, DateAndTimeComeFromTheDeviceClock) {
  TestDevices dev;
  dev.clock = ClockReading{2026, 12, 22, 2, 23, 59, 59, 99};
  dev.Advance(std::chrono::milliseconds(20));
  RunBody(dev, [] {
    std::uint16_t y, mo, d, dow, h, mi, s, hs;
    ReadDate(y, mo, d, dow);
    ReadTime(h, mi, s, hs);
    EXPECT_EQ((std::vector<int>{y, mo, d, dow, h, mi, s, hs}),
              (std::vector<int>{2026, 12, 23, 3, 0, 0, 0, 1}));
  });
}

// Moved by whole cycles of 28 years (10,227 days), the date keeps its weekday, and the days
// keep counting: across a skipped leap day too, where the same day and month would not.
TEST(DosClock, AHostDateOutsideTheDosRangeIsMovedIntoItByWholeCycles) {
  struct Case {
    ClockReading host;
    std::vector<int> read;  // year, month, day, day of week, hour, minute, second, hundredths
  } cases[] = {
      // An unset board clock.
      {{1970, 1, 1, 4, 12, 34, 56, 78}, {1998, 1, 1, 4, 12, 34, 56, 78}},
      {{1979, 12, 31, 1, 23, 59, 59, 99}, {2007, 12, 31, 1, 23, 59, 59, 99}},
      {{1980, 1, 1, 2, 0, 0, 0, 0}, {1980, 1, 1, 2, 0, 0, 0, 0}},
      {{2107, 12, 31, 6, 23, 59, 59, 99}, {2107, 12, 31, 6, 23, 59, 59, 99}},
      {{2108, 1, 1, 0, 8, 0, 0, 0}, {2079, 12, 31, 0, 8, 0, 0, 0}},  // 2100 has no 29 February
      {{2300, 6, 15, 5, 1, 2, 3, 4}, {2104, 6, 13, 5, 1, 2, 3, 4}},
      {{1900, 2, 28, 3, 0, 0, 0, 0}, {1984, 2, 29, 3, 0, 0, 0, 0}},  // the day before 1 March
      {{1900, 3, 1, 4, 0, 0, 0, 0}, {1984, 3, 1, 4, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    TestDevices dev;
    dev.clock = c.host;
    RunBody(dev, [&] {
      std::uint16_t y, mo, d, dow, h, mi, s, hs;
      ReadDate(y, mo, d, dow);
      ReadTime(h, mi, s, hs);
      EXPECT_EQ((std::vector<int>{y, mo, d, dow, h, mi, s, hs}), c.read) << c.host.year;
    });
  }
}

}  // namespace
}  // namespace quorrand
