// The terminal's tokenizer: each form it knows, whole, cut short, timed out and too long, as a
// table of bytes and the tokens they give; every byte comes out in exactly one token.
#include "platform/terminal/input/terminal_tokens.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pty/escaped_bytes.h"

namespace quorrand {
namespace {

using testing::EscapedBytes;
using Kind = TerminalToken::Kind;

// A token as one line: "CSI ? 64;1 c", "Esc x", "dropped \x1b[1;"...
std::string Described(const TerminalToken& token) {
  switch (token.kind) {
    case Kind::kByte:
      return EscapedBytes(token.raw);
    case Kind::kEscape:
      return "Esc";
    case Kind::kEscByte:
      return std::string("Esc ") + static_cast<char>(token.byte);
    case Kind::kCsi:
    case Kind::kSs3: {
      std::string text = token.kind == Kind::kCsi ? "CSI " : "SS3 ";
      if (token.marker != 0) text += std::string(1, static_cast<char>(token.marker)) + " ";
      if (!token.numbers) text += "(not numbers) ";
      for (std::size_t i = 0; i < token.params.size(); ++i) {
        if (i > 0) text += ";";
        if ((token.given >> i) & 1) text += std::to_string(token.params[i]);
        for (const auto& [field, value] : token.sub_params) {
          if (field == i) text += ":" + std::to_string(value);
        }
      }
      if (!token.intermediates.empty()) text += " " + token.intermediates;
      return text + " " + static_cast<char>(token.byte);
    }
    case Kind::kLinuxKey:
      return std::string("Linux ") + static_cast<char>(token.byte);
    case Kind::kString:
      return std::string(token.byte == 'P'   ? "DCS "
                         : token.byte == ']' ? "OSC "
                         : token.byte == '_' ? "APC "
                                             : "PM ") +
             EscapedBytes(token.text);
    case Kind::kPasteStart:
      return "paste start";
    case Kind::kPasteEnd:
      return "paste end";
    case Kind::kSequence:
      return "own " + EscapedBytes(token.raw);
    case Kind::kDropped:
      return "dropped " + EscapedBytes(token.raw);
  }
  return "";
}

class Lines : public TokenSink {
 public:
  void Take(const TerminalToken& token) override {
    lines.push_back(Described(token));
    raw += token.raw;
  }
  std::vector<std::string> lines;
  std::string raw;
};

struct Case {
  const char* what;
  std::vector<std::string> reads;  // a time-out after each
  std::vector<std::string> tokens;
};

TEST(TerminalTokenizer, CutsEachFormIntoItsTokens) {
  const std::string long_string = "\x1b]4;" + std::string(300, 'x') + "\x07";
  const Case cases[] = {
      {"bytes", {"a\r\xc3\xa9"}, {"a", "\\x0d", "\\xc3", "\\xa9"}},
      {"a lone Esc, Esc Esc", {"\x1b", "\x1b\x1b"}, {"Esc", "Esc", "Esc"}},
      {"Esc and a character",
       {"\x1bx\x1b-\x1b[", "\x1bO", "\x1bP"},
       {"Esc x", "Esc -", "Esc [", "Esc O", "Esc P"}},
      {"Esc before a control byte", {"\x1b\r"}, {"Esc", "\\x0d"}},
      {"control sequences",
       {"\x1b[A\x1b[1;5A\x1b[15~\x1b[;5u\x1b[3$"},
       {"CSI  A", "CSI 1;5 A", "CSI 15 ~", "CSI ;5 u", "CSI 3 $"}},
      {"markers, intermediates and sub-parameters",
       {"\x1b[?64;1;2c\x1b[>41;379;0c\x1b[?1036;2$y\x1b[1;2$y\x1b[38:2:1:2:3m\x1b[2 q"},
       {"CSI ? 64;1;2 c", "CSI > 41;379;0 c", "CSI ? 1036;2 $ y", "CSI 1;2 $ y", "CSI 38:2:1:2:3 m",
        "CSI 2   q"}},
      {"parameters that are no numbers", {"\x1b[1?2c"}, {"CSI (not numbers) 1 c"}},
      {"a parameter too large", {"\x1b[99999999A"}, {"CSI 1048576 A"}},
      {"SS3", {"\x1bOP\x1bO5Q\x1bOj"}, {"SS3  P", "SS3 5 Q", "SS3  j"}},
      {"the Linux console's keys", {"\x1b[[A\x1b[[\r"}, {"Linux A", "dropped \\e[[", "\\x0d"}},
      {"a mouse report", {"\x1b[M !!k"}, {"dropped \\e[M !!", "k"}},
      // Its bytes are never control bytes: before one, CSI M is a sequence of its own.
      {"CSI M before a control byte",
       {"\x1b[M\x1b[?1049h\x1b[M !\r"},
       {"CSI  M", "CSI ? 1049 h", "CSI  M", " ", "!", "\\x0d"}},
      {"strings",
       {"\x1bP1$r2 q\x1b\\\x1b]12;rgb:0/0/0\x07\x1b_a\x1b\\\x1b^b\x07"},
       {"DCS 1$r2 q", "OSC 12;rgb:0/0/0", "APC a", "PM b"}},
      {"a string cancelled", {"\x1bP>|x\x18k"}, {"dropped \\eP>|x\\x18", "k"}},
      {"a string cut short", {"\x1b]12;r\x1b[A"}, {"dropped \\e]12;r", "CSI  A"}},
      {"a string timed out", {"\x1bP1$r", "k"}, {"dropped \\eP1$r", "k"}},
      {"a string too long",
       {long_string + "k"},
       {"dropped " + EscapedBytes(long_string.substr(0, 256)),
        "dropped " + EscapedBytes(long_string.substr(256)), "k"}},
      {"a paste", {"\x1b[200~a\x1b[201~"}, {"paste start", "a", "paste end"}},
      {"a sequence cut short", {"\x1b[1;\rx"}, {"dropped \\e[1;", "\\x0d", "x"}},
      {"a sequence timed out", {"\x1b[1;", "x"}, {"dropped \\e[1;", "x"}},
      {"Esc O cut short", {"\x1bO\r\x1bO5\r"}, {"Esc O", "\\x0d", "dropped \\eO5", "\\x0d"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TerminalTokenizer tokenizer;
    Lines lines;
    std::string all;
    for (const std::string& read : c.reads) {
      for (char byte : read) tokenizer.Add(static_cast<std::uint8_t>(byte), lines);
      tokenizer.Timeout(lines);
      EXPECT_FALSE(tokenizer.Pending());
      all += read;
    }
    EXPECT_EQ(lines.lines, c.tokens);
    EXPECT_EQ(EscapedBytes(lines.raw), EscapedBytes(all));
  }
}

TEST(TerminalTokenizer, HoldsNoMoreThanItsBoundAndDropsTheRestOfASequence) {
  TerminalTokenizer tokenizer;
  Lines lines;
  const std::string hostile =
      "\x1b[" + std::string(5000, ';') + "A" + "\x1b]" + std::string(5000, 'x') + "\x07" + "k";
  for (char byte : hostile) {
    tokenizer.Add(static_cast<std::uint8_t>(byte), lines);
    ASSERT_LE(tokenizer.HeldBytes(), TerminalTokenizer::kMaxHeld);
  }
  EXPECT_EQ(lines.lines.back(), "k");
  for (std::size_t i = 0; i + 1 < lines.lines.size(); ++i) {
    ASSERT_TRUE(lines.lines[i].starts_with("dropped ")) << i << ": " << lines.lines[i];
  }
  EXPECT_EQ(lines.raw, hostile);
}

TEST(TerminalTokenizer, TheCallersSequencesComeFirstAndWaitForTheirRest) {
  TerminalTokenizer tokenizer;
  tokenizer.AddSequence("\x1b[Ax");
  tokenizer.AddSequence("\x1bOw");
  tokenizer.AddSequence("q");  // no Esc: not taken
  Lines lines;
  for (const std::string read : {"\x1b[Ax\x1bOw", "\x1b[A", "\x1b[Ay", "q"}) {
    for (char byte : read) tokenizer.Add(static_cast<std::uint8_t>(byte), lines);
    tokenizer.Timeout(lines);
  }
  EXPECT_EQ(lines.lines,
            (std::vector<std::string>{"own \\e[Ax", "own \\eOw", "CSI  A", "CSI  A", "y", "q"}));
}

TEST(TerminalTokenizer, KnowsWhenWhatItHoldsCanOnlyBeAnAnswer) {
  const std::pair<const char*, bool> cases[] = {
      {"\x1b", false},       {"\x1b[", false},       {"\x1b[1;5", false}, {"\x1b[?", true},
      {"\x1b[>41;", true},   {"\x1b[1;2$", true},    {"\x1bP", false},    {"\x1bP1$r", true},
      {"\x1b]12;rgb", true}, {"\x1b]12;\x1b", true},
  };
  for (const auto& [bytes, answer] : cases) {
    TerminalTokenizer tokenizer;
    Lines lines;
    for (char byte : std::string(bytes)) tokenizer.Add(static_cast<std::uint8_t>(byte), lines);
    EXPECT_TRUE(tokenizer.Pending()) << EscapedBytes(bytes);
    EXPECT_EQ(tokenizer.InAnswer(), answer) << EscapedBytes(bytes);
  }
}

}  // namespace
}  // namespace quorrand
