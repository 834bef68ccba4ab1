// Lowering the process's resource limits for a while, to meet the program with a system that
// has no more to give.
#pragma once

#include <sys/resource.h>

namespace quorrand::testing {

// The lowest descriptor number not in use: every one below it is taken, so a descriptor limit
// there leaves none.
rlim_t LowestFreeDescriptor();

// Lowers a resource's soft limit for the life of the guard.
class LimitGuard {
 public:
  LimitGuard(decltype(RLIMIT_FSIZE) resource, rlim_t soft);
  ~LimitGuard();
  LimitGuard(const LimitGuard&) = delete;
  LimitGuard& operator=(const LimitGuard&) = delete;

 private:
  decltype(RLIMIT_FSIZE) resource_;  // the limited resource
  rlimit saved_{};                   // its limits before
};

}  // namespace quorrand::testing
