// The box-drawing characters of code page 437 (0xB3..0xDA) by the lines that leave the cell.
// The terminal shows them as line-drawing or ASCII characters; the web page's font draws them
// from this table (web/glyphs.js reads it, so keep each row a quoted string of four digits).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace quorrand {

inline constexpr std::uint8_t kFirstBoxLine = 0xB3;
inline constexpr std::uint8_t kLastBoxLine = 0xDA;

// The arms of each box character: up, down, left, right; 0 none, 1 a single line, 2 a double.
inline constexpr std::array<std::string_view, kLastBoxLine - kFirstBoxLine + 1> kBoxArms = {
    "1100", "1110", "1120", "2210", "0210", "0120", "2220", "2200",  // B3..BA │┤╡╢╖╕╣║
    "0220", "2020", "2010", "1020", "0110", "1001", "1011", "0111",  // BB..C2 ╗╝╜╛┐└┴┬
    "1101", "0011", "1111", "1102", "2201", "2002", "0202", "2022",  // C3..CA ├─┼╞╟╚╔╩
    "0222", "2202", "0022", "2222", "1022", "2011", "0122", "0211",  // CB..D2 ╦╠═╬╧╨╤╥
    "2001", "1002", "0102", "0201", "2211", "1122", "1010", "0101",  // D3..DA ╙╘╒╓╫╪┘┌
};

struct BoxArms {
  int up = 0, down = 0, left = 0, right = 0;  // 0 none, 1 single, 2 double
};

// The arms of box character `ch` (all 0 for another character).
constexpr BoxArms BoxArmsOf(std::uint8_t ch) {
  if (ch < kFirstBoxLine || ch > kLastBoxLine) return {};
  const std::string_view arms = kBoxArms[ch - kFirstBoxLine];
  return {arms[0] - '0', arms[1] - '0', arms[2] - '0', arms[3] - '0'};
}

}  // namespace quorrand
