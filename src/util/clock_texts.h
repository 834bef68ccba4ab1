// The time of day and the date as texts, kept as the module's last readings and optionally
// shown at a screen position in the colours already there; with the two screen helpers this
// needs: placing the console cursor (also beyond row 25) and reading a cell's attribute.
#pragma once

#include <cstdint>
#include <string>

#include "platform/pc_types.h"

namespace quorrand {

// The last time of day made by ClockText, e.g. " 9:05 am"; at most 8 characters.
extern std::string& TimeString;
// Minutes since midnight (24-hour) at the last ClockText call.
extern std::uint16_t& MinuteOfDay;
// The last date made by DateText, e.g. "03-07-91"; at most 20 characters.
extern std::string& DateString;
// Day of the week (0 = Sunday) at the last DateText call.
extern std::uint16_t& DayOfWeek;

// Reads the clock into TimeString and MinuteOfDay. `mode` "M" or "m" gives the 24-hour
// clock, anything else 12-hour with "am"/"pm"; "M" and "n" fill the hour with a leading zero.
// Unless `column` is 0 the time is also shown at (column, row), its colon blinking. The program
// itself only takes the texts (column 0, in the termination report); showing them on screen is
// part of the module's interface, kept (and tested) on purpose, as for DateText.
void ClockText(std::int16_t column, std::int16_t row, char mode);

// Reads the clock into DateString and DayOfWeek: "W" or "w" gives e.g. "March  7, 1991",
// anything else "03-07-91". Unless `column` is 0 the date is also shown at (column, row),
// and the cursor is left after it.
void DateText(std::int16_t column, std::int16_t row, char mode);

// Moves the console cursor to (column, row); a row of 26 or more is reached only in the
// 43/50-line colour mode (by row 25 and line feeds), elsewhere the cursor stays.
void PlaceCursor(std::int16_t column, std::int16_t row);

// The attribute stored in screen memory at (column, row), screen coordinates from 1; 0 while
// the screen memory is unknown or for a position off the screen.
ScreenAttr ScreenAttrAt(std::uint16_t column, std::uint16_t row);

// Puts the state above back to its program-load values (all zero).
void ResetClockTextState();

namespace detail {

// PlaceCursor's move; `hide_cursor` says whether the cursor is hidden while the line feeds of
// a row beyond 25 are written.
void MoveConsoleCursor(std::int16_t column, std::int16_t row, bool hide_cursor);

}  // namespace detail

}  // namespace quorrand
