// The device set of a web page: the page draws the cell grid on a canvas, turns the browser's
// keyboard events into PC keystrokes, keeps the local time, sounds the speaker through Web
// Audio, and holds the work directory in the in-memory file system. Built with emscripten
// only; the program's waits for a key or a pause give the browser back until they are over.
#pragma once

#include <memory>

#include "platform/devices.h"

namespace quorrand {

// The page's devices. The page's script (the imports declared in page_devices.cpp) must be
// loaded; there is one page, so every instance talks to the same one.
std::unique_ptr<Devices> OpenPageDevices();

}  // namespace quorrand
