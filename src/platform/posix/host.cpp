#include "platform/posix/host.h"

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace quorrand {

ClockReading HostClockNow() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  ClockReading reading;
  reading.year = local.tm_year + 1900;
  reading.month = local.tm_mon + 1;
  reading.day = local.tm_mday;
  reading.day_of_week = local.tm_wday;
  reading.hour = local.tm_hour;
  reading.minute = local.tm_min;
  reading.second = std::min(local.tm_sec, 59);  // a leap second shows as :59
  reading.hundredths = static_cast<int>(now.tv_nsec / 10000000);
  return reading;
}

std::string HostProgramPath() {
  std::vector<char> path(4096);
  const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) return "quorrand";
  return std::string(path.data(), static_cast<std::size_t>(length));
}

}  // namespace quorrand
