#include "platform/posix/fd_io.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>

namespace quorrand {
namespace {

// Writes all of `length` bytes to `fd`, going on after partial writes and interruptions; a
// terminal that takes no more for now is waited for a while when `wait` is set. False when the
// terminal refuses the rest. Async-signal-safe.
bool Write(int fd, const char* bytes, std::size_t length, bool wait) {
  while (length > 0) {
    const ssize_t written = write(fd, bytes, length);
    if (written > 0) {
      bytes += written;
      length -= static_cast<std::size_t>(written);
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else if (written < 0 && errno == EAGAIN && wait) {
      // A terminal opened non-blocking by someone else: wait until it takes more.
      pollfd out = {fd, POLLOUT, 0};
      if (poll(&out, 1, 1000) <= 0) return false;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

bool WriteFully(int fd, const char* bytes, std::size_t length) {
  return Write(fd, bytes, length, true);
}

void WriteAtOnce(int fd, const char* bytes, std::size_t length) {
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0) return;
  const bool blocking = (flags & O_NONBLOCK) == 0;
  if (blocking && fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) return;
  Write(fd, bytes, length, false);  // full, gone or closed: the rest is dropped
  if (blocking) fcntl(fd, F_SETFL, flags);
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
