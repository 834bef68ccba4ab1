// Running the whole program, or a body as a program, in-process on the headless devices.
#pragma once

#include <functional>
#include <string>

#include "platform/headless/headless_devices.h"

namespace quorrand::testing {

// `n` copies of the UTF-8 glyph `glyph`.
std::string Repeat(const std::string& glyph, int n);

// Script of the two keys that dismiss the about pages at start-up.
void PassAboutPages(HeadlessDevices& devices);

// Runs the whole program on `devices` and returns its exit status.
int RunQuorrand(HeadlessDevices& devices);

// The start-up steps RunBody takes before the body, as the program's own start-up does.
struct StartUp {
  bool windows = false;    // InitWindows: the screen's window record and the menu's colours
  bool utilities = false;  // InitUtilities: the exit handler, the cursor, the probes and texts
};

// Runs `body` as a whole program on `devices`: the platform and every module at their
// program-load state, then the start-up steps `start` asks for (none by default), then `body`;
// the program ends normally unless `body` ends it. Returns the exit status.
int RunBody(HeadlessDevices& devices, StartUp start, const std::function<void()>& body);
inline int RunBody(HeadlessDevices& devices, const std::function<void()>& body) {
  return RunBody(devices, StartUp{}, body);
}

// Runs `work` in a forked child process, for runs that must start from a fresh process or may
// take the process down. Returns the text `work` put out; `exit_status` is what `work`
// returned (the child's exit status; 200 when an exception left it), or -1 when the child did
// not exit normally.
std::string InChildProcess(const std::function<int(std::string& out)>& work, int& exit_status);

}  // namespace quorrand::testing
