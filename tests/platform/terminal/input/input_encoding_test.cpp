// Characters beyond ASCII as the locale spells them: the upper half of an 8-bit codeset, as
// code page 437, and text (the program's path) read in the locale's encoding.
#include "platform/terminal/input/input_encoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/terminal/knowing/terminal_facts.h"
#include "pty/escaped_bytes.h"

namespace quorrand {
namespace {

using testing::EscapedBytes;

// Latin-1 as the system's converter gives it: byte and code point alike.
std::vector<char32_t> Latin1() {
  std::vector<char32_t> upper_half;
  for (char32_t c = 0x80; c <= 0xFF; ++c) upper_half.push_back(c);
  return upper_half;
}

TEST(InputEncoding, TheUpperHalfOfACodesetComesFromTheSystemsConverter) {
  struct Case {
    const char* codeset;
    int byte;     // a byte above 127 (0: the codeset has no upper half of its own)
    char32_t is;  // what it stands for
  };
  const Case cases[] = {
      {"ISO-8859-1", 0xE9, U'\u00e9'},
      {"iso88591", 0xF0, U'\u00f0'},
      {"ISO-8859-15", 0xA4, U'\u20ac'},  // where it differs from Latin-1
      {"KOI8-R", 0x9C, U'\u00b0'},
      {"KOI8-R", 0xC1, U'\u0430'},
      {"UTF-8", 0, 0},
      {"utf8", 0, 0},
      {"ANSI_X3.4-1968", 0, 0},  // the C locale's ASCII
      {"", 0, 0},
      {"NO-SUCH-CODESET", 0, 0},
  };
  for (const Case& c : cases) {
    const std::vector<char32_t> upper_half = UpperHalfOfCodeset(c.codeset);
    if (c.byte == 0) {
      EXPECT_TRUE(upper_half.empty()) << c.codeset;
      continue;
    }
    ASSERT_EQ(upper_half.size(), 128u) << c.codeset;
    EXPECT_EQ(upper_half[static_cast<std::size_t>(c.byte - 0x80)], c.is) << c.codeset;
  }
}

TEST(InputEncoding, EightBitCharactersAsCodePage437) {
  EXPECT_FALSE(MakeInputEncoding({}).eight_bit);
  const InputEncoding latin1 = MakeInputEncoding(Latin1());
  EXPECT_TRUE(latin1.eight_bit);
  struct Case {
    int byte;
    int cp437;  // 0: the code page lacks it
  };
  const Case cases[] = {
      {0xF2, 0x95}, {0xF7, 0xF6}, {0xE9, 0x82}, {0xA3, 0x9C}, {0xA0, 0xFF}, {0xF0, 0},  // eth
      {0x9B, 0},  // a C1 control, not a character
      {0xB6, 0},  // the pilcrow is 0x14 in the code page: a control code as a key
  };
  for (const Case& c : cases) {
    EXPECT_EQ(latin1.cp437[static_cast<std::size_t>(c.byte - 0x80)], c.cp437) << std::hex << c.byte;
  }
}

TEST(InputEncoding, TextInTheLocalesEncodingAsCodePage437) {
  const InputEncoding utf8;
  const InputEncoding latin1 = MakeInputEncoding(Latin1());
  struct Case {
    const char* what;
    const InputEncoding& encoding;
    std::string bytes, text;
  };
  const Case cases[] = {
      {"UTF-8", utf8, "/home/j\xc3\xbcrgen/r\xc3\xa9pertoire/quorrand",
       "/home/j\x81rgen/r\x82pertoire/quorrand"},
      {"a character the code page lacks", utf8,
       "a\xe2\x82\xac"
       "b",
       "a?b"},
      {"bytes that are no UTF-8", utf8,
       "\xff\xc0\xaf\xed\xa0\x80"
       "c",
       "??????c"},
      {"a character cut short", utf8, "x\xe2\x82", "x??"},
      {"control characters", utf8, "a\nb\x1b[c\x7f", "a?b?[c?"},
      {"Latin-1", latin1, "/tmp/r\xe9pertoire/\xf0", "/tmp/r\x82pertoire/?"},
      {"UTF-8 read as Latin-1", latin1, "r\xc3\xa9", "r??"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EscapedBytes(ToCp437Text(c.bytes, c.encoding)), EscapedBytes(c.text)) << c.what;
  }
}

}  // namespace
}  // namespace quorrand
