#include "util/clock_texts.h"

#include <string_view>

#include "platform/console.h"
#include "platform/dos.h"
#include "platform/text_file.h"
#include "platform/video.h"
#include "util/machine_probes.h"

namespace quorrand {

namespace {

// The last readings, each field the variable of clock_texts.h named beside it: all empty or
// zero at program load.
struct ClockTextState {
  std::string time;                 // TimeString
  std::uint16_t minute_of_day = 0;  // MinuteOfDay
  std::string date;                 // DateString
  std::uint16_t day_of_week = 0;    // DayOfWeek
};

ClockTextState g_clock;

}  // namespace

constinit std::string& TimeString = g_clock.time;
constinit std::uint16_t& MinuteOfDay = g_clock.minute_of_day;
constinit std::string& DateString = g_clock.date;
constinit std::uint16_t& DayOfWeek = g_clock.day_of_week;

namespace {

constexpr std::size_t kTimeStringLimit = 8;
constexpr std::size_t kDateStringLimit = 20;
constexpr std::uint16_t kTallColourMode = 259;  // mode 3 with more than 25 rows

constexpr std::string_view kMonthNames[] = {"January ",   "February ", "March ",    "April ",
                                            "May ",       "June ",     "July ",     "August ",
                                            "September ", "October ",  "November ", "December "};

// `value` right-aligned in two columns; with `zero_fill` a leading space becomes "0".
std::string TwoDigits(unsigned value, bool zero_fill) {
  std::string text = std::to_string(value);
  if (text.size() < 2) text.insert(0, 1, zero_fill ? '0' : ' ');
  return text;
}

}  // namespace

namespace detail {

void MoveConsoleCursor(std::int16_t column, std::int16_t row, bool hide_cursor) {
  if (row < 26) {
    ConsoleGoto(column, row);
    return;
  }
  if (ConsoleMode() != kTallColourMode) return;
  const std::uint8_t shape = CurrentCursorShape;
  if (hide_cursor) SetCursorShape(kCursorHidden);
  ConsoleGoto(column, 25);
  for (int i = 25; i < row; ++i) FileWrite(ConsoleOut, '\n');
  if (hide_cursor) SetCursorShape(shape);
}

}  // namespace detail

void ClockText(std::int16_t column, std::int16_t row, char mode) {
  std::uint16_t hour = 0, minute = 0, second = 0, hundredths = 0;
  ReadTime(hour, minute, second, hundredths);
  MinuteOfDay = static_cast<std::uint16_t>(hour * 60 + minute);

  const bool twelve_hour = mode != 'M' && mode != 'm';
  std::string suffix = "  ";
  if (twelve_hour) {
    if (hour > 12) {
      hour = static_cast<std::uint16_t>(hour - 12);
      suffix = "pm";
    } else {
      // Hour 0 stays 0; only hour 12 itself is already "pm".
      suffix = hour == 12 ? "pm" : "am";
    }
  }
  std::string text = TwoDigits(hour, mode == 'M' || mode == 'n') + ":" + TwoDigits(minute, true);
  if (twelve_hour) text += " " + suffix;
  TimeString = CutText(std::move(text), kTimeStringLimit);

  if (column == 0) return;
  const std::uint8_t shape = CurrentCursorShape;
  const int cursor_column = ConsoleColumn();
  const int cursor_row = ConsoleRow();
  SetCursorShape(kCursorHidden);
  const ScreenAttr attr = ConsoleAttr;
  // The time takes the colours already on the screen there.
  ConsoleAttr = ScreenAttrAt(static_cast<std::uint16_t>(column), static_cast<std::uint16_t>(row));
  PlaceCursor(column, row);
  const std::string_view time = TimeString;
  FileWrite(ConsoleOut, time.substr(0, 2));
  // The colon blinks, or, on a cell that blinks already, is the one character that does not.
  ConsoleAttr ^= kAttrBlink;
  FileWrite(ConsoleOut, ':');
  ConsoleAttr ^= kAttrBlink;
  if (time.size() > 3) FileWrite(ConsoleOut, time.substr(3, 5));
  ConsoleAttr = attr;
  ConsoleGoto(cursor_column, cursor_row);
  SetCursorShape(shape);
}

void DateText(std::int16_t column, std::int16_t row, char mode) {
  std::uint16_t year = 0, month = 0, day = 0, day_of_week = 0;
  ReadDate(year, month, day, day_of_week);
  DayOfWeek = day_of_week;

  std::string text;
  if (mode == 'W' || mode == 'w') {
    const std::string_view name = month >= 1 && month <= 12 ? kMonthNames[month - 1] : "";
    std::string year_text = std::to_string(year);
    if (year_text.size() < 4) year_text.insert(0, 4 - year_text.size(), ' ');
    text = std::string(name) + TwoDigits(day, false) + ", " + year_text;
  } else {
    const unsigned short_year = year < 2000 ? year - 1900u : year - 2000u;
    text = TwoDigits(month, true) + "-" + TwoDigits(day, true) + "-" + TwoDigits(short_year, true);
  }
  DateString = CutText(std::move(text), kDateStringLimit);

  if (column == 0) return;
  const ScreenAttr attr = ConsoleAttr;
  ConsoleAttr = ScreenAttrAt(static_cast<std::uint16_t>(column), static_cast<std::uint16_t>(row));
  PlaceCursor(column, row);
  FileWrite(ConsoleOut, DateString);
  ConsoleAttr = attr;
}

void PlaceCursor(std::int16_t column, std::int16_t row) {
  detail::MoveConsoleCursor(column, row, true);
}

ScreenAttr ScreenAttrAt(std::uint16_t column, std::uint16_t row) {
  // Screen memory is read only once it is known, and only inside the cell grid.
  if (ScreenBase.IsNil()) return 0;
  if (column < 1 || column > kScreenCols || row < 1 || row > kScreenRows) return 0;
  const Cell* cell = ScreenCell(static_cast<long>(row - 1) * kScreenCols + (column - 1));
  return cell != nullptr ? cell->attr : ScreenAttr{0};
}

void ResetClockTextState() { g_clock = ClockTextState{}; }

}  // namespace quorrand
