#include "support/program_runs.h"

#include "app/quorrand_main.h"
#include "platform/termination.h"
#include "util/termination_screens.h"
#include "windows/screen_cells.h"

namespace quorrand::testing {

std::string Repeat(const std::string& glyph, int n) {
  std::string text;
  for (int i = 0; i < n; ++i) text += glyph;
  return text;
}

void PassAboutPages(HeadlessDevices& devices) {
  devices.Type("  ");
}

int RunQuorrand(HeadlessDevices& devices) {
  return QuorrandMain(devices);
}

int RunBody(HeadlessDevices& devices, StartUp start, const std::function<void()>& body) {
  return RunProgram(devices, [&] {
    ResetModuleStates();
    if (start.windows) InitWindows();
    if (start.utilities) InitUtilities();
    body();
    Terminate(0);
  });
}

}  // namespace quorrand::testing
