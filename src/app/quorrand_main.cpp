#include "app/quorrand_main.h"

#include "app/application.h"
#include "platform/program_runner.h"
#include "util/termination_screens.h"
#include "windows/screen_cells.h"

namespace quorrand {

void ResetModuleStates() {
  ResetWindowsState();
  ResetUtilityState();
  ResetApplicationState();
}

int QuorrandMain(Devices& devices) {
  return RunProgram(devices, [] {
    ResetModuleStates();
    InitWindows();
    InitUtilities();
    RunApplication();
  });
}

}  // namespace quorrand
