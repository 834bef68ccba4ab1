#include "app/quorrand_main.h"

#include "platform/termination.h"

namespace quorrand {

int QuorrandMain(Devices& devices) {
  return RunProgram(devices, [] { Terminate(0); });
}

}  // namespace quorrand
