// The headless devices as tests use them: checks that run at a point of the key script, the
// screen text seen at every key wait, and a run whose script is spent failing the test
// (ScriptExhausted) instead of ending quietly.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/headless/headless_devices.h"

namespace quorrand::testing {

// Thrown out of the program run when it waits for a key and the script has none left.
struct ScriptExhausted : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class TestDevices : public HeadlessDevices {
 public:
  // Runs `check` when the program reaches this point of the script (at the first key wait
  // after every key scripted so far was taken), with the screen as shown then.
  void Check(std::function<void(TestDevices&)> check);

  // The screen text at each key wait, in order.
  std::vector<std::string> screens_at_waits;

 protected:
  void KeyWait() override;
  bool ScriptRanOut(KeyStroke& key) override;  // throws ScriptExhausted

 private:
  struct PendingCheck {
    std::size_t after_steps;  // runs once the program has taken this many script steps
    std::function<void(TestDevices&)> check;
  };
  std::deque<PendingCheck> checks_;
};

}  // namespace quorrand::testing
