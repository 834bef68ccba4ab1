// The one key table, read by both front ends: every key with every combination of Shift, Ctrl
// and Alt, and every character with Alt, gives the same keystroke from the terminal's bytes (as
// xterm-like terminals send them) as from the browser's keyboard event, and that keystroke is
// the table's.
#include "platform/pc_key_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "platform/browser/browser_keys.h"
#include "platform/pc_keys.h"
#include "platform/terminal/input/key_decoder.h"
#include "platform/terminal/knowing/terminal_capabilities.h"
#include "pty/escaped_bytes.h"

namespace quorrand {

// Keystrokes print as 13 or ext 119, so a failing case shows what came out.
static void PrintTo(const KeyStroke& key, std::ostream* os) {
  if (key.ch == 0) {
    *os << "ext " << int{key.scan};
  } else {
    *os << int{key.ch};
  }
}

namespace {

const std::string kCsi = "\x1b[";

// The forms a terminal sends key `key` in with modifier parameter `m` (1: none).
std::vector<std::string> TerminalForms(PcKey key, int m) {
  const std::string mod = std::to_string(m);
  auto letter = [&](char final) {
    return m == 1 ? std::vector<std::string>{kCsi + final, "\x1bO" + std::string(1, final)}
                  : std::vector<std::string>{kCsi + "1;" + mod + final};
  };
  // The arrows, also in rxvt's forms: CSI a..d with Shift, SS3 a..d with Ctrl.
  auto arrow = [&](char final) {
    std::vector<std::string> forms = letter(final);
    const std::string rxvt(1, static_cast<char>(final - 'A' + 'a'));
    if (m == 2) forms.push_back(kCsi + rxvt);
    if (m == 5) forms.push_back("\x1bO" + rxvt);
    return forms;
  };
  auto numbered = [&](int n) {
    return std::vector<std::string>{kCsi + std::to_string(n) + (m == 1 ? "" : ";" + mod) + "~"};
  };
  auto coded = [&](int code, const std::string& plain) {
    return m == 1 ? std::vector<std::string>{plain}
                  : std::vector<std::string>{kCsi + std::to_string(code) + ";" + mod + "u",
                                             kCsi + "27;" + mod + ";" + std::to_string(code) + "~"};
  };
  switch (key) {
    case PcKey::kEsc:
      return coded(27, "\x1b");
    case PcKey::kEnter:
      return coded(13, "\r");
    case PcKey::kTab: {
      std::vector<std::string> forms = coded(9, "\t");
      if (m == 2) forms.push_back(kCsi + "Z");
      return forms;
    }
    case PcKey::kBackspace:
      return coded(127, "\x7f");
    case PcKey::kUp:
      return arrow('A');
    case PcKey::kDown:
      return arrow('B');
    case PcKey::kRight:
      return arrow('C');
    case PcKey::kLeft:
      return arrow('D');
    case PcKey::kHome:
      return letter('H');
    case PcKey::kEnd:
      return letter('F');
    case PcKey::kIns:
      return numbered(2);
    case PcKey::kDel:
      return numbered(3);
    case PcKey::kPgUp:
      return numbered(5);
    case PcKey::kPgDn:
      return numbered(6);
    // F1..F4 also come as CSI 11~..14~. (A modified F3 in letter form, CSI 1;m R, would be
    // a cursor position report, which never becomes a key.)
    case PcKey::kF1:
    case PcKey::kF2:
    case PcKey::kF3:
    case PcKey::kF4: {
      const int i = static_cast<int>(key) - static_cast<int>(PcKey::kF1);
      std::vector<std::string> forms = numbered(11 + i);
      const char final = static_cast<char>('P' + i);
      if (m == 1) forms.push_back("\x1bO" + std::string(1, final));
      if (m != 1 && key != PcKey::kF3) forms.push_back(kCsi + "1;" + mod + final);
      return forms;
    }
    default: {
      // F5..F12: 15, then 17..21 and 23, 24.
      static constexpr int kNumbers[] = {15, 17, 18, 19, 20, 21, 23, 24};
      return numbered(kNumbers[static_cast<int>(key) - static_cast<int>(PcKey::kF5)]);
    }
  }
}

std::vector<KeyStroke> Decode(const std::string& bytes) {
  KeyDecoder decoder;
  std::vector<KeyStroke> keys;
  for (char c : bytes) decoder.Add(static_cast<std::uint8_t>(c), keys);
  decoder.Timeout(keys);
  return keys;
}

TEST(PcKeyTable, BothFrontEndsGiveEveryKeyAsTheTableSays) {
  for (const PcKeyRow& row : PcKeyRows()) {
    for (int bits = 0; bits < 8; ++bits) {
      const KeyModifiers mods{(bits & 1) != 0, (bits & 4) != 0, (bits & 2) != 0};
      const KeyStroke expected = PcKeyStroke(row.key, mods);
      const std::vector<KeyStroke> want =
          expected == KeyStroke{} ? std::vector<KeyStroke>{} : std::vector<KeyStroke>{expected};
      const std::string what = std::string(row.name) + (mods.shift ? " +shift" : "") +
                               (mods.ctrl ? " +ctrl" : "") + (mods.alt ? " +alt" : "");
      for (const std::string& form : TerminalForms(row.key, 1 + bits)) {
        EXPECT_EQ(Decode(form), want)
            << what << " from the terminal's " << testing::EscapedBytes(form);
      }
      const unsigned browser = (mods.shift ? kBrowserShift : 0) | (mods.ctrl ? kBrowserCtrl : 0) |
                               (mods.alt ? kBrowserAlt : 0);
      KeyStroke from_page{};
      const bool given = BrowserKeystroke(row.name, row.name, browser, from_page);
      EXPECT_EQ(given ? std::vector<KeyStroke>{from_page} : std::vector<KeyStroke>{}, want)
          << what << " from the browser";
    }
  }
}

TEST(PcKeyTable, TheBiosCodesOfAFewKeys) {
  // A few rows checked against the PC's own codes, so that a slip in the table shows.
  struct Case {
    PcKey key;
    KeyModifiers mods;
    KeyStroke keystroke;
  };
  const Case cases[] = {
      {PcKey::kHome, {false, true, false}, {0, 0x77}},
      {PcKey::kF11, {}, {0, 133}},
      {PcKey::kF12, {false, false, true}, {0, 0x8C}},
      {PcKey::kF10, {true, false, false}, {0, 0x5D}},
      {PcKey::kF1, {false, true, false}, {0, 0x5E}},
      {PcKey::kUp, {true, false, false}, {0, 0x48}},
      {PcKey::kTab, {true, false, false}, {0, 0x0F}},
      {PcKey::kEnter, {false, true, false}, {10, 0}},
      {PcKey::kDel, {false, false, true}, {0, 0xA3}},
      {PcKey::kPgDn, {false, true, false}, {0, 0x76}},
      {PcKey::kEsc, {true, true, true}, {0, 0x01}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PcKeyStroke(c.key, c.mods), c.keystroke) << PcKeyRows()[static_cast<int>(c.key)].name;
  }
}

// The characters that give a scan code with Alt, and the browser's names of their keys.
std::vector<std::pair<char, std::string>> AltCharacters() {
  std::vector<std::pair<char, std::string>> characters;
  for (char c = 'a'; c <= 'z'; ++c) {
    characters.emplace_back(c, "Key" + std::string(1, static_cast<char>(c - 'a' + 'A')));
  }
  for (char c = '0'; c <= '9'; ++c) characters.emplace_back(c, "Digit" + std::string(1, c));
  characters.emplace_back('-', "Minus");
  characters.emplace_back('=', "Equal");
  return characters;
}

// The forms a terminal sends Alt with character `c` in: Esc before it (the letter in either
// case), the character with a modifier parameter, and the 8-bit meta byte.
std::vector<std::string> AltForms(char c) {
  const std::string code = std::to_string(static_cast<int>(c));
  std::vector<std::string> forms = {"\x1b" + std::string(1, c), kCsi + code + ";3u",
                                    kCsi + "27;3;" + code + "~",
                                    std::string(1, static_cast<char>(c | 0x80))};
  if (c >= 'a' && c <= 'z') forms.push_back("\x1b" + std::string(1, static_cast<char>(c - 32)));
  return forms;
}

TEST(PcKeyTable, BothFrontEndsGiveEveryAltCharacterAsTheTableSays) {
  const std::vector<std::pair<char, std::string>> characters = AltCharacters();
  ASSERT_EQ(characters.size(), AltCharacterRows().size());
  for (const auto& [c, code] : characters) {
    const std::uint8_t scan = AltCharacterScan(c);
    ASSERT_NE(scan, 0) << c;
    const std::vector<KeyStroke> want = {KeyStroke{0, scan}};
    for (const std::string& form : AltForms(c)) {
      EXPECT_EQ(Decode(form), want)
          << "Alt+" << c << " from the terminal's " << testing::EscapedBytes(form);
    }
    KeyStroke from_page{};
    const std::string typed(1, c);
    EXPECT_TRUE(BrowserKeystroke(typed, code, kBrowserAlt, from_page)) << "Alt+" << c;
    EXPECT_EQ(from_page, want[0]) << "Alt+" << c << " from the browser";
  }
  // The PC's own codes for a few, so that a slip in the table shows.
  EXPECT_EQ(AltCharacterScan('q'), 0x10);
  EXPECT_EQ(AltCharacterScan('M'), 0x32);
  EXPECT_EQ(AltCharacterScan('1'), 0x78);
  EXPECT_EQ(AltCharacterScan('0'), 0x81);
  EXPECT_EQ(AltCharacterScan('-'), 0x82);
  EXPECT_EQ(AltCharacterScan('='), 0x83);
  EXPECT_EQ(AltCharacterScan('['), 0);
}

TEST(PcKeyTable, EveryKeyThatTerminfoNamesHasItsRow) {
  std::vector<std::string_view> named;
  for (const PcKeyRow& row : PcKeyRows()) {
    if (!row.terminal.terminfo.empty()) named.push_back(row.terminal.terminfo);
  }
  std::vector<std::string_view> keys;
  for (const CapabilityRow& capability : kCapabilities) {
    if (capability.type == CapabilityType::kKey) keys.push_back(capability.name);
  }
  std::sort(named.begin(), named.end());
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(named, keys);
}

}  // namespace
}  // namespace quorrand
