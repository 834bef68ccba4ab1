// The device set of the user's terminal: the cell grid drawn as the terminal's plan says
// (terminal_plan.h, made from the facts that terminfo, the environment and the locale give),
// keys decoded from what the terminal sends, the system clock, sleeps, the speaker (or the
// bell).
#pragma once

#include <memory>
#include <string>

#include "platform/devices.h"

namespace quorrand {

// Takes over the controlling terminal (standard input and output). Returns nullptr and sets
// `error` to one clear line when that is not possible (not a terminal, TERM unset or unknown).
std::unique_ptr<Devices> OpenTerminalDevices(std::string& error);

// The same on a terminal given by its descriptors (keys from `input_fd`, the screen to
// `output_fd`), which stay owned by the caller.
std::unique_ptr<Devices> OpenTerminalDevices(int input_fd, int output_fd, std::string& error);

}  // namespace quorrand
