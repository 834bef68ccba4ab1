#include "platform/pc_key_table.h"

#include <array>
#include <cstddef>

#include "platform/pc_keys.h"

namespace quorrand {
namespace {

constexpr KeyStroke Ch(std::uint8_t ch) {
  return KeyStroke{ch, 0};
}
constexpr KeyStroke Ext(std::uint8_t scan) {
  return KeyStroke{0, scan};
}

// Shift gives the grey keys their plain codes; Shift, Ctrl and Alt move the function keys to
// blocks of their own (F11 and F12 to codes of their own).
constexpr PcKeyRow Grey(PcKey key, std::string_view name, std::uint8_t plain, std::uint8_t ctrl,
                        std::uint8_t alt, TerminalKeyForms terminal) {
  return {key, name, Ext(plain), Ext(plain), Ext(ctrl), Ext(alt), terminal};
}
// Home and End: a letter in both CSI and SS3, and numbers.
constexpr TerminalKeyForms Letter(char final, std::string_view terminfo, std::uint8_t number,
                                  std::uint8_t rxvt_number) {
  return {.csi_final = final,
          .number = number,
          .rxvt_number = rxvt_number,
          .ss3_final = final,
          .terminfo = terminfo};
}
// The arrows: a letter in both CSI and SS3, and in lower case rxvt's.
constexpr TerminalKeyForms Arrow(char final, std::string_view terminfo) {
  return {.csi_final = final,
          .ss3_final = final,
          .terminfo = terminfo,
          .rxvt_final = static_cast<char>(final - 'A' + 'a')};
}
// Ins, Del, PgUp and PgDn: a number.
constexpr TerminalKeyForms Numbered(std::uint8_t number, std::string_view terminfo) {
  return {.number = number, .terminfo = terminfo};
}
constexpr PcKeyRow Function(int n) {
  constexpr std::string_view kNames[] = {"F1", "F2", "F3", "F4",  "F5",  "F6",
                                         "F7", "F8", "F9", "F10", "F11", "F12"};
  constexpr std::string_view kTerminfo[] = {"kf1", "kf2", "kf3", "kf4",  "kf5",  "kf6",
                                            "kf7", "kf8", "kf9", "kf10", "kf11", "kf12"};
  // The VT220's numbers skip 16 and 22.
  constexpr std::uint8_t kNumbers[] = {11, 12, 13, 14, 15, 17, 18, 19, 20, 21, 23, 24};
  const PcKey key = FunctionKey(n);
  TerminalKeyForms terminal{.number = kNumbers[n - 1], .terminfo = kTerminfo[n - 1]};
  if (n <= 4) {
    // F1..F4 are also SS3 P..S and CSI P..S, but for F3: "CSI 1;5 R" is also a cursor position
    // report, which must never become a key.
    terminal.ss3_final = static_cast<char>('P' + n - 1);
    terminal.csi_final = n == 3 ? 0 : static_cast<char>('P' + n - 1);
  }
  if (n <= 5) terminal.linux_final = static_cast<char>('A' + n - 1);
  if (n == 11) return {key, kNames[10], Ext(kScanF11), Ext(0x87), Ext(0x89), Ext(0x8B), terminal};
  if (n == 12) return {key, kNames[11], Ext(kScanF12), Ext(0x88), Ext(0x8A), Ext(0x8C), terminal};
  const auto i = static_cast<std::uint8_t>(n - 1);
  return {key,
          kNames[n - 1],
          Ext(static_cast<std::uint8_t>(kScanF1 + i)),
          Ext(static_cast<std::uint8_t>(0x54 + i)),
          Ext(static_cast<std::uint8_t>(0x5E + i)),
          Ext(static_cast<std::uint8_t>(0x68 + i)),
          terminal};
}

// Terminfo names only Tab's Shift form, the back tab (CSI Z). Backspace sends DEL (127) on
// most terminals, its plain Ctrl+H (8) on some.
constexpr TerminalKeyForms kTabForms{.terminfo = "kcbt", .terminfo_shift = true,
                                     .shift_csi_final = 'Z'};
constexpr TerminalKeyForms kBackspaceForms{.code = 127};

constexpr std::array<PcKeyRow, 26> kRows = {{
    {PcKey::kEsc, "Escape", Ch(kKeyEsc), Ch(kKeyEsc), Ch(kKeyEsc), Ext(0x01), {}},
    {PcKey::kEnter, "Enter", Ch(kKeyEnter), Ch(kKeyEnter), Ch(10), Ext(0x1C), {}},
    {PcKey::kTab, "Tab", Ch(kKeyTab), Ext(kScanShiftTab), Ext(0x94), Ext(0xA5), kTabForms},
    {PcKey::kBackspace, "Backspace", Ch(kKeyBackspace), Ch(kKeyBackspace), Ch(127), Ext(0x0E),
     kBackspaceForms},
    Grey(PcKey::kUp, "ArrowUp", kScanUp, 0x8D, 0x98, Arrow('A', "kcuu1")),
    Grey(PcKey::kDown, "ArrowDown", kScanDown, 0x91, 0xA0, Arrow('B', "kcud1")),
    Grey(PcKey::kLeft, "ArrowLeft", kScanLeft, 0x73, 0x9B, Arrow('D', "kcub1")),
    Grey(PcKey::kRight, "ArrowRight", kScanRight, 0x74, 0x9D, Arrow('C', "kcuf1")),
    Grey(PcKey::kHome, "Home", kScanHome, 0x77, 0x97, Letter('H', "khome", 1, 7)),
    Grey(PcKey::kEnd, "End", kScanEnd, 0x75, 0x9F, Letter('F', "kend", 4, 8)),
    Grey(PcKey::kPgUp, "PageUp", kScanPgUp, 0x84, 0x99, Numbered(5, "kpp")),
    Grey(PcKey::kPgDn, "PageDown", kScanPgDn, 0x76, 0xA1, Numbered(6, "knp")),
    Grey(PcKey::kIns, "Insert", kScanIns, 0x92, 0xA2, Numbered(2, "kich1")),
    Grey(PcKey::kDel, "Delete", kScanDel, 0x93, 0xA3, Numbered(3, "kdch1")),
    Function(1),
    Function(2),
    Function(3),
    Function(4),
    Function(5),
    Function(6),
    Function(7),
    Function(8),
    Function(9),
    Function(10),
    Function(11),
    Function(12),
}};

// The application keypad: Enter, Tab and '=' (SS3 M, I, X), then j..y for * + , - . / and the
// digits 0..9.
constexpr std::array<KeypadRow, 19> MakeKeypadRows() {
  std::array<KeypadRow, 19> rows{{{'M', kKeyEnter}, {'I', kKeyTab}, {'X', '='}}};
  constexpr char kCharacters[] = "*+,-./0123456789";
  for (std::size_t i = 0; i + 1 < sizeof kCharacters; ++i) {
    rows[3 + i] = {static_cast<char>('j' + i), static_cast<std::uint8_t>(kCharacters[i])};
  }
  return rows;
}
constexpr std::array<KeypadRow, 19> kKeypadRows = MakeKeypadRows();

constexpr bool InOrder() {
  for (std::size_t i = 0; i < kRows.size(); ++i) {
    if (static_cast<std::size_t>(kRows[i].key) != i) return false;
  }
  return true;
}
static_assert(InOrder(), "a row's place is its key's number");

// The letters in the order of their scan codes' rows on the keyboard, then the digits and the
// two keys after them.
constexpr std::array<AltCharacterRow, 38> MakeAltRows() {
  std::array<AltCharacterRow, 38> rows{};
  constexpr std::string_view kLetterCodes[] = {
      "KeyA", "KeyB", "KeyC", "KeyD", "KeyE", "KeyF", "KeyG", "KeyH", "KeyI",
      "KeyJ", "KeyK", "KeyL", "KeyM", "KeyN", "KeyO", "KeyP", "KeyQ", "KeyR",
      "KeyS", "KeyT", "KeyU", "KeyV", "KeyW", "KeyX", "KeyY", "KeyZ"};
  constexpr std::string_view kDigitCodes[] = {"Digit0", "Digit1", "Digit2", "Digit3", "Digit4",
                                              "Digit5", "Digit6", "Digit7", "Digit8", "Digit9"};
  std::size_t at = 0;
  for (char c = 'a'; c <= 'z'; ++c) rows[at++] = {c, kLetterCodes[c - 'a'], AltLetterScan(c)};
  for (char c = '0'; c <= '9'; ++c) rows[at++] = {c, kDigitCodes[c - '0'], AltDigitScan(c)};
  rows[at++] = {'-', "Minus", kScanAltMinus};
  rows[at++] = {'=', "Equal", kScanAltEqual};
  return rows;
}
constexpr std::array<AltCharacterRow, 38> kAltRows = MakeAltRows();

}  // namespace

std::span<const PcKeyRow> PcKeyRows() {
  return kRows;
}

KeyStroke PcKeyStroke(PcKey key, KeyModifiers modifiers) {
  const PcKeyRow& row = kRows[static_cast<std::size_t>(key)];
  if (modifiers.alt) return row.alt;
  if (modifiers.ctrl) return row.ctrl;
  if (modifiers.shift) return row.shift;
  return row.plain;
}

const PcKeyRow* FindPcKey(std::string_view name) {
  for (const PcKeyRow& row : kRows) {
    if (row.name == name) return &row;
  }
  return nullptr;
}

std::span<const KeypadRow> KeypadRows() {
  return kKeypadRows;
}

std::span<const AltCharacterRow> AltCharacterRows() {
  return kAltRows;
}

std::uint8_t AltCharacterScan(char character) {
  if (character >= 'A' && character <= 'Z') character = static_cast<char>(character - 'A' + 'a');
  for (const AltCharacterRow& row : kAltRows) {
    if (row.character == character) return row.scan;
  }
  return 0;
}

std::uint8_t AltCodeScan(std::string_view code) {
  for (const AltCharacterRow& row : kAltRows) {
    if (row.code == code) return row.scan;
  }
  return 0;
}

}  // namespace quorrand
