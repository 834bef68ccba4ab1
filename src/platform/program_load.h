// Internal to the platform: putting each platform module back to its program-load state, as
// RunProgram does before every run.
#pragma once

#include "platform/devices.h"

namespace quorrand::detail {

// Console state to its start values for `display` (window, cursor, ConsoleAttr, mode, keys).
void ResetConsole(const DisplayKind& display);
// Heap: every block released; `capacity` bytes available.
void ResetHeap(std::size_t capacity);

}  // namespace quorrand::detail
