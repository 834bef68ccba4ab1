#include "util/elapsed_time.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/exits.h"
#include "platform/pc_types.h"

namespace quorrand {

namespace {

constexpr std::int32_t kSecondsPerDay = 86400;
constexpr std::size_t kNumberTextLimit = 80;

// The clock's date and time now, read date first.
StampFields ReadNow() {
  StampFields now;
  std::uint16_t day_of_week = 0, hundredths = 0;
  ReadDate(now.year, now.month, now.day, day_of_week);
  ReadTime(now.hour, now.minute, now.second, hundredths);
  return now;
}

std::int64_t SecondOfDay(const StampFields& f) {
  return (static_cast<std::int64_t>(f.hour) * 60 + f.minute) * 60 + f.second;
}

bool FitsInt32(double value) {
  return value >= static_cast<double>(std::numeric_limits<std::int32_t>::min()) &&
         value <= static_cast<double>(std::numeric_limits<std::int32_t>::max());
}

bool FitsInt32(std::int64_t value) {
  return value >= std::numeric_limits<std::int32_t>::min() &&
         value <= std::numeric_limits<std::int32_t>::max();
}

}  // namespace

namespace detail {

double DayNumber(const StampFields& date) {
  // Fliegel and Van Flandern; every quotient is cut toward zero.
  const double y = date.year, m = date.month, d = date.day;
  const double t = std::trunc((m - 14) / 12);
  const double p = std::trunc((y + 4800 + t) * 1461 / 4);
  const double q = std::trunc((m - 2 - 12 * t) * 367 / 12);
  const double r = std::trunc(std::trunc((y + 4900 + t) / 100) * 3 / 4);
  return d - 32075 + p + q - r;
}

}  // namespace detail

void StampNow(std::uint32_t& stamp) {
  stamp = PackDateTime(ReadNow());
}

std::int32_t ElapsedSeconds(std::uint32_t stamp) {
  const StampFields start = UnpackDateTime(stamp);
  const StampFields now = ReadNow();
  const double days = detail::DayNumber(now) - detail::DayNumber(start);
  const double day_seconds = std::trunc(days * kSecondsPerDay);
  if (!FitsInt32(day_seconds)) RunErrorAt(207, QUORRAND_CALLER_ADDRESS());
  // The seconds of the two days can still carry a count just inside the limit past it; that
  // is the same failure, not a count that wraps around to the other sign.
  const std::int64_t total =
      static_cast<std::int64_t>(day_seconds) + SecondOfDay(now) - SecondOfDay(start);
  if (!FitsInt32(total)) RunErrorAt(207, QUORRAND_CALLER_ADDRESS());
  return static_cast<std::int32_t>(total);
}

std::string ElapsedText(std::uint32_t stamp) {
  std::int32_t s = ElapsedSeconds(stamp);
  const std::int32_t days = s / kSecondsPerDay;
  s %= kSecondsPerDay;
  const std::int32_t hours = s / 3600;
  s %= 3600;
  const std::int32_t minutes = s / 60;
  const std::int32_t seconds = s % 60;

  std::string text;
  if (days > 0) text += NumberText(days, 1) + (days == 1 ? " day, " : " days, ");
  if (days > 0 || hours > 0) text += NumberText(hours, 2) + (hours == 1 ? " hour, " : " hours, ");
  if (days > 0 || hours > 0 || minutes > 0) text += NumberText(minutes, 2) + " min, ";
  text += NumberText(seconds, 2) + " sec";
  return PadToWidth(std::move(text), 35);
}

std::string NumberText(std::int32_t value, std::uint16_t width) {
  const std::string digits = std::to_string(value);
  std::string text;
  if (digits.size() < width)
    text.assign(std::min<std::size_t>(width - digits.size(), kNumberTextLimit), ' ');
  text += digits;
  return CutText(std::move(text), kNumberTextLimit);
}

std::string Spaces(std::uint8_t count) {
  return std::string(count, ' ');
}

std::string PadToWidth(std::string text, std::uint8_t width) {
  if (text.size() < width) {
    text += Spaces(static_cast<std::uint8_t>(width - text.size()));
  } else if (text.size() > width) {
    text.resize(width);
  }
  for (char& c : text) {
    if (c == '\0') c = ' ';
  }
  return text;
}

std::string TrimSpaces(std::string text, bool squeeze) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  text.erase(text.find_last_not_of(' ') + 1);
  text.erase(0, first);
  if (squeeze) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == ' ' && i + 1 < text.size() && text[i + 1] == ' ') continue;
      text[kept++] = text[i];
    }
    text.resize(kept);
  }
  return CutText(std::move(text));
}

}  // namespace quorrand
