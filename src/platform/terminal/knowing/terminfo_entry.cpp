/*
 * Reads terminfo through the curses library, whose lookups work on one global current entry,
 * cur_term. Each lookup therefore makes this object's entry current first and leaves it so, which
 * lets several objects be used in turn. Without a loaded entry the lookups return empty, -1 or
 * false.
 */
#include "platform/terminal/knowing/terminfo_entry.h"

#include <term.h>

namespace quorrand {

TerminfoEntry::~TerminfoEntry() {
  if (terminal_ == nullptr) return;
  TERMINAL* terminal = static_cast<TERMINAL*>(terminal_);
  // Detached first, or cur_term would point at freed memory; another object's current entry is
  // left alone.
  if (cur_term == terminal) set_curterm(nullptr);
  del_curterm(terminal);
}

bool TerminfoEntry::Load(const std::string& term, int fd, std::string& error) {
  int status = 0;
  // With a null status pointer setupterm would print its own message and exit the program on
  // failure.
  if (setupterm(term.c_str(), fd, &status) != 0) {
    error = status == -1 ? "quorrand: the terminfo database cannot be found"
                         : "quorrand: the terminal type '" + term + "' is not known to terminfo";
    return false;
  }
  terminal_ = cur_term;
  return true;
}

std::string TerminfoEntry::String(const char* name) const {
  if (terminal_ == nullptr) return std::string();
  set_curterm(static_cast<TERMINAL*>(terminal_));
  const char* value = tigetstr(name);
  // tigetstr returns -1 for a name that is no string capability and null for one the type lacks.
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return std::string();
  std::string text;
  for (const char* p = value; *p != '\0'; ++p) {
    // Padding is a delay that only tputs understands; terminals of today need none.
    if (p[0] == '$' && p[1] == '<') {
      const char* end = p + 2;
      while (*end != '\0' && *end != '>') ++end;
      // The loop's ++p then steps over the '>', so "A$<5>B" gives "AB"; an unclosed "A$<5" is kept
      // whole.
      if (*end == '>') {
        p = end;
        continue;
      }
    }
    text += *p;
  }
  return text;
}

int TerminfoEntry::Number(const char* name) const {
  if (terminal_ == nullptr) return -1;
  set_curterm(static_cast<TERMINAL*>(terminal_));
  return tigetnum(name);
}

bool TerminfoEntry::Flag(const char* name) const {
  if (terminal_ == nullptr) return false;
  set_curterm(static_cast<TERMINAL*>(terminal_));
  return tigetflag(name) > 0;
}

std::vector<const char*> TerminfoEntry::StandardStringNames() {
  std::vector<const char*> names;
  for (auto name = strnames; *name != nullptr; ++name) names.push_back(*name);
  return names;
}

}  // namespace quorrand
