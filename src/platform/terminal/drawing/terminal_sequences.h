// The control sequences the program sends a terminal, each spelt in one place and named for
// what it does: the DEC private modes it sets and resets (and saves and restores), the cursor's
// shape and colour, the window's size, the questions asked at start. Frames, the terminal plan
// and the questions build their bytes from these; what terminfo spells for a terminal is taken
// from terminfo instead (terminal_facts.h).
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace quorrand {

inline constexpr std::string_view kCsiPrefix = "\x1b[";
inline constexpr std::string_view kOscPrefix = "\x1b]";
inline constexpr std::string_view kStringTerminator = "\x1b\\";  // ST
// CAN: ends whatever sequence a write cut short left open.
inline constexpr std::string_view kCancel = "\x18";

// The DEC private modes the program names.
enum PrivateModeNumber : int {
  kCursorKeysMode = 1,    // DECCKM: the cursor keys in application mode
  kAutoWrapMode = 7,      // DECAWM: automatic margins
  kCursorBlinkMode = 12,  // the cursor blinks
  kCursorShownMode = 25,  // DECTCEM: the cursor is shown
  kMetaSendsEscapeMode = 1036,
  kAlternateScreenMode = 1049,  // the alternate screen, the cursor saved with it
  kBracketedPasteMode = 2004,
  kSynchronizedOutputMode = 2026,
};

// DECSET and DECRST: private mode `mode` on (CSI ? Pn h) or off (CSI ? Pn l).
std::string SetPrivateMode(int mode);
std::string ResetPrivateMode(int mode);
std::string PrivateMode(int mode, bool on);

// XTSAVE and XTRESTORE of private modes `modes` (CSI ? Pm s, CSI ? Pm r).
std::string SavePrivateModes(std::span<const int> modes);
std::string RestorePrivateModes(std::span<const int> modes);

// Synchronized output begun and ended (DECSET and DECRST 2026), around each frame.
inline constexpr std::string_view kBeginSynchronized = "\x1b[?2026h";
inline constexpr std::string_view kEndSynchronized = "\x1b[?2026l";

// CUP: the cursor to row `row`, column `col` (from 1), in its shortest form (the column left
// out where it is the first).
std::string MoveCursor(int row, int col);
// CUF: the cursor `count` columns forward.
std::string CursorForward(int count);
// REP: the character before `count` more times (CSI n b).
std::string RepeatCharacter(int count);
// The cursor home and the screen cleared, where terminfo has no clear of its own.
inline constexpr std::string_view kHomeAndClear = "\x1b[H\x1b[2J";

// SGR 0: the colours and attributes back to the terminal's own.
inline constexpr std::string_view kResetAttributes = "\x1b[0m";
// EL: the rest of the row from the cursor blank (in the background in force, where the
// terminal erases in colour); the cursor stays.
inline constexpr std::string_view kEraseToRowEnd = "\x1b[K";
// ECH: `count` cells from the cursor on blank, in the same way; the cursor stays.
std::string EraseCharacters(int count);

// DECSCUSR: the cursor's shape `style` (0 the terminal's default, 1..6 block, underline and
// bar, each blinking then steady).
std::string SetCursorStyle(int style);

// OSC 12: the cursor's colour set to `colour` ("#rrggbb", "rgb:ffff/ffff/ffff"); and OSC 112,
// the cursor's colour back to the terminal's own.
std::string SetCursorColour(std::string_view colour);
inline constexpr std::string_view kCursorColourPrefix = "\x1b]12;";  // before the colour
inline constexpr std::string_view kCursorColourReset = "\x1b]112\x1b\\";

// OSC 4 for the palette entries of `entries` ("0;rgb:00/00/00;1;..."), and OSC 104, every entry
// back to the terminal's own.
std::string PaletteColours(std::string_view entries);
inline constexpr std::string_view kPaletteReset = "\x1b]104\x1b\\";
// The Linux console's own: ESC ] P and the entry and colour as seven hex digits; ESC ] R.
inline constexpr std::string_view kLinuxPaletteEntry = "\x1b]P";
inline constexpr std::string_view kLinuxPaletteReset = "\x1b]R";

// XTWINOPS 8: the window made `lines` by `columns` characters.
std::string WindowSize(int lines, int columns);

// --- Questions (their answers: terminal_query.h).
inline constexpr std::string_view kPrimaryAttributesQuestion = "\x1b[c";     // DA1
inline constexpr std::string_view kSecondaryAttributesQuestion = "\x1b[>c";  // DA2
inline constexpr std::string_view kVersionQuestion = "\x1b[>0q";             // XTVERSION
// DECRQM: the state of private mode `mode` (CSI ? Pn $ p).
std::string PrivateModeQuestion(int mode);
// DECRQSS for DECSCUSR: the cursor's shape.
inline constexpr std::string_view kCursorStyleQuestion = "\x1bP$q q\x1b\\";
// OSC 12 with "?": the cursor's colour (ended by BEL, which every terminal that answers takes).
inline constexpr std::string_view kCursorColourQuestion = "\x1b]12;?\a";

}  // namespace quorrand
