// The terminal plan: everything the terminal devices do differently from one terminal to the
// next, decided at start by one pure function of the facts (terminal_facts.h): how frames are
// drawn (the profile), the bytes that enter the program's modes and those that give the
// terminal back, the sequences its keys send, the encoding they arrive in, the bell and the
// sound. What a new kind of terminal needs is decided here, and tested without a terminal.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/pc_types.h"
#include "platform/terminal/input/input_encoding.h"
#include "platform/terminal/drawing/terminal_colours.h"
#include "platform/terminal/drawing/terminal_glyphs.h"
#include "platform/terminal/drawing/terminal_profile.h"
#include "platform/terminal/knowing/terminal_facts.h"
#include "platform/terminal/knowing/terminal_kinds.h"

namespace quorrand {

// What the program did to the terminal after the plan was made that changes how the terminal
// is given back (MakeRestore). What the terminal itself said is in TerminalFacts::replies.
struct TerminalChanges {
  // A frame has shown the cursor, in the program's shape and colour: those are given back.
  bool cursor_shown = false;
  int columns = 0;  // the size to give back: the terminal grew when the program asked it to
  int lines = 0;    // (0: none)
};

struct TerminalPlan {
  std::string refusal;  // why the program cannot run on this terminal; empty when it can
  // The kind of terminal it is (terminal_kinds.h), decided once from the facts: what the plan
  // and the restores made from it later read of the kind.
  const TerminalKind* kind = nullptr;
  TerminalProfile profile;  // how frames are drawn
  // Sent when the program takes the terminal (and again when it continues after a stop):
  // enters the program's modes. The first frame clears the screen.
  std::string setup;
  // What of `setup` is sent at start, after the questions: all but the switch to the alternate
  // screen, where the questions were asked on it (QuestionScreenOf).
  std::string setup_after_questions;
  // Sent when the program gives the terminal back, also from a signal handler: undoes what a
  // frame may have left half done, then leaves the modes of `setup` in reverse order, each as
  // the terminal had it. What it is once a frame has shown the cursor: MakeRestore.
  std::string restore;
  // The end of every restore: the modes of `setup` left in reverse order.
  std::string modes_left;
  // `setup` asks the terminal for the user's cursor shape (DECRQSS), where it was not asked at
  // start; the answer arrives later among the keys (KeyDecoder::TakeAnswer).
  bool asks_cursor_style = false;
  bool alternate_screen = false;  // the program draws on the alternate screen
  // What terminfo says the keys send, for the key decoder, ahead of the forms it knows.
  std::vector<std::pair<std::string, KeyStroke>> keys;
  // The encoding of the characters the terminal sends (the locale's).
  InputEncoding input_encoding;
  std::string bell = "\a";   // rings the bell
  bool local_sound = false;  // tones may go to this machine's audio device (not remote)
  int columns = -1;          // terminfo's size, for a terminal that does not report its own
  int lines = -1;
};

// The screen the start-up questions are asked on: the alternate screen where the terminal has
// one, so that whatever a terminal prints of the questions it does not understand is erased by
// the first frame and never seen on the user's screen (entering it changes none of the modes
// asked about). `enter` goes before the questions; `leave` gives the terminal back if the
// program ends before its set-up. Both empty without an alternate screen: the questions go to
// the user's screen, which the program then clears as its own. Pure.
struct QuestionScreen {
  std::string enter;
  std::string leave;
};
QuestionScreen QuestionScreenOf(const TerminalFacts& facts);

// Why the program cannot run on the terminal that `facts` describe (one line), or empty when
// it can: what terminfo says decides, before the terminal is asked anything. Pure.
std::string TerminalRefusal(const TerminalFacts& facts);

// The plan for the terminal that `facts` describe. Pure.
TerminalPlan MakeTerminalPlan(const TerminalFacts& facts);

// The restore bytes of `plan` (made from facts of which `facts` may have more answers: the
// cursor shape answered late) once the program did `changes`. Pure.
std::string MakeRestore(const TerminalPlan& plan, const TerminalFacts& facts,
                        const TerminalChanges& changes);

// What is sent after the restore when the terminal is given back for good, not at a stop: the
// size it had before the program asked it to grow. Pure.
std::string MakeFarewell(const TerminalChanges& changes);

// The request that makes a terminal of `columns` x `lines` large enough for the grid (CSI 8 t),
// keeping what it has to spare; empty when it is large enough or takes no such request.
std::string ResizeRequest(const TerminalPlan& plan, int columns, int lines);

// True where `text` is one colour as a terminal spells it in its answer to OSC 12 and takes it
// back: rgb:r/g/b with one to four hex digits each, or # and 3, 6, 9 or 12 hex digits.
bool IsColour(std::string_view text);

// --- The profile's decisions, one at a time (MakeTerminalPlan uses them).

// How many colours the terminal gets: none with NO_COLOR or without colours, the sixteen of
// the VGA palette where the program sets it, 24-bit where the kind takes it or COLORTERM says
// so, else the palette that terminfo reports.
ColourDepth ChooseColourDepth(const TerminalFacts& facts, const TerminalKind& kind);

// The renderer's profile for the terminal of `kind`.
TerminalProfile MakeTerminalProfile(const TerminalFacts& facts, const TerminalKind& kind);

}  // namespace quorrand
