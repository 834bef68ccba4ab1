// What a program wrote to a pseudo-terminal, read on the terminal's side.
#pragma once

#include <string>

namespace quorrand::testing {

// Everything that can be read from the master side `master` until nothing more comes for
// 100 ms (or the other side closes).
std::string ReadUntilQuiet(int master);

}  // namespace quorrand::testing
