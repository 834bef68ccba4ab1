// Helpers for running the whole program in-process on the headless devices.
#pragma once

#include <string>

#include "platform/headless/headless_devices.h"

namespace quorrand::testing {

// `n` copies of the UTF-8 glyph `glyph`.
std::string Repeat(const std::string& glyph, int n);

// Script of the two keys that dismiss the about pages at start-up.
void PassAboutPages(HeadlessDevices& devices);

// Runs the whole program on `devices` and returns its exit status.
int RunQuorrand(HeadlessDevices& devices);

}  // namespace quorrand::testing
