// Writing to and waiting on file descriptors as the terminal's code needs it: writes that go on
// after partial writes and interruptions, writes that never wait, and a wait with a deadline.
// The writes are async-signal-safe, so that signal handlers can give the terminal back.
#pragma once

#include <poll.h>
#include <time.h>

#include <chrono>
#include <cstddef>
#include <optional>

namespace quorrand {

// Writes all of `length` bytes to `fd`, going on after partial writes and interruptions; a
// descriptor that someone else made non-blocking is waited for a while when it takes no more.
// Returns false when the terminal refuses them (gone, or full for too long). Async-signal-safe.
bool WriteFully(int fd, const char* bytes, std::size_t length);

// Writes of `length` bytes what `fd` takes at once, never waiting: the descriptor is made
// non-blocking for these writes only, and what does not fit is dropped (a terminal that stopped
// reading must not hold the end of the program up). Async-signal-safe.
void WriteAtOnce(int fd, const char* bytes, std::size_t length);

// Writes of `length` bytes what `fd` takes until `deadline` (CLOCK_MONOTONIC), never blocking
// in a write: the descriptor is made non-blocking for these writes only, a terminal that takes
// no more for now is waited for until the deadline, and what it has not taken then is dropped.
// A deadline already past writes what fits at once. Async-signal-safe.
void WriteUntil(int fd, const char* bytes, std::size_t length, const timespec& deadline);

// The time on CLOCK_MONOTONIC `milliseconds` from now, as WriteUntil takes it.
// Async-signal-safe.
timespec DeadlineIn(int milliseconds);

// Waits as ppoll does, with no signal mask, until one of `fds` is ready or until `deadline`
// (none: without limit); a deadline already past only looks. Returns what ppoll returns.
int PollUntil(pollfd* fds, nfds_t count,
              std::optional<std::chrono::steady_clock::time_point> deadline);

}  // namespace quorrand
