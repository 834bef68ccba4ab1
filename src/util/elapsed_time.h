// Time keeping: stamping a moment as a packed DOS date and time, the seconds passed since such
// a stamp, and that count as a text of days, hours, minutes and seconds; with the small text
// routines the text is built from.
#pragma once

#include <cstdint>
#include <string>

#include "platform/dos.h"

namespace quorrand {

// Stores the current date and time in `stamp`, packed in the DOS format (two-second steps).
// The date is read before the time.
void StampNow(std::uint32_t& stamp);

// Seconds from `stamp` to now; negative when the clock was set back. A distance that does not
// fit 32 bits (about 68 years) ends the program with run-time error 207.
std::int32_t ElapsedSeconds(std::uint32_t stamp);

// The time since `stamp` as e.g. " 1 hour,  2 min,  5 sec", padded or cut to exactly 35
// characters; days, hours and minutes are left out while they and the larger units are zero.
std::string ElapsedText(std::uint32_t stamp);

// `value` in decimal (with "-" when negative), right-aligned with spaces in `width` columns;
// a longer number is not cut, but the result is at most 80 characters.
std::string NumberText(std::int32_t value, std::uint16_t width);

// `count` spaces.
std::string Spaces(std::uint8_t count);

// `text` padded with spaces or cut to exactly `width` characters, every NUL made a space.
std::string PadToWidth(std::string text, std::uint8_t width);

// `text` without leading and trailing spaces; with `squeeze`, each inner run of spaces also
// becomes one space. Only the space character counts. At most 255 characters.
std::string TrimSpaces(std::string text, bool squeeze);

namespace detail {

// The Julian Day Number of the Gregorian date in `date` (year, month and day only).
double DayNumber(const StampFields& date);

}  // namespace detail

}  // namespace quorrand
