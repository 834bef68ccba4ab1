/*
 * Turns bytes into printable ASCII one at a time, keeping no state between calls.
 */
#include "pty/escaped_bytes.h"

#include <cstdio>

namespace quorrand::testing {

std::string EscapedBytes(std::string_view bytes) {
  std::string text;
  for (char c : bytes) {
    // Plain char may be signed, which would make bytes above 127 negative.
    const auto b = static_cast<unsigned char>(c);
    if (b == 0x1B) {
      text += "\\e";
    } else if (b >= 0x20 && b < 0x7F) {
      text += c;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", b);
      text += hex;
    }
  }
  return text;
}

}  // namespace quorrand::testing
