#include "util/strings/string_module.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace quorrand {
namespace {

TEST(CaseConversion, ChangesOnlyThePlainLetters) {
  struct Case {
    std::string text, upper, lower;
  };
  const std::vector<Case> cases = {
      {"readme.txt", "README.TXT", "readme.txt"},
      {"MiXeD 123 @[`{", "MIXED 123 @[`{", "mixed 123 @[`{"},  // neighbours of the ranges
      {"\x81\x84\x8E\xA4 Az", "\x81\x84\x8E\xA4 AZ", "\x81\x84\x8E\xA4 az"},  // accented stay
      {"", "", ""},
  };
  for (const Case& c : cases) {
    std::string upper = c.text;
    UpperCase(upper);
    EXPECT_EQ(upper, c.upper) << c.text;
    std::string lower = c.text;
    LowerCase(lower);
    EXPECT_EQ(lower, c.lower) << c.text;
  }
}

TEST(ExtractWord, PicksTheNthSpaceSeparatedWord) {
  struct Case {
    std::string source;
    std::uint8_t n;
    std::string word;
  };
  const std::vector<Case> cases = {
      {"  alpha  beta ", 1, "alpha"},
      {"  alpha  beta ", 2, "beta"},
      {"  alpha  beta ", 3, ""},
      {"  alpha  beta ", 0, ""},
      {"alpha", 1, "alpha"},  // a word may end the text
      {"alpha", 2, ""},
      {"", 1, ""},
      {"   ", 1, ""},
      {"a\tb c", 1, "a\tb"},  // only the space separates words
      {"one two three four five six seven eight nine ten eleven twelve", 12, "twelve"},
      {"x a-word-of-more-than-twelve-bytes y", 2, "a-word-of-more-than-twelve-bytes"},
  };
  for (const Case& c : cases) {
    std::string word = "old contents";
    ExtractWord(word, c.source, c.n);
    EXPECT_EQ(word, c.word) << '"' << c.source << "\" n=" << int{c.n};
  }
}

TEST(ExtractWord, WorksWhenDestinationIsTheSource) {
  std::string text = "  first  a-second-word-longer-than-twelve  third";
  ExtractWord(text, text, 2);
  EXPECT_EQ(text, "a-second-word-longer-than-twelve");
}

TEST(MoveBlock, CopiesTheSameBytesForEveryCountAndAlignment) {
  // Counts either side of the switch to two-byte moves, to odd and even destinations and from
  // odd and even sources.
  alignas(8) std::array<std::uint8_t, 64> source{};
  for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<std::uint8_t>(i + 1);
  for (std::uint16_t count : std::vector<std::uint16_t>{0, 1, 11, 12, 13, 31}) {
    for (std::size_t to : {0, 1}) {
      for (std::size_t from : {0, 1}) {
        alignas(8) std::array<std::uint8_t, 64> target{};
        detail::MoveBlock(source.data() + from, target.data() + 8 + to, count);
        for (std::size_t i = 0; i < target.size(); ++i) {
          const bool inside = i >= 8 + to && i < 8 + to + count;
          const std::uint8_t expected = inside ? source[i - 8 - to + from] : 0;
          ASSERT_EQ(target[i], expected)
              << "count " << count << ", to +" << to << ", from +" << from << ", byte " << i;
        }
      }
    }
  }
}

}  // namespace
}  // namespace quorrand
