#include "support/program_runs.h"

#include "app/quorrand_main.h"

namespace quorrand::testing {

std::string Repeat(const std::string& glyph, int n) {
  std::string text;
  for (int i = 0; i < n; ++i) text += glyph;
  return text;
}

void PassAboutPages(HeadlessDevices& devices) { devices.Type("  "); }

int RunQuorrand(HeadlessDevices& devices) { return QuorrandMain(devices); }

}  // namespace quorrand::testing
