// The terminfo description of a terminal type. Kept apart because the terminfo header defines
// a macro for every capability name.
#pragma once

#include <string>
#include <vector>

namespace quorrand {

class TerminfoEntry {
 public:
  TerminfoEntry() = default;
  ~TerminfoEntry();
  TerminfoEntry(const TerminfoEntry&) = delete;
  TerminfoEntry& operator=(const TerminfoEntry&) = delete;

  // Loads the entry of `term` for the terminal on `fd`. Returns false with one line in `error`
  // when the type is unknown or there is no database.
  bool Load(const std::string& term, int fd, std::string& error);

  // The string capability `name` without its padding ($<...>), empty when the type lacks it.
  std::string String(const char* name) const;

  // The numeric capability `name`, negative when the type lacks it.
  int Number(const char* name) const;

  // The boolean capability `name`: false when the type lacks it.
  bool Flag(const char* name) const;

  // The names of all of terminfo's standard string capabilities ("cup", "smcup", ...).
  static std::vector<const char*> StandardStringNames();

 private:
  void* terminal_ = nullptr;  // the loaded entry (a TERMINAL*), null before Load
};

}  // namespace quorrand
