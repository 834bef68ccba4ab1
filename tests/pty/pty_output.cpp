/*
 * Collects a pseudo-terminal's output until it pauses.
 */
#include "pty/pty_output.h"

#include <poll.h>
#include <unistd.h>

namespace quorrand::testing {

std::string ReadUntilQuiet(int master) {
  std::string out;
  char bytes[4096];
  pollfd in = {master, POLLIN, 0};
  while (poll(&in, 1, 100) > 0) {
    const ssize_t count = read(master, bytes, sizeof bytes);
    // On Linux, reading after the slave side has closed fails with EIO.
    if (count <= 0) break;
    out.append(bytes, static_cast<std::size_t>(count));
  }
  return out;
}

}  // namespace quorrand::testing
