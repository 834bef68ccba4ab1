#include "platform/terminal/input/key_decoder.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "platform/pc_keys.h"
#include "pty/escaped_bytes.h"

namespace quorrand {

// Keystrokes print as 'a', 13 or ext 72, so a failing case shows what came out.
static void PrintTo(const KeyStroke& key, std::ostream* os) {
  if (key.ch == 0) {
    *os << "ext " << int{key.scan};
  } else if (key.ch >= 0x20 && key.ch < 0x7F) {
    *os << '\'' << static_cast<char>(key.ch) << '\'';
  } else {
    *os << int{key.ch};
  }
}

namespace {

using testing::EscapedBytes;

using Keys = std::vector<KeyStroke>;

KeyStroke Ch(std::uint8_t ch) {
  return KeyStroke{ch, 0};
}
KeyStroke Ext(std::uint8_t scan) {
  return KeyStroke{0, scan};
}

// Ordinary keys for every character of `text`.
Keys Text(const std::string& text) {
  Keys keys;
  for (char c : text) keys.push_back(Ch(static_cast<std::uint8_t>(c)));
  return keys;
}

// The keys of `parts` in order.
Keys Cat(std::initializer_list<Keys> parts) {
  Keys keys;
  for (const Keys& part : parts) keys.insert(keys.end(), part.begin(), part.end());
  return keys;
}

// Feeds each chunk byte by byte and calls Timeout after it (the terminal went quiet).
Keys Decode(KeyDecoder& decoder, const std::vector<std::string>& chunks) {
  Keys keys;
  for (const std::string& chunk : chunks) {
    for (char c : chunk) decoder.Add(static_cast<std::uint8_t>(c), keys);
    decoder.Timeout(keys);
    EXPECT_FALSE(decoder.Pending());
  }
  return keys;
}

struct Case {
  const char* what;
  std::vector<std::string> chunks;  // a time-out follows each chunk
  Keys keys;
};

void RunCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    std::string input;
    for (const std::string& chunk : c.chunks) input += "[" + EscapedBytes(chunk) + "]";
    SCOPED_TRACE(std::string(c.what) + ": " + input);
    KeyDecoder decoder;
    EXPECT_EQ(Decode(decoder, c.chunks), c.keys);
  }
}

TEST(KeyDecoder, OrdinaryKeys) {
  RunCases({
      {"printable ASCII", {"aZ9 ~{"}, Text("aZ9 ~{")},
      {"Enter from CR and LF", {"\r\n"}, {Ch(kKeyEnter), Ch(kKeyEnter)}},
      {"Backspace from DEL and ^H", {"\x7f\b"}, {Ch(kKeyBackspace), Ch(kKeyBackspace)}},
      {"Tab", {"\t"}, {Ch(kKeyTab)}},
      {"Ctrl letters, Ctrl-C included", {"\x01\x03\x1a"}, {Ch(1), Ch(kKeyCtrlC), Ch(26)}},
      {"Ctrl+Space gives nothing", {std::string("\0a", 2)}, Text("a")},
  });
}

TEST(KeyDecoder, EscAndAltKeys) {
  RunCases({
      {"a lone Esc is decided by the time-out", {"\x1b"}, {Ch(kKeyEsc)}},
      {"two Escs", {"\x1b\x1b"}, {Ch(kKeyEsc), Ch(kKeyEsc)}},
      {"Esc then Enter", {"\x1b\r"}, {Ch(kKeyEsc), Ch(kKeyEnter)}},
      {"Esc then a printable that is no letter", {"\x1b;"}, {Ch(kKeyEsc), Ch(';')}},
      {"Esc [ on its own", {"\x1b["}, {Ch(kKeyEsc), Ch('[')}},
      {"Esc then Up arriving together", {"\x1b\x1b[A"}, {Ch(kKeyEsc), Ext(kScanUp)}},
      {"Esc, time-out, then Up", {"\x1b", "\x1b[A"}, {Ch(kKeyEsc), Ext(kScanUp)}},
      {"the form's keys, Esc-prefixed",
       {"\x1bp\x1br\x1bw"},
       {Ext(kScanAltP), Ext(kScanAltR), Ext(kScanAltW)}},
      {"Alt letters in either case",
       {"\x1bP\x1bR\x1bW"},
       {Ext(kScanAltP), Ext(kScanAltR), Ext(kScanAltW)}},
      {"Esc O alone is Alt+O", {"\x1bO"}, {Ext(kScanAltO)}},
      {"Esc O then a byte no key ends in", {"\x1bO!"}, {Ext(kScanAltO), Ch('!')}},
      {"Alt digits",
       {"\x1b"
        "1\x1b"
        "9\x1b"
        "0"},
       {Ext(kScanAlt1), Ext(AltDigitScan('9')), Ext(kScanAlt0)}},
      {"Esc then Alt+P", {"\x1b\x1bp"}, {Ch(kKeyEsc), Ext(kScanAltP)}},
  });
}

TEST(KeyDecoder, EveryAltLetterHasItsKeysScanCode) {
  const std::string letters = "QWERTYUIOPASDFGHJKLZXCVBNM";
  // The PC keyboard's scan codes written out, as a check on the names in pc_keys.h.
  const std::uint8_t scans[] = {16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 30, 31, 32,
                                33, 34, 35, 36, 37, 38, 44, 45, 46, 47, 48, 49, 50};
  for (std::size_t i = 0; i < letters.size(); ++i) {
    const char upper = letters[i];
    const char lower = static_cast<char>(upper - 'A' + 'a');
    SCOPED_TRACE(std::string("Alt+") + upper);
    KeyDecoder decoder;
    const Keys want = {Ext(scans[i]), Ext(scans[i])};
    EXPECT_EQ(Decode(decoder, {std::string("\x1b") + lower + "\x1b" + upper}), want);
    // 8-bit meta, each key on its own (the time-out tells a meta key from UTF-8).
    std::string meta_lower(1, static_cast<char>(0x80 | lower));
    std::string meta_upper(1, static_cast<char>(0x80 | upper));
    EXPECT_EQ(Decode(decoder, {meta_lower, meta_upper}), want);
  }
}

TEST(KeyDecoder, CursorEditingAndFunctionKeys) {
  RunCases({
      {"CSI arrows",
       {"\x1b[A\x1b[B\x1b[C\x1b[D"},
       {Ext(kScanUp), Ext(kScanDown), Ext(kScanRight), Ext(kScanLeft)}},
      {"SS3 arrows",
       {"\x1bOA\x1bOB\x1bOC\x1bOD"},
       {Ext(kScanUp), Ext(kScanDown), Ext(kScanRight), Ext(kScanLeft)}},
      {"Home and End, CSI and SS3",
       {"\x1b[H\x1b[F\x1bOH\x1bOF"},
       {Ext(kScanHome), Ext(kScanEnd), Ext(kScanHome), Ext(kScanEnd)}},
      {"VT220 editing keys",
       {"\x1b[1~\x1b[2~\x1b[3~\x1b[4~\x1b[5~\x1b[6~"},
       {Ext(kScanHome), Ext(kScanIns), Ext(kScanDel), Ext(kScanEnd), Ext(kScanPgUp),
        Ext(kScanPgDn)}},
      {"rxvt Home and End", {"\x1b[7~\x1b[8~"}, {Ext(kScanHome), Ext(kScanEnd)}},
      {"F1..F4 as SS3",
       {"\x1bOP\x1bOQ\x1bOR\x1bOS"},
       {Ext(kScanF1), Ext(kScanF2), Ext(kScanF3), Ext(kScanF4)}},
      {"F1..F12 as CSI numbers",
       {"\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~"
        "\x1b[23~\x1b[24~"},
       {Ext(kScanF1), Ext(kScanF2), Ext(kScanF3), Ext(kScanF4), Ext(kScanF5), Ext(kScanF6),
        Ext(kScanF7), Ext(kScanF8), Ext(kScanF9), Ext(kScanF10), Ext(kScanF11), Ext(kScanF12)}},
      {"Linux console F1..F5",
       {"\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E"},
       {Ext(kScanF1), Ext(kScanF2), Ext(kScanF3), Ext(kScanF4), Ext(kScanF5)}},
      {"Shift-Tab", {"\x1b[Z"}, {Ext(kScanShiftTab)}},
      {"modifiers give the PC's own codes: Ctrl+Up, Alt+Left, Shift+F1, Ctrl+PgUp, Shift+F2",
       {"\x1b[1;5A\x1b[1;3D\x1b[1;2P\x1b[5;5~\x1bO2Q"},
       {Ext(0x8D), Ext(0x9B), Ext(0x54), Ext(0x84), Ext(0x55)}},
      {"rxvt: Shift+Up and Shift+Del are plain, Ctrl+Left, Ctrl+PgUp, Ctrl+Shift+Ins",
       {"\x1b[a\x1bOd\x1b[3$\x1b[5^\x1b[2@"},
       {Ext(kScanUp), Ext(0x73), Ext(kScanDel), Ext(0x84), Ext(0x92)}},
      {"application keypad",
       {"\x1bOp\x1bOy\x1bOM\x1bOk\x1bOm\x1bOn\x1bOj\x1bOo\x1bOX\x1bOI\x1bO5l"},
       Cat({Text("09"), {Ch(kKeyEnter)}, Text("+-.*/="), {Ch(kKeyTab)}, Text(",")})},
      // Both forms of a terminal's (or tmux's) extended keys: xterm's modifyOtherKeys
      // (CSI 27;m;c~) and CSI c;m u.
      {"keys reported with a code: Ctrl+a, Alt+P twice, Alt+W, Shift-Tab, a",
       {"\x1b[27;5;97~\x1b[112;3u\x1b[27;3;112~\x1b[27;3;119~\x1b[9;2u\x1b[97u"},
       {Ch(1), Ext(kScanAltP), Ext(kScanAltP), Ext(kScanAltW), Ext(kScanShiftTab), Ch('a')}},
  });
}

TEST(KeyDecoder, Utf8AndMetaBytes) {
  RunCases({
      {"characters of the code page", {"\xc3\xa9\xc3\xbc\xc2\xa3"}, {Ch(130), Ch(129), Ch(156)}},
      {"characters the code page lacks are dropped",
       {"a\xe2\x82\xac\xf0\x9f\x98\x80z"},
       Text("az")},
      {"a lead byte before a non-continuation is meta",
       {"\xc3"
        "a"},
       {Ext(kScanAltC), Ch('a')}},
      {"a lead byte at the time-out is meta", {"\xf0"}, {Ext(kScanAltP)}},
      {"a byte no UTF-8 character starts with is meta at once",
       {"\xf7q"},
       {Ext(kScanAltW), Ch('q')}},
      {"a character cut off by the time-out is dropped", {"\xe2\x82", "x"}, Text("x")},
      {"a character cut off by another byte is dropped", {"\xe2\x82x"}, Text("x")},
      {"an overlong form is no character", {"\xe0\x80"}, {}},
      {"meta digit", {"\xb1"}, {Ext(kScanAlt1)}},
  });
}

TEST(KeyDecoder, InAnEightBitLocaleEveryByteAbove127IsACharacter) {
  // Latin-1: each byte is the code point of the same number.
  std::vector<char32_t> latin1;
  for (char32_t c = 0x80; c <= 0xFF; ++c) latin1.push_back(c);
  KeyDecoder decoder;
  decoder.SetInputEncoding(MakeInputEncoding(latin1));
  // o-grave, eth (not in the code page: dropped), the division sign, a C1 control: never the
  // Alt keys (Alt+R, Alt+P, Alt+W) that an ASCII locale makes of them. UTF-8's two bytes of
  // e-acute are two Latin-1 characters the code page lacks. Esc-prefixed Alt still works.
  EXPECT_EQ(Decode(decoder, {"\xf2\xf0\xf7\x9b", "\xc3\xa9", "\x1bp\xe9"}),
            (Keys{Ch(0x95), Ch(0xF6), Ext(kScanAltP), Ch(0x82)}));
}

TEST(KeyDecoder, BracketedPasteArrivesAsTypedKeys) {
  RunCases({
      {"markers stripped, line ends as Enter",
       {"\x1b[200~ab\r\nc\nd\xc3\xa9\x1b[201~\r\n"},
       Cat({Text("ab"),
            {Ch(kKeyEnter)},
            Text("c"),
            {Ch(kKeyEnter)},
            Text("d"),
            {Ch(130), Ch(kKeyEnter), Ch(kKeyEnter)}})},
  });
}

TEST(KeyDecoder, ReportsAndUnknownSequencesAreSwallowed) {
  RunCases({
      {"focus events", {"\x1b[I\x1b[Ok"}, Text("k")},
      {"cursor position report", {"\x1b[12;40Rk"}, Text("k")},
      {"device attributes", {"\x1b[?62;22ck\x1b[>41;330;0ck"}, Text("kk")},
      {"SGR mouse", {"\x1b[<0;10;5M\x1b[<0;10;5mk"}, Text("k")},
      {"classic mouse with raw bytes", {"\x1b[M !!k\x1b[M\xff\x80\x7fk"}, Text("kk")},
      // Never one whose bytes are control bytes: the key after CSI M comes through.
      {"CSI M before a key", {"\x1b[M\x1b[Ak\x1b[M\rk"}, {Ext(kScanUp), Ch('k'), Ch(kKeyEnter), Ch('k')}},
      {"unknown numbered key", {"\x1b[99~k"}, Text("k")},
      {"unknown final byte and many fields", {"\x1b[1;2;3;4;5;6;7;8;9;10xk"}, Text("k")},
      {"mode report with intermediates", {"\x1b[?1;2$yk\x1b[2;1$yk"}, Text("kk")},
      {"OSC answer ended by ST and by BEL",
       {"\x1b]11;rgb:0000/0000/0000\x1b\\k\x1b]0;t\x07k"},
       Text("kk")},
      {"unknown SS3", {"\x1bOzk"}, Text("k")},
      {"a sequence cut short by Enter", {"\x1b[1\rx"}, {Ch(kKeyEnter), Ch('x')}},
      {"a sequence cut short by the time-out", {"\x1b[1;", "x"}, Text("x")},
      {"an OSC cut short by the time-out", {"\x1b]11;rgb:00", "x"}, Text("x")},
      {"an over-long sequence", {"\x1b[" + std::string(100, '1') + "Ax"}, Text("x")},
  });
}

// What a late answer is kept as: its kind and its number or text ("style 2", "version x").
std::string Described(const TerminalAnswer& answer) {
  switch (answer.kind) {
    case TerminalAnswer::Kind::kCursorStyle:
      return "style " + std::to_string(answer.number);
    case TerminalAnswer::Kind::kVersion:
      return "version " + answer.text;
    case TerminalAnswer::Kind::kCursorColour:
      return "colour " + answer.text;
    case TerminalAnswer::Kind::kMode:
      return "mode " + std::to_string(answer.numbers[0]) + " " + std::to_string(answer.numbers[1]);
    case TerminalAnswer::Kind::kDa1:
    case TerminalAnswer::Kind::kDa2:
      return answer.kind == TerminalAnswer::Kind::kDa1 ? "DA1" : "DA2";
  }
  return "";
}

TEST(KeyDecoder, LateAnswersAreKeptNeverKeys) {
  struct AnswerCase {
    const char* what;
    std::vector<std::string> reads;  // split where the terminal's answer may be split
    Keys keys;
    std::vector<std::string> answers;
  };
  const AnswerCase cases[] = {
      {"an answer between keys", {"a\x1bP1$r2 q\x1b\\b"}, Text("ab"), {"style 2"}},
      {"split inside", {"\x1bP1", "$", "r4 q\x1b", "\\k"}, Text("k"), {"style 4"}},
      {"two answers, one refused",
       {"\x1bP0$r\x1b\\\x1bP>|xterm(390)\x1b\\"},
       {},
       {"style -1", "version xterm(390)"}},
      {"ended by BEL", {"\x1bP1$r0 q\x07"}, {}, {"style 0"}},
      {"cancelled by CAN: nothing kept", {"\x1bP1$r2\x18k"}, Text("k"), {}},
      {"cut short by an Esc sequence", {"\x1bP1$r2\x1b[Ak"}, {Ext(kScanUp), Ch('k')}, {}},
      {"too long to be an answer", {"\x1bP1$r" + std::string(300, 'x') + "\x1b\\k"}, Text("k"), {}},
      {"answers in control sequences and OSC",
       {"\x1b[?1036;2$y\x1b[>41;379;0c\x1b]12;rgb:0/0/0\x07\x1b[?64;1c"},
       {},
       {"mode 1036 2", "DA2", "colour rgb:0/0/0", "DA1"}},
      // A lead byte the tokenizer gives back with the Esc that cut a mouse report short is
      // followed by the Esc's sequence, not by the rest of a character: the bytes after the
      // Esc are no answer.
      {"a lead byte before an Esc given back together",
       {"\x1b[M\xd4\x1b\x8a[?c"},
       Cat({{Ext(kScanAltT), Ch(0x1b)}, Text("[?c")}),
       {}},
      // Esc P before anything else is Alt+P, as an Esc-prefixed terminal sends it.
      {"Alt+P", {"\x1bPk"}, {Ext(kScanAltP), Ch('k')}, {}},
      {"Alt+P alone", {"\x1bP"}, {Ext(kScanAltP)}, {}},
  };
  for (const AnswerCase& c : cases) {
    SCOPED_TRACE(c.what);
    KeyDecoder decoder;
    Keys keys;
    // Pieces of one answer come without a time-out between them: the caller waits longer
    // inside a string.
    for (const std::string& read : c.reads) {
      for (char byte : read) decoder.Add(static_cast<std::uint8_t>(byte), keys);
      if (decoder.Pending() && !decoder.InString()) decoder.Timeout(keys);
    }
    EXPECT_FALSE(decoder.Pending());
    EXPECT_EQ(keys, c.keys);
    std::vector<std::string> answers;
    for (TerminalAnswer answer; decoder.TakeAnswer(answer);) answers.push_back(Described(answer));
    EXPECT_EQ(answers, c.answers);
  }
}

TEST(KeyDecoder, WaitsForTheRestOfASequenceSplitAcrossAdds) {
  KeyDecoder decoder;
  Keys keys;
  decoder.Add(0x1B, keys);
  EXPECT_TRUE(decoder.Pending());
  decoder.Add('[', keys);
  decoder.Add('1', keys);
  decoder.Add('5', keys);
  EXPECT_TRUE(decoder.Pending());
  EXPECT_TRUE(keys.empty());
  decoder.Add('~', keys);
  EXPECT_FALSE(decoder.Pending());
  EXPECT_EQ(keys, Keys{Ext(kScanF5)});

  // A lone Esc stays undecided until the time-out.
  keys.clear();
  decoder.Add(0x1B, keys);
  EXPECT_TRUE(keys.empty());
  decoder.Timeout(keys);
  EXPECT_EQ(keys, Keys{Ch(kKeyEsc)});
  EXPECT_FALSE(decoder.Pending());
  decoder.Timeout(keys);  // nothing pending: nothing happens
  EXPECT_EQ(keys, Keys{Ch(kKeyEsc)});
}

TEST(KeyDecoder, HoldsABoundedNumberOfBytesOfHostileInput) {
  KeyDecoder decoder;
  Keys keys;
  const std::string hostile = "\x1b[" + std::string(5000, ';') + "\x1bO" + std::string(5000, '9') +
                              "\x1b]" + std::string(5000, 'x');
  for (char c : hostile) {
    decoder.Add(static_cast<std::uint8_t>(c), keys);
    ASSERT_LE(decoder.PendingBytes(), KeyDecoder::kMaxPending);
  }
  EXPECT_TRUE(keys.empty());
  decoder.Timeout(keys);
  decoder.Add('k', keys);
  EXPECT_EQ(keys, Text("k"));
}

TEST(KeyDecoder, ExtraSequencesComeFirst) {
  KeyDecoder decoder({{"\x1bOw", Ext(kScanEnd)},
                      {"\x1b[Ax", Ext(kScanF12)},
                      {"", Ext(kScanF1)},
                      {"q", Ext(kScanF1)},
                      {"\x1b" + std::string(40, '1'), Ext(kScanF1)}});
  decoder.AddSequence("\x1b[[Z", Ext(kScanF11));
  const std::vector<std::pair<std::vector<std::string>, Keys>> cases = {
      {{"\x1bOw"}, {Ext(kScanEnd)}},           // overrides the keypad's 7
      {{"\x1bOx"}, Text("8")},                 // the built-in form still works
      {{"\x1b[Ax"}, {Ext(kScanF12)}},          // longer than a complete built-in form
      {{"\x1b[A"}, {Ext(kScanUp)}},            // which the time-out decides
      {{"\x1b[Ay"}, {Ext(kScanUp), Ch('y')}},  // or a byte that does not follow
      {{"\x1b[[Z"}, {Ext(kScanF11)}},          // added later
      {{"q\x1b"
        "1"},
       {Ch('q'), Ext(kScanAlt1)}},  // sequences without Esc or too long: ignored
  };
  for (const auto& [chunks, want] : cases) {
    SCOPED_TRACE(EscapedBytes(chunks[0]));
    EXPECT_EQ(Decode(decoder, chunks), want);
  }
}

}  // namespace
}  // namespace quorrand
