// Keyboard events and typed characters as PC keystrokes, as a table: the event, then the
// character and scan code (or none, where the browser keeps the key).
#include "platform/browser/browser_keys.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quorrand {
namespace {

using Key = std::optional<KeyStroke>;
const Key kNone = std::nullopt;

constexpr unsigned S = kBrowserShift;
constexpr unsigned C = kBrowserCtrl;
constexpr unsigned A = kBrowserAlt;

std::string Show(const Key& key) {
  if (!key) return "none";
  return std::to_string(key->ch) + "/" + std::to_string(key->scan);
}

TEST(BrowserKeys, EventsBecomeKeystrokes) {
  struct Case {
    const char* key;
    const char* code;
    unsigned modifiers;
    Key keystroke;
  };
  const Case cases[] = {
      // typed characters; a layout's own characters in code page 437
      {"a", "KeyA", 0, KeyStroke{'a', 0}},
      {"A", "KeyA", S, KeyStroke{'A', 0}},
      {"7", "Numpad7", 0, KeyStroke{'7', 0}},
      {" ", "Space", 0, KeyStroke{' ', 0}},
      {"é", "Digit2", 0, KeyStroke{0x82, 0}},
      {"Ä", "Quote", S, KeyStroke{0x8E, 0}},
      {"£", "Digit3", S, KeyStroke{0x9C, 0}},
      {"@", "KeyQ", kBrowserAltGraph, KeyStroke{'@', 0}},
      {"@", "KeyQ", C | A, KeyStroke{'@', 0}},
      {"€", "KeyE", kBrowserAltGraph, kNone},
      {"☺", "", 0, kNone},  // code page 437's character 1 is Ctrl+A as a key
      // control keys
      {"Enter", "NumpadEnter", 0, KeyStroke{13, 0}},
      {"Tab", "Tab", S, KeyStroke{0, 0x0F}},
      {"c", "KeyC", C, KeyStroke{3, 0}},
      {"I", "KeyI", C | S, kNone},
      {"1", "Digit1", C, kNone},
      // extended keys, with their modifiers
      {"Home", "Home", C, KeyStroke{0, 0x77}},
      {"End", "Numpad1", 0, KeyStroke{0, 0x4F}},
      {"F11", "F11", 0, KeyStroke{0, 133}},
      {"F3", "F3", A, KeyStroke{0, 0x6A}},
      {"ArrowLeft", "ArrowLeft", A, KeyStroke{0, 0x9B}},
      // Alt with a letter or digit: the key's scan code, whatever the layout makes of it
      {"p", "KeyP", A, KeyStroke{0, 0x19}},
      {"π", "KeyP", A, KeyStroke{0, 0x19}},
      {"z", "KeyY", A, KeyStroke{0, 0x15}},
      {"1", "Digit1", A, KeyStroke{0, 0x78}},
      {"0", "Digit0", A, KeyStroke{0, 0x81}},
      {"-", "Minus", A, KeyStroke{0, 0x82}},
      {"=", "Equal", A, KeyStroke{0, 0x83}},
      {",", "Comma", A, kNone},
      // a soft keyboard's key has no code: the character tells the key
      {"w", "", A, KeyStroke{0, 0x11}},
      {"R", "", A, KeyStroke{0, 0x13}},
      // not keystrokes
      {"Shift", "ShiftLeft", S, kNone},
      {"Alt", "AltLeft", A, kNone},
      {"Dead", "BracketLeft", 0, kNone},
      {"Unidentified", "", 0, kNone},
      {"c", "KeyC", kBrowserMeta, kNone},
      {"a", "KeyA", kBrowserComposing, kNone},
      {"CapsLock", "CapsLock", 0, kNone},
  };
  for (const Case& c : cases) {
    KeyStroke got{};
    const Key result = BrowserKeystroke(c.key, c.code, c.modifiers, got) ? Key(got) : kNone;
    EXPECT_EQ(Show(result), Show(c.keystroke))
        << c.key << " (" << c.code << ") with modifiers " << c.modifiers;
  }
}

TEST(BrowserKeys, TypedAndPastedCharacters) {
  struct Case {
    char32_t code_point;
    Key typed;
    Key pasted;
  };
  const Case cases[] = {
      {U'x', KeyStroke{'x', 0}, KeyStroke{'x', 0}},
      {U'\n', KeyStroke{13, 0}, KeyStroke{13, 0}},
      {U'\r', KeyStroke{13, 0}, KeyStroke{13, 0}},
      {U'\t', KeyStroke{9, 0}, KeyStroke{9, 0}},
      {U'ü', KeyStroke{0x81, 0}, KeyStroke{0x81, 0}},
      {U'€', kNone, KeyStroke{'?', 0}},
      {U'😀', kNone, KeyStroke{'?', 0}},
      {U'\x07', kNone, kNone},
      {U'\x7f', kNone, kNone},
      {U'\x85', kNone, kNone},
  };
  for (const Case& c : cases) {
    KeyStroke got{};
    const Key typed = TypedKeystroke(c.code_point, false, got) ? Key(got) : kNone;
    const Key pasted = TypedKeystroke(c.code_point, true, got) ? Key(got) : kNone;
    EXPECT_EQ(Show(typed), Show(c.typed)) << "typed U+" << std::hex << int(c.code_point);
    EXPECT_EQ(Show(pasted), Show(c.pasted)) << "pasted U+" << std::hex << int(c.code_point);
  }
}

}  // namespace
}  // namespace quorrand
