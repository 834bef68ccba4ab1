// The program's entry point, independent of the devices it runs on, and the reset of every
// module's state that a fresh program load starts with.
#pragma once

#include "platform/devices.h"

namespace quorrand {

// Runs the whole program once on `devices`, from start-up to its end, and returns its exit
// status.
int QuorrandMain(Devices& devices);

// Puts every module above the platform (windows, utilities, the application) back to its
// program-load state; RunProgram does the same for the platform's own state. Call inside
// RunProgram, first thing: the one place that knows every module's reset.
void ResetModuleStates();

}  // namespace quorrand
