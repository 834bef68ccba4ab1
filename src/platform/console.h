// The console: a window of the screen with a cursor and a current attribute, console output as
// the text file ConsoleOut, and the keyboard with the two-step extended-key protocol.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/pc_types.h"

namespace quorrand {

struct DisplayKind;

// The console's current text attribute, read and assigned directly by several modules.
// It starts as the attribute of the cell under the cursor, with the blink bit cleared.
extern ScreenAttr& ConsoleAttr;  // a field of the console's state

// Puts the console back as a program load on `display` leaves it: the window on the whole
// screen, the cursor on its first cell, ConsoleAttr taken from the screen (so reset the video
// first), the break check on, the text mode of the display, no keys held or typed ahead.
void ResetConsole(const DisplayKind& display);

// Makes the rectangle (screen coordinates from 1) the console window and puts the cursor on its
// top-left cell. An empty rectangle or one off the screen is ignored.
void ConsoleWindow(int left, int top, int right, int bottom);

// Fills the console window with blanks in ConsoleAttr; the cursor goes to column 1, row 1.
void ConsoleClear();

// Moves the cursor to (column, row) of the console window; a position outside it is ignored.
void ConsoleGoto(int column, int row);

// The cursor's column and row in the console window, from 1.
int ConsoleColumn();
int ConsoleRow();

// Bits 0-3 of ConsoleAttr := colour, bit 7 := 0.
void ConsoleForeground(int colour);
// Bits 4-6 of ConsoleAttr := colour.
void ConsoleBackground(int colour);

// Writes one character at the cursor in ConsoleAttr and advances it: past the right edge
// output goes on at column 1 of the next row; 13 returns to column 1, 10 moves one row down;
// moving down from the bottom row scrolls the window up, the new row blank in ConsoleAttr.
// Every other code, 7 and 8 among them, is drawn as its glyph.
void ConsoleWriteChar(std::uint8_t ch);
void ConsoleWriteText(std::string_view text);

// Waits for a key without echo and returns its character, or 0 for an extended key, whose
// scan code the next call returns at once, whoever makes it.
std::uint8_t ConsoleWaitKey();

// Direct console input without waiting: true with the next character waiting in the
// keyboard buffer (an extended key gives 0, then its scan code), false when none waits. The
// scan code held back by ConsoleWaitKey is not touched.
bool ConsoleReadNoWait(std::uint8_t& ch);

// The break check, on at start: while on, a Ctrl-C ends the program as an operator break
// (status 255) at the next console operation; while off it arrives as the character 3.
void ConsoleBreakCheck(bool on);
bool ConsoleBreakCheckOn();

// The text mode in force at start: 7 for monochrome, 3 for colour, plus 256 when the screen
// has more than 25 rows.
std::uint16_t ConsoleMode();

// Waits `milliseconds` (the screen is shown first).
void Pause(unsigned milliseconds);
// Waits `microseconds` (the screen is shown first); for short pacing pauses.
void PauseMicroseconds(unsigned microseconds);

// The speaker sounds at `hertz` until ToneOff.
void ToneOn(unsigned hertz);
void ToneOff();

// Sends the screen to the display now. The console does this by itself before every wait;
// callers rarely need it.
void ConsolePresent();

}  // namespace quorrand
