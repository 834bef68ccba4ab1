#include "platform/exits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace quorrand {
namespace {

TEST(HexWord, FourUpperCaseDigits) {
  struct Case {
    std::uint16_t value;
    const char* text;
  };
  for (const Case& c : std::vector<Case>{
           {0, "0000"}, {0x2AF, "02AF"}, {0x1234, "1234"}, {0xABCD, "ABCD"}, {0xFFFF, "FFFF"}}) {
    EXPECT_EQ(HexWord(c.value), c.text);
  }
}

}  // namespace
}  // namespace quorrand
