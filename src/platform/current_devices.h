// The devices the program runs on now, for the modules that reach them (console, DOS
// services, files). The program runner (program_runner.h) makes them current for one run.
#pragma once

#include "platform/devices.h"

namespace quorrand {

// The program's devices while it runs (valid inside RunProgram only).
Devices& CurrentDevices();

// Ends the program as an operator break when one arrived from outside (an interrupt signal)
// since the last check. Called by console and file operations; does nothing outside a run.
void CheckOperatorBreak();

// Makes `devices` the current ones for the life of this object (outside it there are none).
class CurrentDevicesScope {
 public:
  explicit CurrentDevicesScope(Devices& devices);
  ~CurrentDevicesScope();
  CurrentDevicesScope(const CurrentDevicesScope&) = delete;
  CurrentDevicesScope& operator=(const CurrentDevicesScope&) = delete;
};

}  // namespace quorrand
