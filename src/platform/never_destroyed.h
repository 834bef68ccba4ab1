// A value built before it is first used and never destroyed: for state that code running while
// the process exits may still reach (the destructor of another global, a signal handler).
#pragma once

namespace quorrand {

template <typename T>
union NeverDestroyed {
  T value;
  constexpr NeverDestroyed() : value() {}
  ~NeverDestroyed() {}
};

}  // namespace quorrand
