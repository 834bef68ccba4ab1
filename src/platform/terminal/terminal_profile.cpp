#include "platform/terminal/terminal_profile.h"

#include <string_view>

namespace quorrand {
namespace {

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

}  // namespace

ColourDepth ChooseColourDepth(const TerminalFacts& facts) {
  if (facts.no_color || facts.colours < 8) return ColourDepth::kMonochrome;
  if (facts.colorterm == "truecolor" || facts.colorterm == "24bit") {
    return ColourDepth::kTrueColour;
  }
  if (facts.colours >= 256) return ColourDepth::kPalette256;
  if (facts.colours >= 16) return ColourDepth::kAnsi16;
  return ColourDepth::kAnsi8;
}

bool BlinksText(const TerminalFacts& facts) {
  if (facts.kitty || facts.vte || facts.konsole) return false;
  const std::string_view term = facts.term;
  return !(Contains(term, "kitty") || StartsWith(term, "vte") || StartsWith(term, "gnome") ||
           StartsWith(term, "konsole"));
}

bool TakesCursorShapes(const TerminalFacts& facts) {
  if (facts.has_cursor_style || facts.kitty || facts.vte || facts.konsole) return true;
  static constexpr std::string_view kKnown[] = {"xterm",     "screen", "tmux",    "rxvt",  "kitty",
                                                "alacritty", "foot",   "wezterm", "vte",   "gnome",
                                                "konsole",   "st-",    "contour", "mintty"};
  for (std::string_view prefix : kKnown) {
    if (StartsWith(facts.term, prefix)) return true;
  }
  return Contains(facts.term, "kitty");
}

TerminalProfile MakeTerminalProfile(const TerminalFacts& facts) {
  TerminalProfile profile;
  profile.depth = ChooseColourDepth(facts);
  profile.blink = BlinksText(facts);
  profile.cursor_shapes = TakesCursorShapes(facts);
  // Line drawing needs both the map and the switches in and out of it.
  const bool line_drawing = !facts.acsc.empty() && !facts.smacs.empty() && !facts.rmacs.empty();
  profile.glyphs = MakeGlyphSet(facts.encoding, line_drawing ? facts.acsc : std::string());
  if (line_drawing) {
    profile.enter_line_drawing = facts.smacs;
    profile.exit_line_drawing = facts.rmacs;
  }
  if (!facts.civis.empty()) profile.cursor_invisible = facts.civis;
  if (!facts.cnorm.empty()) profile.cursor_visible = facts.cnorm;
  if (!facts.clear.empty()) profile.clear_screen = facts.clear;
  return profile;
}

}  // namespace quorrand
