// What is known about the user's terminal before anything is decided: the environment
// variables that name it, everything its terminfo entry says, and the locale's character
// encoding. Gathered once at start (the only part of the terminal set-up that reads the
// environment, terminfo or the locale); the terminal plan (terminal_plan.h) is a pure function
// of it, so tests write the facts of a terminal out literally.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/terminal_glyphs.h"

namespace quorrand {

struct TerminalFacts {
  // --- The environment. A variable that tells something new gets a field here.
  std::string term;          // TERM
  std::string colorterm;     // COLORTERM
  bool no_color = false;     // NO_COLOR is set and not empty
  bool kitty = false;        // KITTY_WINDOW_ID is set
  bool vte = false;          // VTE_VERSION is set
  bool konsole = false;      // KONSOLE_VERSION is set
  bool xterm = false;        // XTERM_VERSION is set: xterm itself, unless a multiplexer is between
  bool multiplexer = false;  // TMUX or STY is set: tmux or screen stands between us and it
  bool tmux = false;         // TMUX is set: that multiplexer is tmux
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
  // Every string capability the entry has, by its terminfo name ("smcup", "kcuu1", "Ss"),
  // padding removed. A name that is absent is a capability the terminal lacks.
  std::map<std::string, std::string> strings;

  // The string capability `name`, empty when the terminal lacks it.
  std::string String(const std::string& name) const;
};

// Gathers the facts of the terminal on `fd` from TERM, its terminfo entry, the other
// environment variables and the locale. Returns false with one line in `error` when TERM is
// unset or terminfo does not know it.
bool GatherTerminalFacts(int fd, TerminalFacts& facts, std::string& error);

// The characters of bytes 128..255 in the locale codeset `codeset` ("ISO-8859-1", "KOI8-R"),
// as the system's converter knows them (0 for a byte that is none); empty for UTF-8, ASCII and
// a codeset the converter does not know.
std::vector<char32_t> UpperHalfOfCodeset(std::string_view codeset);

}  // namespace quorrand
