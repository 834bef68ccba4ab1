// Quorrand in a web page: the page's script starts each run of the program (the first on
// loading, the next ones from its "Run again" control) and learns its exit status.
#include <emscripten.h>

#include "app/quorrand_main.h"
#include "platform/page/page_devices.h"

extern "C" EMSCRIPTEN_KEEPALIVE int quorrand_run() {
  static auto devices = quorrand::OpenPageDevices();
  return quorrand::QuorrandMain(*devices);
}
