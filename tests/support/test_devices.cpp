#include "support/test_devices.h"

#include <utility>

namespace quorrand::testing {

void TestDevices::Check(std::function<void(TestDevices&)> check) {
  checks_.push_back(PendingCheck{StepsScripted(), std::move(check)});
}

void TestDevices::KeyWait() {
  while (!checks_.empty() && checks_.front().after_steps <= StepsTaken()) {
    auto check = std::move(checks_.front().check);
    checks_.pop_front();
    check(*this);
  }
  screens_at_waits.push_back(ScreenText());
}

bool TestDevices::ScriptRanOut(KeyStroke&) {
  throw ScriptExhausted("the program waits for a key, but the script has none left; screen:\n" +
                        ScreenText());
}

}  // namespace quorrand::testing
