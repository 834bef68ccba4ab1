#include "platform/terminal/drawing/terminal_glyphs.h"

#include <cctype>

#include "platform/box_lines.h"
#include "platform/cp437.h"

namespace quorrand {
namespace {

// Lines leaving a box-drawing cell, as bits.
enum : unsigned { kUp = 1, kDown = 2, kLeft = 4, kRight = 8, kDouble = 16 };

// The lines of box-drawing character `ch` as bits (kDouble: a horizontal line is double).
constexpr unsigned BoxLines(std::uint8_t ch) {
  const BoxArms arms = BoxArmsOf(ch);
  return (arms.up != 0 ? kUp : 0u) | (arms.down != 0 ? kDown : 0u) |
         (arms.left != 0 ? kLeft : 0u) | (arms.right != 0 ? kRight : 0u) |
         (arms.left == 2 || arms.right == 2 ? kDouble : 0u);
}

// The VT100 line-drawing character for a set of lines (0 when there is none).
char AcsForLines(unsigned lines) {
  switch (lines & ~kDouble) {
    case kUp | kDown:
      return 'x';
    case kLeft | kRight:
      return 'q';
    case kDown | kRight:
      return 'l';
    case kDown | kLeft:
      return 'k';
    case kUp | kRight:
      return 'm';
    case kUp | kLeft:
      return 'j';
    case kUp | kDown | kRight:
      return 't';
    case kUp | kDown | kLeft:
      return 'u';
    case kDown | kLeft | kRight:
      return 'w';
    case kUp | kLeft | kRight:
      return 'v';
    case kUp | kDown | kLeft | kRight:
      return 'n';
    default:
      return 0;
  }
}

char AsciiForLines(unsigned lines) {
  switch (lines & ~kDouble) {
    case kUp | kDown:
      return '|';
    case kLeft | kRight:
      return (lines & kDouble) ? '=' : '-';
    default:
      return '+';
  }
}

// ASCII look-alikes of the characters outside ASCII and the box-drawing range, and the VT100
// line-drawing character that shows some of them better (0 for none).
struct Fallback {
  char ascii;
  char acs;
};

Fallback FallbackFor(std::uint8_t ch) {
  static constexpr char kControlPictures[32 + 1] = " oo****oooooodd*><|!PS-|^v><L-^v";
  static constexpr char kAccented[48 + 1] = "CueaaaaceeeiiiAAEaAooouuyOUcLYPfaiounNao?--//!<>";
  static constexpr char kGreekAndMaths[32 + 1] = "aBGpEsutOOOd8oen=+><||/~o..vn2# ";
  if (ch < 32) {
    switch (ch) {
      case 4:
        return {'*', '`'};  // diamond
      case 7:
        return {'o', '~'};  // bullet
      case 24:
        return {'^', '-'};  // arrows
      case 25:
        return {'v', '.'};
      case 26:
        return {'>', '+'};
      case 27:
        return {'<', ','};
      default:
        return {kControlPictures[ch], 0};
    }
  }
  if (ch == 127) return {'^', 0};
  if (ch >= 128 && ch < 176) {
    return {kAccented[ch - 128], ch == 156 ? '}' : '\0'};  // 156 is the pound sign
  }
  if (ch >= 176 && ch <= 178) return {'#', 'a'};                     // shades: checker board
  if (ch >= 219 && ch <= 223) return {'#', ch == 219 ? '0' : '\0'};  // blocks
  if (ch >= 224) {
    switch (ch) {
      case 227:
        return {'p', '{'};  // pi
      case 241:
        return {'+', 'g'};  // plus-minus
      case 242:
        return {'>', 'z'};  // greater or equal
      case 243:
        return {'<', 'y'};  // less or equal
      case 248:
        return {'o', 'f'};  // degree
      case 249:
        return {'.', '~'};  // bullet operator
      default:
        return {kGreekAndMaths[ch - 224], 0};
    }
  }
  return {static_cast<char>(ch), 0};
}

// The terminal's byte for VT100 line-drawing character `vt100`, or 0 when it has none.
char MapAcs(std::string_view acsc, char vt100) {
  for (std::size_t i = 0; i + 1 < acsc.size(); i += 2) {
    if (acsc[i] == vt100) return acsc[i + 1];
  }
  return 0;
}

}  // namespace

GlyphSet MakeGlyphSet(GlyphEncoding encoding, std::string_view acsc) {
  GlyphSet set;
  for (int i = 0; i < 256; ++i) {
    const auto ch = static_cast<std::uint8_t>(i);
    const auto index = static_cast<std::size_t>(i);
    const char32_t code_point = Cp437ToUnicode(ch);
    if (encoding == GlyphEncoding::kUtf8) {
      AppendUtf8(set.text[index], code_point);
      continue;
    }
    if (code_point >= 0x20 && code_point < 0x7F) {
      set.text[index] = std::string(1, static_cast<char>(code_point));
      continue;
    }
    if (encoding == GlyphEncoding::kLatin1 && code_point >= 0xA0 && code_point <= 0xFF) {
      set.text[index] = std::string(1, static_cast<char>(code_point));
      continue;
    }
    char ascii;
    char acs;
    if (ch >= kFirstBoxLine && ch <= kLastBoxLine) {
      const unsigned lines = BoxLines(ch);
      ascii = AsciiForLines(lines);
      acs = AcsForLines(lines);
    } else {
      const Fallback fallback = FallbackFor(ch);
      ascii = fallback.ascii;
      acs = fallback.acs;
    }
    const char mapped = acs != 0 ? MapAcs(acsc, acs) : '\0';
    if (mapped != 0) {
      set.text[index] = std::string(1, mapped);
      set.line_drawing[index] = true;
    } else {
      set.text[index] = std::string(1, ascii);
    }
  }
  return set;
}

std::string NormalizedCodeset(std::string_view codeset) {
  std::string name;
  for (char c : codeset) {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
  }
  return name;
}

GlyphEncoding EncodingOfCodeset(std::string_view codeset) {
  const std::string name = NormalizedCodeset(codeset);
  if (name == "UTF8") return GlyphEncoding::kUtf8;
  if (name == "ISO88591" || name == "LATIN1") return GlyphEncoding::kLatin1;
  return GlyphEncoding::kAscii;
}

}  // namespace quorrand
