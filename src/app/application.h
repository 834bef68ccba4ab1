// The application: start-up, the main loop and shutdown. Its state lives in
// application_state.h, the key prompt it shares with the other windows in key_prompt.h.
#pragma once

#include "app/application_state.h"

namespace quorrand {

// The application's own start-up, main loop and shutdown; ends the program with Terminate(0).
[[noreturn]] void RunApplication();

}  // namespace quorrand
