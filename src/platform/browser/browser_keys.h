// The browser's keyboard as the PC's: a keyboard event (its key, its physical key's code and
// the modifiers held) or a character typed without one (a phone's soft keyboard, a paste) as
// the PC keystroke it gives. Pure; the web page asks it for each event.
#pragma once

#include <string_view>

#include "platform/pc_types.h"

namespace quorrand {

// The modifier bits of a keyboard event, as the page passes them.
inline constexpr unsigned kBrowserShift = 1;
inline constexpr unsigned kBrowserCtrl = 2;
inline constexpr unsigned kBrowserAlt = 4;
inline constexpr unsigned kBrowserAltGraph = 8;    // AltGr (some systems report Ctrl+Alt)
inline constexpr unsigned kBrowserMeta = 16;       // the system's own key: never the program's
inline constexpr unsigned kBrowserComposing = 32;  // an input method is composing a character

// The keystroke of the keyboard event with `key` (KeyboardEvent.key: "a", "Home", "F11"),
// `code` (KeyboardEvent.code: "KeyA"; empty when a soft keyboard gives none) and `modifiers`;
// false when the event is no keystroke (a modifier alone, a dead key, a browser shortcut the
// page leaves to the browser). Alt with a letter or digit gives the scan code of the physical
// key, whatever the layout types there.
bool BrowserKeystroke(std::string_view key, std::string_view code, unsigned modifiers,
                      KeyStroke& keystroke);

// The keystroke that types `code_point` (LF and CR are Enter, TAB is Tab); false for a
// character that no key gives. With `pasted`, a character code page 437 lacks becomes "?",
// as a terminal types it, and other control characters are dropped.
bool TypedKeystroke(char32_t code_point, bool pasted, KeyStroke& keystroke);

}  // namespace quorrand
