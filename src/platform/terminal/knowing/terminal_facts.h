// What is known about the user's terminal before anything is decided: the environment
// variables that name it, everything its terminfo entry says, the locale's character encoding
// and what the terminal itself answered when it was asked at start. Gathered once at start (the
// only part of the terminal set-up that reads the environment, terminfo or the locale, or asks
// the terminal); the terminal plan (terminal_plan.h) is a pure function of it, so tests write
// the facts of a terminal out literally.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/drawing/terminal_glyphs.h"
#include "platform/terminal/knowing/terminal_capabilities.h"

namespace quorrand {

// A terminal's answer about one of its DEC private modes (DECRQM).
enum class ModeReport {
  kUnanswered = -1,     // not asked, or no answer came
  kNotRecognised = 0,   // the terminal does not know the mode
  kSet = 1,             // on
  kReset = 2,           // off
  kPermanentlySet = 3,  // on, and cannot be changed
  kPermanentlyReset = 4,
};

// What the terminal answered to the questions asked at start (terminal_query.h). Every field
// is empty (or -1) for a question it did not answer; `answered` tells a terminal that answered
// nothing from one that only lacks an answer to some questions.
struct TerminalReplies {
  bool asked = false;  // the questions were sent (the input and the output are one terminal)
  // It answered DA1, the question asked last, within the wait: all that it answers is here.
  bool answered = false;
  std::vector<int> da1;  // DA1's parameters: the class (1, 6, 62..65) then its features
  // DA2's parameters: the terminal's number (41 xterm, 65 VTE, 85 urxvt, 84 tmux, 83 screen),
  // its version (xterm's patch level, 7006 for VTE 0.70.6), a third number. Empty: no DA2.
  std::vector<int> da2;
  std::string version;  // XTVERSION's text ("XTerm(379)", "tmux 3.3a"); printable ASCII only
  std::map<int, ModeReport> modes;  // DECRQM: the answer for each private mode it answered
  int cursor_style = -1;            // DECRQSS: the user's cursor shape (DECSCUSR 0..6)
  // OSC 12: the cursor's colour as the terminal spelt it ("rgb:ffff/ffff/ffff"), printable
  // ASCII only, fit to be sent back in an OSC 12.
  std::string cursor_colour;

  // The answer for private mode `mode` (kUnanswered when there is none).
  ModeReport Mode(int mode) const;
};

struct TerminalFacts {
  // --- The environment. A variable that tells something new gets a field here.
  std::string term;          // TERM
  std::string colorterm;     // COLORTERM
  bool no_color = false;     // NO_COLOR is set and not empty
  // The variables that name a kind of terminal (KindEnvironmentNames, terminal_kinds.h),
  // those that are set, with their values: "VTE_VERSION" -> "7006".
  std::map<std::string, std::string> environment;
  bool remote = false;       // SSH_CONNECTION or SSH_TTY is set: the user sits at another machine

  // --- The locale.
  GlyphEncoding encoding = GlyphEncoding::kUtf8;  // the character encoding of LC_CTYPE
  // Where that encoding is an 8-bit one beyond ASCII (Latin-1, ISO 8859-15, KOI8-R...): the
  // characters of bytes 128..255, entry i for byte 128 + i, 0 for a byte that is none. Empty
  // for UTF-8 and ASCII locales.
  std::vector<char32_t> upper_half;

  // --- The terminfo entry of TERM.
  int colours = -1;  // colors (-1 or -2 when absent)
  int columns = -1;  // cols: the size for a terminal that does not report its own
  int lines = -1;    // lines
  bool background_erase = false;  // bce: what an erase clears takes the background in force
  // Every string capability the entry has, by its terminfo name ("smcup", "kcuu1", "Ss"),
  // padding removed. A name that is absent is a capability the terminal lacks.
  std::map<std::string, std::string> strings;

  // --- The terminal's own answers (filled in by AskTerminal, terminal_query.h).
  TerminalReplies replies;

  // The string capability `capability`, empty when the terminal lacks it.
  std::string String(Capability capability) const;
};

// Gathers the facts of the terminal on `fd` from TERM, its terminfo entry, the other
// environment variables (of those that name a kind of terminal, `kind_variables`: the kinds
// table's KindEnvironmentNames) and the locale. Returns false with one line in `error` when
// TERM is unset or terminfo does not know it.
bool GatherTerminalFacts(int fd, const std::vector<std::string_view>& kind_variables,
                         TerminalFacts& facts, std::string& error);

// The characters of bytes 128..255 in the locale codeset `codeset` ("ISO-8859-1", "KOI8-R"),
// as the system's converter knows them (0 for a byte that is none); empty for UTF-8, ASCII and
// a codeset the converter does not know.
std::vector<char32_t> UpperHalfOfCodeset(std::string_view codeset);

}  // namespace quorrand
