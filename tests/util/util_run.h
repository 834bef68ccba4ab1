// Shared helper of the utility tests: a program run with the utility module's state reset.
#pragma once

#include <functional>

#include "platform/headless/headless_devices.h"
#include "platform/termination.h"
#include "util/termination_screens.h"

namespace quorrand::testing {

// Runs `body` as a whole program on `dev` with the utility module at its program-load state
// (not initialised); ends normally unless `body` ends the program; returns the exit status.
inline int RunUtil(HeadlessDevices& dev, const std::function<void()>& body) {
  return RunProgram(dev, [&] {
    ResetUtilityState();
    body();
    Terminate(0);
  });
}

}  // namespace quorrand::testing
