#include "platform/terminal/drawing/terminal_colours.h"

#include <array>

#include "platform/terminal/drawing/terminal_sequences.h"

namespace quorrand {
namespace {

// The levels of each axis of the 6x6x6 colour cube (entries 16..231).
constexpr std::array<int, 6> kCubeLevels = {0x00, 0x5F, 0x87, 0xAF, 0xD7, 0xFF};

Rgb PaletteColour(int index) {
  if (index >= 232) {
    const auto grey = static_cast<std::uint8_t>(8 + 10 * (index - 232));
    return {grey, grey, grey};
  }
  const int cube = index - 16;
  return {static_cast<std::uint8_t>(kCubeLevels[static_cast<std::size_t>(cube / 36)]),
          static_cast<std::uint8_t>(kCubeLevels[static_cast<std::size_t>(cube / 6 % 6)]),
          static_cast<std::uint8_t>(kCubeLevels[static_cast<std::size_t>(cube % 6)])};
}

int DistanceSquared(Rgb a, Rgb b) {
  const int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
  return dr * dr + dg * dg + db * db;
}

void AppendRgb(std::string& out, const char* prefix, Rgb c) {
  out += prefix;
  out += std::to_string(c.r) + ';' + std::to_string(c.g) + ';' + std::to_string(c.b);
}

}  // namespace

Rgb VgaColour(int colour) {
  return kVgaPalette[static_cast<std::size_t>(colour & 15)];
}

int NearestPaletteIndex(Rgb colour) {
  int best = 16;
  int best_distance = DistanceSquared(colour, PaletteColour(16));
  for (int index = 17; index < 256; ++index) {
    const int distance = DistanceSquared(colour, PaletteColour(index));
    if (distance < best_distance) {
      best = index;
      best_distance = distance;
    }
  }
  return best;
}

namespace {

// How an attribute looks at a colour depth, part by part: each part has an SGR of its own.
struct SgrLook {
  bool bold = false, underline = false, blink = false, reverse = false;
  bool faint = false;  // only in monochrome, never with bold
  std::string fg, bg;  // the colour parameters ("38;5;227"), empty in monochrome
};

SgrLook LookOf(int cell_look, ColourDepth depth, bool blink) {
  const int fg = AttrForeground(cell_look);
  const int bg = AttrBackground(cell_look);
  const bool never_bold = (cell_look & kGlyphNeverBold) != 0;
  SgrLook look;
  look.blink = blink && AttrBlinks(cell_look);
  switch (depth) {
    case ColourDepth::kMonochrome:
      // As the monochrome adapter shows attributes: a bright foreground is high intensity,
      // blue is underline, a light background is reverse video. Light grey and cyan count as
      // light: cyan marks the menu bar's selection. A black background behind a foreground
      // that is not bright is faint: that is a shadow, which would otherwise look like the
      // backdrop.
      look.bold = (fg & 0x08) != 0 && !never_bold;
      look.faint = (fg & 0x08) == 0 && bg == 0;
      look.underline = (fg & 0x07) == 1;
      look.reverse = bg == 7 || bg == 3;
      break;
    case ColourDepth::kAnsi8:
    case ColourDepth::kAnsi16: {
      // ANSI numbers red as 1 and blue as 4: the PC's order is the other way round.
      static constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
      const bool bright = (fg & 0x08) != 0;
      look.bold = depth == ColourDepth::kAnsi8 && bright && !never_bold;
      const bool bright_colour = depth == ColourDepth::kAnsi16 && bright;
      look.fg = std::to_string((bright_colour ? 90 : 30) + kAnsi[fg & 7]);
      look.bg = std::to_string(40 + kAnsi[bg]);
      break;
    }
    case ColourDepth::kPalette256: {
      // The sixteen colours' entries, worked out once: every cell drawn needs two of them.
      static const std::array<int, 16> kNearest = [] {
        std::array<int, 16> nearest{};
        for (int colour = 0; colour < 16; ++colour) {
          nearest[static_cast<std::size_t>(colour)] = NearestPaletteIndex(VgaColour(colour));
        }
        return nearest;
      }();
      look.fg = "38;5;" + std::to_string(kNearest[static_cast<std::size_t>(fg)]);
      look.bg = "48;5;" + std::to_string(kNearest[static_cast<std::size_t>(bg)]);
      break;
    }
    case ColourDepth::kTrueColour:
      AppendRgb(look.fg, "38;2;", VgaColour(fg));
      AppendRgb(look.bg, "48;2;", VgaColour(bg));
      break;
  }
  return look;
}

std::string FullSgr(const SgrLook& look, ColourDepth depth, bool reset_apart) {
  if (reset_apart && depth != ColourDepth::kMonochrome) {
    // The reset alone, then the rest without the 0 and its semicolon.
    const std::string joined = FullSgr(look, depth, false);
    return std::string(kCsiPrefix) + "0m" + std::string(kCsiPrefix) +
           joined.substr(kCsiPrefix.size() + 2);
  }
  std::string out(kCsiPrefix);
  out += '0';
  if (depth == ColourDepth::kMonochrome) {
    if (look.bold) out += ";1";
    if (look.faint) out += ";2";
    if (look.underline) out += ";4";
    if (look.blink) out += ";5";
    if (look.reverse) out += ";7";
  } else {
    if (look.blink) out += ";5";
    if (look.bold) out += ";1";
    out += ';' + look.fg + ';' + look.bg;
  }
  return out + 'm';
}

}  // namespace

std::string AttrSgr(int look, ColourDepth depth, bool blink, bool reset_apart) {
  return FullSgr(LookOf(look, depth, blink), depth, reset_apart);
}

std::string AttrSgrChange(int from, int to, ColourDepth depth, bool blink, bool reset_apart) {
  const SgrLook was = LookOf(from, depth, blink), next = LookOf(to, depth, blink);
  std::string parts;
  const auto part = [&parts](bool changed, const std::string& sgr) {
    if (!changed) return;
    if (!parts.empty()) parts += ';';
    parts += sgr;
  };
  // SGR 22 ends both bold and faint.
  if (was.bold != next.bold || was.faint != next.faint) {
    const bool either = was.bold || was.faint;
    part(either, "22");
    part(next.bold, "1");
    part(next.faint, "2");
  }
  part(was.underline != next.underline, next.underline ? "4" : "24");
  part(was.blink != next.blink, next.blink ? "5" : "25");
  part(was.reverse != next.reverse, next.reverse ? "7" : "27");
  part(was.fg != next.fg, next.fg);
  part(was.bg != next.bg, next.bg);
  if (parts.empty()) return parts;
  std::string change = std::string(kCsiPrefix) + parts + 'm';
  std::string full = FullSgr(next, depth, reset_apart);
  return full.size() < change.size() ? full : change;
}

}  // namespace quorrand
