#include "platform/video.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace quorrand {
namespace {

TEST(Video, CursorShapesLightTheScanLinesOfAVgaCell) {
  struct Case {
    std::uint16_t shape;
    bool shown;
    int first, end;
  };
  const Case cases[] = {
      {0x0607, true, 13, 15},   // the usual underline, in the 8-line form
      {0x0007, true, 1, 15},    // a block, in the 8-line form
      {0x0D0E, true, 13, 15},   // an underline given in the cell's own 16 lines
      {0x001F, true, 0, 16},    // an end line past the cell stops at its bottom
      {0x2607, false, 0, 0},    // the hidden bit
      {0x0706, false, 0, 0},    // a start line below the end line
  };
  for (const Case& c : cases) {
    int first = 0, end = 0;
    EXPECT_EQ(VgaCursorLines(c.shape, first, end), c.shown) << std::hex << c.shape;
    if (c.shown) {
      EXPECT_EQ(first, c.first) << std::hex << c.shape;
      EXPECT_EQ(end, c.end) << std::hex << c.shape;
    }
  }
}

}  // namespace
}  // namespace quorrand
