// The one key table, read by both front ends: every key with every combination of Shift, Ctrl
// and Alt gives the same keystroke from the terminal's bytes (as xterm-like terminals send
// them) as from the browser's keyboard event, and that keystroke is the table's.
#include "platform/pc_key_table.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/browser/browser_keys.h"
#include "platform/terminal/input/key_decoder.h"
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
      return letter('A');
    case PcKey::kDown:
      return letter('B');
    case PcKey::kRight:
      return letter('C');
    case PcKey::kLeft:
      return letter('D');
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

}  // namespace
}  // namespace quorrand
