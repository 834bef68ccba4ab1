#include "platform/terminal/terminal_colours.h"

#include <array>

namespace quorrand {
namespace {

constexpr std::array<Rgb, 16> kVgaPalette = {{
    {0x00, 0x00, 0x00},
    {0x00, 0x00, 0xAA},
    {0x00, 0xAA, 0x00},
    {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00},
    {0xAA, 0x00, 0xAA},
    {0xAA, 0x55, 0x00},
    {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55},
    {0x55, 0x55, 0xFF},
    {0x55, 0xFF, 0x55},
    {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55},
    {0xFF, 0x55, 0xFF},
    {0xFF, 0xFF, 0x55},
    {0xFF, 0xFF, 0xFF},
}};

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

std::string AttrSgr(ScreenAttr attr, ColourDepth depth, bool blink) {
  const int fg = attr & 0x0F;
  const int bg = (attr >> 4) & 0x07;
  const bool blinking = blink && (attr & 0x80) != 0;
  std::string out = "\x1b[0";
  if (depth == ColourDepth::kMonochrome) {
    // As the monochrome adapter shows attributes: a light background is reverse video, a
    // bright foreground is high intensity, blue is underline.
    if (fg & 0x08) out += ";1";
    if ((fg & 0x07) == 1) out += ";4";
    if (blinking) out += ";5";
    if (bg == 7) out += ";7";
    out += 'm';
    return out;
  }
  if (blinking) out += ";5";
  switch (depth) {
    case ColourDepth::kAnsi8:
      if (fg & 0x08) out += ";1";
      [[fallthrough]];
    case ColourDepth::kAnsi16:
      // ANSI numbers red as 1 and blue as 4: the PC's order is the other way round.
      {
        static constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
        const bool bright = depth == ColourDepth::kAnsi16 && (fg & 0x08) != 0;
        out += ';' + std::to_string((bright ? 90 : 30) + kAnsi[fg & 7]);
        out += ';' + std::to_string(40 + kAnsi[bg]);
      }
      break;
    case ColourDepth::kPalette256: {
      // The sixteen colours' entries, worked out once: every cell drawn needs two of them.
      static const std::array<int, 16> kNearest = [] {
        std::array<int, 16> nearest{};
        for (int colour = 0; colour < 16; ++colour) {
          nearest[static_cast<std::size_t>(colour)] = NearestPaletteIndex(VgaColour(colour));
        }
        return nearest;
      }();
      out += ";38;5;" + std::to_string(kNearest[static_cast<std::size_t>(fg & 15)]);
      out += ";48;5;" + std::to_string(kNearest[static_cast<std::size_t>(bg & 15)]);
      break;
    }
    case ColourDepth::kTrueColour:
      AppendRgb(out, ";38;2;", VgaColour(fg));
      AppendRgb(out, ";48;2;", VgaColour(bg));
      break;
    case ColourDepth::kMonochrome:
      break;
  }
  out += 'm';
  return out;
}

}  // namespace quorrand
