// The program's entry point, independent of the devices it runs on.
#pragma once

#include "platform/devices.h"

namespace quorrand {

// Runs the whole program once on `devices`, from start-up to its end, and returns its exit
// status.
int QuorrandMain(Devices& devices);

}  // namespace quorrand
