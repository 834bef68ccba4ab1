#include "platform/posix/fd_io.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>

namespace quorrand {
namespace {

// Milliseconds from now until `deadline`, 0 when it has passed.
int MillisecondsUntil(const timespec& deadline) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const long long ms = (static_cast<long long>(deadline.tv_sec) - now.tv_sec) * 1000 +
                       (deadline.tv_nsec - now.tv_nsec) / 1000000;
  return ms <= 0 ? 0 : static_cast<int>(std::min<long long>(ms, 1000000));
}

// Writes all of `length` bytes to `fd`, going on after partial writes and interruptions; a
// terminal that takes no more for now is waited for until `deadline` (CLOCK_MONOTONIC), or
// without one for a second each time. False when the terminal refuses the rest.
// Async-signal-safe.
bool Write(int fd, const char* bytes, std::size_t length, const timespec* deadline) {
  while (length > 0) {
    const ssize_t written = write(fd, bytes, length);
    if (written > 0) {
      bytes += written;
      length -= static_cast<std::size_t>(written);
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else if (written < 0 && errno == EAGAIN) {
      // A terminal opened non-blocking by someone else, or made so for a bounded write: wait
      // until it takes more.
      const int limit = deadline != nullptr ? MillisecondsUntil(*deadline) : 1000;
      pollfd out = {fd, POLLOUT, 0};
      if (limit == 0 || poll(&out, 1, limit) <= 0) return false;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

bool WriteFully(int fd, const char* bytes, std::size_t length) {
  return Write(fd, bytes, length, nullptr);
}

void WriteAtOnce(int fd, const char* bytes, std::size_t length) {
  WriteUntil(fd, bytes, length, timespec{0, 0});
}

void WriteUntil(int fd, const char* bytes, std::size_t length, const timespec& deadline) {
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0) return;
  const bool blocking = (flags & O_NONBLOCK) == 0;
  if (blocking && fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) return;
  Write(fd, bytes, length, &deadline);  // full, gone or closed: the rest is dropped
  if (blocking) fcntl(fd, F_SETFL, flags);
}

timespec DeadlineIn(int milliseconds) {
  timespec at{};
  clock_gettime(CLOCK_MONOTONIC, &at);
  at.tv_sec += milliseconds / 1000;
  at.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000;
  if (at.tv_nsec >= 1000000000) {
    at.tv_sec += 1;
    at.tv_nsec -= 1000000000;
  }
  return at;
}

int PollUntil(pollfd* fds, nfds_t count,
              std::optional<std::chrono::steady_clock::time_point> deadline) {
  using Clock = std::chrono::steady_clock;
  if (!deadline) return ppoll(fds, count, nullptr, nullptr);
  const auto rest = std::max<Clock::duration>(*deadline - Clock::now(), Clock::duration::zero());
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(rest).count();
  const timespec limit = {static_cast<time_t>(ns / 1000000000),
                          static_cast<long>(ns % 1000000000)};
  return ppoll(fds, count, &limit, nullptr);
}

}  // namespace quorrand
