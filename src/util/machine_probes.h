// The machine as the utility module sees it: the hardware cursor's shape by number, the text
// screen's memory and the video BIOS class found at start-up, the system version as text, and
// a two-tone alert sound.
#pragma once

#include <cstdint>
#include <string>

#include "platform/exits.h"

namespace quorrand {

// Number (0 to 3, or whatever was passed) of the shape last set by SetCursorShape.
extern std::uint8_t& CurrentCursorShape;
// Start of text-screen memory: B000h:0000 monochrome, B800h:0000 colour; nil until
// DetectScreen decides it.
extern FarAddress& ScreenBase;
// False for a monochrome display, true otherwise (set at start-up).
extern bool& ColourScreen;
// Whether a video BIOS of EGA class, and one of VGA class, answered at start-up.
extern bool& EgaPresent;
extern bool& VgaPresent;
// The system version as text, e.g. "3.30"; at most 4 characters.
extern std::string& DosVersionString;

// Cursor shape numbers.
inline constexpr std::uint8_t kCursorBlock = 0;      // full block
inline constexpr std::uint8_t kCursorUnderline = 1;  // the normal cursor
inline constexpr std::uint8_t kCursorHidden = 2;     // invisible
inline constexpr std::uint8_t kCursorHalfBlock = 3;  // lower half block

// Gives the hardware cursor shape `n` (see the constants above) and records n in
// CurrentCursorShape. Another number leaves the cursor as it is but is recorded all the same.
void SetCursorShape(std::uint8_t n);

// True when the video BIOS answers the display combination service (VGA class).
bool HasVga();

// Sounds a falling two-tone alert: 400 Hz for 150 ms, then 300 Hz for 100 ms.
void Beep();

// Puts the state above back to its program-load values (all zero).
void ResetMachineProbeState();

namespace detail {

// Reads the display from the BIOS equipment byte: false for monochrome (ScreenBase :=
// B000h:0000), true for 80-column colour (B800h:0000) and, leaving ScreenBase, for the rest.
bool DetectScreen();

// True when the video BIOS answers the EGA information service (EGA class or later).
bool HasEga();

// Fills DosVersionString from the system version.
void DosVersionText();

// "major.minor" in decimal without leading zeros, cut to 4 characters, for a version word with
// the major number in its low byte and the minor in its high byte.
std::string VersionText(std::uint16_t version);

}  // namespace detail

}  // namespace quorrand
