// Reading the headless screen in tests.
#pragma once

#include <string>

#include "platform/headless/headless_devices.h"

namespace quorrand::testing {

// Rows `from` to `to` (1..25) of the screen shown, each ended by '\n', trailing blanks removed.
std::string Rows(const HeadlessDevices& devices, int from, int to);

// The attributes of row `row`, columns `from` to `to`, as two hex digits each, space-separated.
std::string AttrRow(const HeadlessDevices& devices, int row, int from, int to);

}  // namespace quorrand::testing
