// Turns the bytes a terminal sends into PC keystrokes. A pure state machine: bytes in through
// Add, a time-out in through Timeout, keystrokes out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/pc_types.h"

namespace quorrand {

class KeyDecoder {
 public:
  KeyDecoder();

  // Adds one byte from the terminal; completed keystrokes are appended to `out`.
  void Add(std::uint8_t byte, std::vector<KeyStroke>& out);

  // No further byte arrived within the Esc time-out: what is pending is decided now (a lone
  // Esc, or the bytes of an unfinished sequence).
  void Timeout(std::vector<KeyStroke>& out);

  // True while bytes wait for more (the caller then applies the Esc time-out).
  bool Pending() const;

 private:
  std::string pending_;  // bytes of an unfinished sequence
};

}  // namespace quorrand
