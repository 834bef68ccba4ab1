// What the host tells the program whatever its front end: the local time and the path of the
// program's own file.
#pragma once

#include <string>

#include "platform/devices.h"

namespace quorrand {

// The local wall-clock time now, to the hundredth; a leap second reads as :59.
ClockReading HostClockNow();

// The path of the running program's file, in the bytes the file system gives (the locale's
// encoding); "quorrand" when it cannot be read.
std::string HostProgramPath();

}  // namespace quorrand
