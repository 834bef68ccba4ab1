#include "app/quorrand_main.h"

#include "app/application.h"
#include "platform/termination.h"
#include "util/termination_screens.h"
#include "windows/screen_cells.h"

namespace quorrand {

int QuorrandMain(Devices& devices) {
  return RunProgram(devices, [] {
    // A fresh program load: every module's state starts at zero.
    ResetWindowsState();
    ResetUtilityState();
    ResetApplicationState();
    InitWindows();
    InitUtilities();
    RunApplication();
  });
}

}  // namespace quorrand
