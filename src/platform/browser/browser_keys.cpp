#include "platform/browser/browser_keys.h"

#include <cstddef>
#include <cstdint>

#include "platform/cp437.h"
#include "platform/pc_key_table.h"
#include "platform/pc_keys.h"

namespace quorrand {
namespace {

// The one code point that `key` spells, or 0 when it names a key (or is more than one).
char32_t SingleCodePoint(std::string_view key) {
  if (key.size() == 1) return static_cast<unsigned char>(key[0]) < 0x80 ? key[0] : 0;
  char32_t code_point = 0;
  return !key.empty() && DecodeUtf8(key, code_point) == key.size() ? code_point : 0;
}

// The letter or digit of a physical key's code ("KeyP" is 'P', "Digit1" is '1'), as the Alt
// characters' rows name the keys; else 0.
char CodeCharacter(std::string_view code) {
  for (const AltCharacterRow& row : AltCharacterRows()) {
    if (row.code != code) continue;
    if (row.character >= 'a' && row.character <= 'z') {
      return static_cast<char>(row.character - 'a' + 'A');
    }
    if (row.character >= '0' && row.character <= '9') return row.character;
  }
  return 0;
}

// The code page 437 character of a typed code point, 0 where none types it.
std::uint8_t TypedCharacter(char32_t code_point) {
  if (code_point >= 0x20 && code_point < 0x7F) return static_cast<std::uint8_t>(code_point);
  std::uint8_t ch = 0;
  // The code page's characters below 32 are control codes as keys.
  if (code_point > 0x7F && UnicodeToCp437(code_point, ch) && ch >= 0x80) return ch;
  return 0;
}

}  // namespace

bool BrowserKeystroke(std::string_view key, std::string_view code, unsigned modifiers,
                      KeyStroke& keystroke) {
  if ((modifiers & (kBrowserComposing | kBrowserMeta)) != 0) return false;
  const bool shift = (modifiers & kBrowserShift) != 0;
  if (const PcKeyRow* row = FindPcKey(key)) {
    keystroke = PcKeyStroke(row->key, KeyModifiers{shift, (modifiers & kBrowserCtrl) != 0,
                                                   (modifiers & kBrowserAlt) != 0});
    return keystroke != KeyStroke{};
  }
  // AltGr types a character of the layout; on some systems it arrives as Ctrl with Alt.
  const bool alt_graph = (modifiers & kBrowserAltGraph) != 0 ||
                         (modifiers & (kBrowserCtrl | kBrowserAlt)) == (kBrowserCtrl | kBrowserAlt);
  const bool alt = (modifiers & kBrowserAlt) != 0 && !alt_graph;
  const bool ctrl = (modifiers & kBrowserCtrl) != 0 && !alt_graph;
  const char32_t typed = SingleCodePoint(key);
  char physical = CodeCharacter(code);
  if (code.empty()) {
    // A soft keyboard names no physical key: the letter or digit typed tells which.
    if (typed >= 'a' && typed <= 'z') {
      physical = static_cast<char>(typed - 'a' + 'A');
    } else if ((typed >= 'A' && typed <= 'Z') || (typed >= '0' && typed <= '9')) {
      physical = static_cast<char>(typed);
    }
  }
  if (alt) {
    // The physical key's Alt code; without one, the letter or digit typed tells.
    std::uint8_t scan = AltCodeScan(code);
    if (scan == 0 && code.empty()) scan = AltCharacterScan(physical);
    if (scan == 0) return false;
    keystroke = KeyStroke{0, scan};
    return true;
  }
  if (ctrl) {
    // Ctrl with Shift stays the browser's (its developer tools, for one).
    if (shift || physical < 'A' || physical > 'Z') return false;
    keystroke = KeyStroke{static_cast<std::uint8_t>(physical - 'A' + 1), 0};
    return true;
  }
  const std::uint8_t ch = TypedCharacter(typed);
  if (ch == 0) return false;
  keystroke = KeyStroke{ch, 0};
  return true;
}

bool TypedKeystroke(char32_t code_point, bool pasted, KeyStroke& keystroke) {
  if (code_point == '\n' || code_point == '\r') {
    keystroke = PcKeyStroke(PcKey::kEnter, {});
    return true;
  }
  if (code_point == '\t') {
    keystroke = PcKeyStroke(PcKey::kTab, {});
    return true;
  }
  std::uint8_t ch = TypedCharacter(code_point);
  if (ch == 0 && pasted && code_point >= 0x20 && code_point != 0x7F &&
      !(code_point >= 0x80 && code_point < 0xA0)) {
    ch = '?';
  }
  if (ch == 0) return false;
  keystroke = KeyStroke{ch, 0};
  return true;
}

}  // namespace quorrand
