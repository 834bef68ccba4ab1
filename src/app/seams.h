// The application's seams: the places where a test looks into a running program. The program
// itself never sets them; each is empty unless a test sets it, and none is reset between runs.
#pragma once

namespace quorrand {

struct AppSeams {
  // Called at the start of every pass of the main loop (tests check the program's invariants
  // there).
  void (*main_loop_pass)() = nullptr;
};

extern AppSeams Seams;

}  // namespace quorrand
