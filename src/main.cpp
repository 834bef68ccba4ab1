// Quorrand: takes over the terminal and runs the program on it.
#include <cstdio>
#include <string>

#include "app/quorrand_main.h"
#include "platform/terminal/terminal_devices.h"

int main() {
  std::string error;
  auto devices = quorrand::OpenTerminalDevices(error);
  if (devices == nullptr) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  return quorrand::QuorrandMain(*devices);
}
