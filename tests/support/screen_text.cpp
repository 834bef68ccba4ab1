#include "support/screen_text.h"

#include <cstdio>

namespace quorrand::testing {

std::string Rows(const HeadlessDevices& devices, int from, int to) {
  std::string text;
  for (int r = from; r <= to; ++r) {
    std::string line = devices.Row(r);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    text += line + "\n";
  }
  return text;
}

std::string AttrRow(const HeadlessDevices& devices, int row, int from, int to) {
  std::string text;
  for (int c = from; c <= to; ++c) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02X", devices.AttrAt(row, c));
    if (!text.empty()) text += ' ';
    text += hex;
  }
  return text;
}

}  // namespace quorrand::testing
