#include "support/screen_text.h"

#include <cstdio>

#include "platform/cp437.h"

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

std::string AttrMap(const HeadlessDevices& devices, const std::map<ScreenAttr, char>& legend) {
  std::string map;
  for (int r = 1; r <= kScreenRows; ++r) {
    for (int c = 1; c <= kScreenCols; ++c) {
      const auto found = legend.find(devices.AttrAt(r, c));
      map += found == legend.end() ? '?' : found->second;
    }
    map += '\n';
  }
  return map;
}

std::string TextAt(const VideoState& shown, int row, int column, int length) {
  std::string text;
  if (row < 1 || row > kScreenRows || column < 1) return text;
  for (int c = column; c < column + length && c <= kScreenCols; ++c) {
    const Cell& cell = shown.cells[static_cast<std::size_t>((row - 1) * kScreenCols + c - 1)];
    AppendUtf8(text, Cp437ToUnicode(cell.ch));
  }
  return text;
}

}  // namespace quorrand::testing
