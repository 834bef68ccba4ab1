#include "util/elapsed_time.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/program_runs.h"
#include "support/screen_text.h"
#include "support/test_devices.h"
#include "util/termination_screens.h"

namespace quorrand {
namespace {

using testing::RunBody;
using testing::TestDevices;

using std::chrono::seconds;

constexpr long kDay = 86400;

// The elapsed text for a stamp taken on the headless clock at an even second, then
// `elapsed` later.
std::string TextAfter(seconds elapsed) {
  TestDevices dev;
  std::string text;
  RunBody(dev, [&] {
    std::uint32_t stamp = 0;
    StampNow(stamp);
    dev.Advance(elapsed);
    text = ElapsedText(stamp);
  });
  return text;
}

TEST(ElapsedText, SpellsOutTheTimeInAFieldOf35) {
  struct Case {
    long seconds;
    std::string text;
  };
  const std::vector<Case> cases = {
      {3725, " 1 hour,  2 min,  5 sec"},
      {kDay + 3600 + 60 + 1, "1 day,  1 hour,  1 min,  1 sec"},
      {2 * kDay + 2 * 3600 + 2 * 60 + 2, "2 days,  2 hours,  2 min,  2 sec"},
      {kDay, "1 day,  0 hours,  0 min,  0 sec"},  // larger units keep the zeros after them
      {7200 + 5, " 2 hours,  0 min,  5 sec"},
      {60, " 1 min,  0 sec"},
      {5, " 5 sec"},
      {0, " 0 sec"},
      {-65, "-5 sec"},  // clock set back: only the signed seconds remainder shows
      {9999 * kDay + 23 * 3600, "9999 days, 23 hours,  0 min,  0 sec"},
      {10000 * kDay + 36000, "10000 days, 10 hours,  0 min,  0 se"},  // cut to 35
  };
  for (const Case& c : cases) {
    const std::string text = TextAfter(seconds(c.seconds));
    EXPECT_EQ(text, c.text + std::string(35 - c.text.size(), ' ')) << c.seconds << " s";
  }
}

TEST(ElapsedSeconds, AStampAtAnOddSecondCountsTheHalfSecondStep) {
  TestDevices dev;
  dev.clock.second = 31;
  std::int32_t elapsed = -1;
  RunBody(dev, [&] {
    std::uint32_t stamp = 0;
    StampNow(stamp);
    elapsed = ElapsedSeconds(stamp);
  });
  EXPECT_EQ(elapsed, 1);
}

TEST(ElapsedSeconds, CountsAcrossMonthsYearsAndLeapDays) {
  TestDevices dev;
  dev.clock = ClockReading{1999, 12, 31, 5, 23, 59, 58, 0};
  std::int32_t elapsed = 0;
  RunBody(dev, [&] {
    std::uint32_t stamp = 0;
    StampNow(stamp);
    dev.clock = ClockReading{2000, 3, 1, 3, 0, 0, 4, 0};  // 2000 is a leap year
    elapsed = ElapsedSeconds(stamp);
  });
  EXPECT_EQ(elapsed, (31 + 29) * kDay + 6);
}

// A host clock outside the years a DOS date holds (an unset board clock reads 1970) still
// counts a run across midnight right: also across the New Year where the whole 28-year cycles
// that move it into those years change, and from the range's last year out of it.
TEST(ElapsedSeconds, CountsAcrossMidnightOnAHostClockOutsideTheDosYears) {
  const ClockReading starts[] = {
      {1970, 1, 1, 4, 23, 59, 50, 0},
      {1900, 2, 28, 3, 23, 59, 50, 0},  // the next day is 1 March
      {2299, 12, 31, 0, 23, 59, 50, 0},
      {1979, 12, 31, 1, 23, 59, 56, 0},  // into 1980
      {1951, 12, 31, 1, 23, 59, 56, 0},  // into 1952: one cycle less to 1980
      {2107, 12, 31, 6, 23, 59, 56, 0},  // into 2108
      {2135, 12, 31, 6, 23, 59, 56, 0},  // into 2136: one cycle more to 2107
  };
  for (const ClockReading& start : starts) {
    TestDevices dev;
    dev.clock = start;
    std::int32_t elapsed = 0;
    RunBody(dev, [&] {
      std::uint32_t stamp = 0;
      StampNow(stamp);
      dev.Advance(seconds(20));
      elapsed = ElapsedSeconds(stamp);
    });
    EXPECT_EQ(elapsed, 20) << start.year;
  }
}

TEST(ElapsedSeconds, ADistanceBeyond32BitsIsRunTimeError207) {
  const ClockReading y1980{1980, 1, 1, 2, 0, 0, 0, 0};
  const ClockReading y2050{2050, 1, 1, 6, 0, 0, 0, 0};  // 25,568 days later
  struct Case {
    const char* name;
    ClockReading stamp, now;
  };
  const std::vector<Case> cases = {
      {"forward", y1980, y2050},
      {"backward", y2050, y1980},
      // 24,855 days still fit, but not with more than 3:14:07 of the next day on top.
      {"just past the limit", y1980, {2048, 1, 19, 0, 3, 14, 8, 0}},
  };
  for (const Case& c : cases) {
    TestDevices dev;
    dev.clock = c.stamp;
    dev.Key('x');  // for the report
    bool returned = false;
    const int status = RunBody(dev, [&] {
      InitUtilities();
      std::uint32_t stamp = 0;
      StampNow(stamp);
      dev.clock = c.now;
      ElapsedSeconds(stamp);
      returned = true;
    });
    EXPECT_EQ(status, 207) << c.name;
    EXPECT_FALSE(returned) << c.name;
    EXPECT_NE(testing::Rows(dev, 21, 21).find("Error Code    - 207 "), std::string::npos) << c.name;
  }
}

TEST(ElapsedSeconds, TheLargestDistanceThatFits) {
  TestDevices dev;
  dev.clock = ClockReading{1980, 1, 1, 2, 0, 0, 0, 0};
  std::int32_t elapsed = 0;
  const int status = RunBody(dev, [&] {
    std::uint32_t stamp = 0;
    StampNow(stamp);
    dev.clock = ClockReading{2048, 1, 19, 0, 3, 14, 7, 0};
    elapsed = ElapsedSeconds(stamp);
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(elapsed, 2147483647);
}

TEST(DayNumber, GivesTheJulianDayNumber) {
  struct Case {
    StampFields date;
    double number;
  };
  const std::vector<Case> cases = {
      {{2000, 1, 1}, 2451545},   {{1980, 1, 1}, 2444240}, {{1991, 3, 7}, 2448323},
      {{2000, 2, 29}, 2451604},  {{2000, 3, 1}, 2451605}, {{2100, 3, 1}, 2488129},
      {{2107, 12, 31}, 2490990},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(detail::DayNumber(c.date), c.number)
        << c.date.year << "-" << c.date.month << "-" << c.date.day;
  }
}

TEST(NumberText, RightAlignsWithoutCutting) {
  struct Case {
    std::int32_t value;
    std::uint16_t width;
    std::string text;
  };
  const std::vector<Case> cases = {
      {5, 2, " 5"},
      {42, 2, "42"},
      {12345, 2, "12345"},  // a longer number is not cut
      {-5, 2, "-5"},
      {-5, 4, "  -5"},
      {0, 0, "0"},
      {-2147483647 - 1, 1, "-2147483648"},
      {7, 80, std::string(79, ' ') + "7"},
      {7, 300, std::string(80, ' ')},  // at most 80 characters: the field's start
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NumberText(c.value, c.width), c.text) << c.value << " in " << c.width;
  }
}

TEST(PadToWidth, PadsCutsAndBlanksNuls) {
  using namespace std::string_literals;
  struct Case {
    std::string text;
    std::uint8_t width;
    std::string result;
  };
  const std::vector<Case> cases = {
      {"abc", 5, "abc  "}, {"abcdef", 3, "abc"},    {"abc", 3, "abc"}, {"abc", 0, ""},
      {"", 2, "  "},       {"a\0b\0"s, 5, "a b  "}, {"\0\0"s, 1, " "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PadToWidth(c.text, c.width), c.result) << c.text << " to " << int{c.width};
  }
  EXPECT_EQ(Spaces(0), "");
  EXPECT_EQ(Spaces(255), std::string(255, ' '));
}

TEST(TrimSpaces, TrimsAndOptionallySqueezes) {
  struct Case {
    std::string text;
    bool squeeze;
    std::string result;
  };
  const std::vector<Case> cases = {
      {"  1 hour,  2 min,  5 sec   ", false, "1 hour,  2 min,  5 sec"},
      {"  1 hour,  2 min,  5 sec   ", true, "1 hour, 2 min, 5 sec"},
      {"a   b", true, "a b"},
      {"a   b", false, "a   b"},
      {"    ", false, ""},
      {"    ", true, ""},
      {"", true, ""},
      {"\ta\t", true, "\ta\t"},  // only the space counts
      {"x", false, "x"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TrimSpaces(c.text, c.squeeze), c.result) << '"' << c.text << '"' << c.squeeze;
  }
}

}  // namespace
}  // namespace quorrand
