// The program runner: one whole program run on a set of devices, from a fresh program load
// through the exit-hook chain to the last screen. The top of the platform: it knows every
// module, so that it can put each back as a program load leaves it.
#pragma once

#include <functional>

#include "platform/devices.h"

namespace quorrand {

// Runs one whole program on `devices`: resets every module of the platform as a fresh program
// load would, makes `devices` the current ones (current_devices.h), runs `body`, then the
// exit-hook chain, prints the platform's own run-time error report when FaultAddress is still
// set, shows the last screen, and returns the exit status (0 to 255). `body` normally ends by
// calling Terminate (exits.h). The modules above the platform have their own resets, called
// from one place: ResetModuleStates in the app.
int RunProgram(Devices& devices, const std::function<void()>& body);

}  // namespace quorrand
