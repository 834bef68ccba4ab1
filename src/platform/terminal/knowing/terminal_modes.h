// The DEC private modes that the program changes while it runs, one row each: how it enters and
// leaves the mode, the mode's usual default, and a kind's own default where kinds differ. The
// questions asked at start (DECRQM, terminal_query.h), the set-up and the restore, the modes
// saved first where the terminal keeps them (XTSAVE) and the tests' model of the user's
// terminal are all made from this table: a new mode is one row here. What the terminal answered
// for a mode is what it gets back.
#pragma once

#include <cstddef>

#include "platform/terminal/drawing/terminal_sequences.h"
#include "platform/terminal/knowing/terminal_capabilities.h"
#include "platform/terminal/knowing/terminal_kinds.h"

namespace quorrand {

// How the program enters a mode and leaves it.
enum class ModeWay {
  // By terminfo's strings `enter` and `leave` (the mode is the one they change).
  kTerminfo,
  kPrivate,  // by DECSET, and left by DECRST
  // Frames change it (the cursor's visibility and blink, synchronized output); the restore
  // puts it back before the modes of the set-up are left.
  kFrames,
};

struct ProgramMode {
  int number;  // the DEC private mode
  ModeWay way;
  // kTerminfo: the strings that enter and leave it (unread for the other ways).
  Capability enter = Capability::kCursorAddress;
  Capability leave = Capability::kCursorAddress;
  bool usual = false;  // its usual default: on or off, where the kind has none of its own
  // A kind's own default, where kinds differ: the field of its row (terminal_kinds.h) that says
  // whether it is on. Given back where the terminal neither saves nor reported the mode.
  bool TerminalKind::*kind_default = nullptr;
};

// In the order the set-up enters them (the screen, the palette and the character set come
// before them); the restore leaves them in reverse order. The alternate screen (1049) is not
// among them: it is always left at the end, whatever the terminal had.
inline constexpr ProgramMode kProgramModes[] = {
    {.number = kCursorKeysMode,  // the keypad in application mode
     .way = ModeWay::kTerminfo,
     .enter = Capability::kKeypadXmit,
     .leave = Capability::kKeypadLocal},
    {.number = kMetaSendsEscapeMode,  // the Meta key as an Esc prefix
     .way = ModeWay::kPrivate,
     .kind_default = &TerminalKind::meta_sends_escape},
    {.number = kBracketedPasteMode, .way = ModeWay::kPrivate},
    {.number = kAutoWrapMode,  // no automatic margins while the program runs
     .way = ModeWay::kTerminfo,
     .enter = Capability::kExitAmMode,
     .leave = Capability::kEnterAmMode,
     .usual = true},
    {.number = kCursorBlinkMode, .way = ModeWay::kFrames},                 // cnorm, cvvis
    {.number = kCursorShownMode, .way = ModeWay::kFrames, .usual = true},  // civis, cnorm
    {.number = kSynchronizedOutputMode, .way = ModeWay::kFrames},          // around each frame
};

// The row of mode `number`; null for a mode the program does not name.
inline constexpr const ProgramMode* ProgramModeOf(int number) {
  for (const ProgramMode& mode : kProgramModes) {
    if (mode.number == number) return &mode;
  }
  return nullptr;
}

// What `mode` is on a terminal of `kind` that did not say: the kind's own default where it has
// one, else the usual one.
inline bool DefaultOf(const ProgramMode& mode, const TerminalKind& kind) {
  return mode.kind_default != nullptr ? kind.*mode.kind_default : mode.usual;
}

}  // namespace quorrand
