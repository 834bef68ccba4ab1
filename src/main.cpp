// Quorrand: takes over the terminal and runs the program on it.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "app/quorrand_main.h"
#include "platform/terminal/terminal_devices.h"

namespace {

// Memory kept back for the way out: when an allocation fails, it is given back, so that the
// failure can still be thrown and the terminal given back on the way out.
void* g_reserve = nullptr;
constexpr std::size_t kReserveBytes = 16 * 1024;

void ReleaseReserve() {
  std::free(g_reserve);
  g_reserve = nullptr;
  throw std::bad_alloc();
}

// The address space that starting takes, with room to spare. terminfo, read at start, ends
// the process itself (with a message of its own) when memory runs short, so a process without
// this much room left says at once that it cannot start.
constexpr std::size_t kStartRoom = 512 * 1024;

bool HasRoom(std::size_t bytes) {
  void* probe = mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (probe == MAP_FAILED) return false;
  munmap(probe, bytes);
  return true;
}

void Say(const char* text) {
  ssize_t ignored = write(STDERR_FILENO, text, std::char_traits<char>::length(text));
  (void)ignored;
}

}  // namespace

int main() {
  g_reserve = std::malloc(kReserveBytes);
  if (g_reserve == nullptr || !HasRoom(kStartRoom)) {
    Say("quorrand: not enough memory to start\n");
    return 1;
  }
  std::set_new_handler(ReleaseReserve);
  bool started = false;
  try {
    std::string error;
    auto devices = quorrand::OpenTerminalDevices(error);
    if (devices == nullptr) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    started = true;
    return quorrand::QuorrandMain(*devices);
  } catch (const std::bad_alloc&) {
    // The devices, unwound, have given the terminal back. Memory that runs out in the program
    // itself ends it there, as run-time error 203; this was memory for the terminal or its
    // last frame, or for starting at all.
    Say(started ? "quorrand: out of memory\n" : "quorrand: not enough memory to start\n");
    return started ? 203 : 1;
  }
}
