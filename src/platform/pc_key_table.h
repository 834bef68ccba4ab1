// The keys of the PC keyboard that type no character of their own (Esc, Enter, Tab, Backspace,
// the cursor block and the function keys) and the keystroke each gives with each modifier, as
// the enhanced keyboard's BIOS reports them, with the forms terminals send each in; the
// characters that give a scan code of their own with Alt; and the application keypad's forms.
// It is the one table both front ends read keys through: the terminal's key decoder and the
// web page's keyboard events.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/pc_types.h"

namespace quorrand {

enum class PcKey : std::uint8_t {
  kEsc,
  kEnter,
  kTab,
  kBackspace,
  kUp,
  kDown,
  kLeft,
  kRight,
  kHome,
  kEnd,
  kPgUp,
  kPgDn,
  kIns,
  kDel,
  kF1,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kF11,
  kF12,
};

// Function key F`n` (1..12).
constexpr PcKey FunctionKey(int n) {
  return static_cast<PcKey>(static_cast<int>(PcKey::kF1) + n - 1);
}

// The modifiers held with a key.
struct KeyModifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
};

// The forms a terminal sends a key in (0 or empty where it has none). The modifiers come as a
// parameter after a 1 or after the number ("CSI 1;5 A", "CSI 5;5 ~": Ctrl).
struct TerminalKeyForms {
  char csi_final = 0;            // "CSI A": the final byte of its control sequence
  std::uint8_t number = 0;       // "CSI 5 ~": its number in the VT220's numbered keys
  std::uint8_t rxvt_number = 0;  // another number for it, as rxvt sends Home and End
  char ss3_final = 0;            // "SS3 A": the final byte of its SS3 sequence
  char linux_final = 0;          // "CSI [ A": the Linux console's form
  // The character code it is reported as with modifiers ("CSI 13;5 u", "CSI 27;5;13 ~"),
  // besides its plain character.
  std::uint8_t code = 0;
  // The terminfo capability that names what the key sends; with `terminfo_shift`, what it
  // sends with Shift (terminfo names Tab only as the back tab).
  std::string_view terminfo = {};
  bool terminfo_shift = false;
  // rxvt's final byte for it: "CSI a" is the key with Shift, "SS3 a" with Ctrl (the arrows).
  char rxvt_final = 0;
  // "CSI Z": the final byte of its form with Shift, whatever modifier parameter follows (the
  // back tab).
  char shift_csi_final = 0;
};

// One key of the table. A keystroke {0, 0} means that the PC gives none for that combination.
// An ordinary keystroke (Enter's 13) carries no scan code: the program reads only its
// character, and a terminal cannot say which key typed it.
struct PcKeyRow {
  PcKey key;
  std::string_view name;  // the key's name in the browser's keyboard events ("ArrowLeft")
  KeyStroke plain;
  KeyStroke shift;
  KeyStroke ctrl;
  KeyStroke alt;
  TerminalKeyForms terminal;
};

// A character that gives a scan code of its own with Alt (and no character): the letters, the
// digits, '-' and '='. A terminal sends it after Esc (or as a modified character, "CSI 45;3 u");
// a browser names its physical key.
struct AltCharacterRow {
  char character;         // a letter in lower case (either case is taken), a digit, '-', '='
  std::string_view code;  // the browser's name of the key ("KeyA", "Digit1", "Minus")
  std::uint8_t scan;      // the scan code the PC gives for Alt with it
};

// A key of the application keypad: what it types on the PC, where a terminal sends it as an
// SS3 sequence ("SS3 j" is '*').
struct KeypadRow {
  char ss3_final;
  std::uint8_t character;  // Enter, Tab, '=', '*', '+', ',', '-', '.', '/', '0'..'9'
};

// Every row, in the order of PcKey.
std::span<const PcKeyRow> PcKeyRows();

// Every key of the application keypad.
std::span<const KeypadRow> KeypadRows();

// The keystroke of `key` with `modifiers`; Alt outranks Ctrl and Ctrl outranks Shift, as on
// the PC. {0, 0} where the PC gives none.
KeyStroke PcKeyStroke(PcKey key, KeyModifiers modifiers);

// The row of the key that browsers name `name`, or nullptr.
const PcKeyRow* FindPcKey(std::string_view name);

// Every Alt character's row.
std::span<const AltCharacterRow> AltCharacterRows();

// The scan code of Alt with `character` (a letter in either case, a digit, '-' or '='), 0 for
// any other character.
std::uint8_t AltCharacterScan(char character);

// The scan code of Alt with the key that browsers name `code` ("KeyA"), 0 for a key that is
// none of the Alt characters'.
std::uint8_t AltCodeScan(std::string_view code);

}  // namespace quorrand
