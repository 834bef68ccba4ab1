#include "support/resource_limits.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace quorrand::testing {

rlim_t LowestFreeDescriptor() {
  const int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  EXPECT_GE(fd, 0);
  close(fd);
  return static_cast<rlim_t>(fd);
}

LimitGuard::LimitGuard(decltype(RLIMIT_FSIZE) resource, rlim_t soft) : resource_(resource) {
  getrlimit(resource_, &saved_);
  rlimit lowered = saved_;
  lowered.rlim_cur = soft;
  EXPECT_EQ(setrlimit(resource_, &lowered), 0);
}

LimitGuard::~LimitGuard() {
  setrlimit(resource_, &saved_);
}

}  // namespace quorrand::testing
