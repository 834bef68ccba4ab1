#include "platform/terminal/terminal_plan.h"

#include <string_view>

#include "platform/pc_keys.h"

namespace quorrand {
namespace {

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// The terminfo capabilities of the keys the program knows, and the PC key each one is.
struct KeyCapability {
  const char* name;
  KeyStroke key;
};
constexpr KeyCapability kKeyCapabilities[] = {
    {"kcuu1", {0, kScanUp}},    {"kcud1", {0, kScanDown}},    {"kcub1", {0, kScanLeft}},
    {"kcuf1", {0, kScanRight}}, {"khome", {0, kScanHome}},    {"kend", {0, kScanEnd}},
    {"kich1", {0, kScanIns}},   {"kdch1", {0, kScanDel}},     {"kpp", {0, kScanPgUp}},
    {"knp", {0, kScanPgDn}},    {"kcbt", {0, kScanShiftTab}}, {"kf1", {0, kScanF1}},
    {"kf2", {0, kScanF2}},      {"kf3", {0, kScanF3}},        {"kf4", {0, kScanF4}},
    {"kf5", {0, kScanF5}},      {"kf6", {0, kScanF6}},        {"kf7", {0, kScanF7}},
    {"kf8", {0, kScanF8}},      {"kf9", {0, kScanF9}},        {"kf10", {0, kScanF10}},
    {"kf11", {0, kScanF11}},    {"kf12", {0, kScanF12}},
};

// One mode the program puts the terminal in for its run: the bytes that enter it and the
// bytes that leave it (empty where there is nothing to undo).
struct Mode {
  std::string enter;
  std::string leave;
};

// The program's modes in the order they are entered; they are left in reverse order. A new
// mode (one the terminal must be given back without) goes here.
std::vector<Mode> ProgramModes(const TerminalFacts& facts, const TerminalProfile& profile) {
  const std::string smcup = facts.String("smcup");
  return {
      {facts.String("enacs"), ""},  // the line-drawing set made available
      // The alternate screen; without one the program's screen is cleared away at the end.
      {smcup, smcup.empty() ? profile.clear_screen : facts.String("rmcup")},
      {facts.String("smkx"), facts.String("rmkx")},  // the keypad in application mode
      {"\x1b[?1036h", "\x1b[?1036l"},                // the Meta key as an Esc prefix (xterm)
      {"\x1b[?2004h", "\x1b[?2004l"},                // bracketed paste
      {facts.String("rmam"), facts.String("smam")},  // no automatic margins
  };
}

// What frames change on their way, put back before the modes are left. CAN first ends any
// sequence that a frame cut short by a signal left open; then the end of synchronized output,
// in case it was cut inside one; then the colours, the character set, the cursor's shape and
// its visibility.
std::string FrameReset(const TerminalFacts& facts, const TerminalProfile& profile) {
  std::string reset = "\x18\x1b[?2026l\x1b[0m" + profile.exit_line_drawing;
  if (profile.cursor_shapes) {
    const std::string cursor_reset = facts.String("Se");
    reset += cursor_reset.empty() ? "\x1b[0 q" : cursor_reset;
  }
  return reset + profile.cursor_visible;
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
  // The rxvt family takes SGR 5 as a bright background where the cell has a colour.
  return !(Contains(term, "kitty") || StartsWith(term, "vte") || StartsWith(term, "gnome") ||
           StartsWith(term, "konsole") || StartsWith(term, "rxvt"));
}

bool TakesCursorShapes(const TerminalFacts& facts) {
  if (!facts.String("Ss").empty() || facts.kitty || facts.vte || facts.konsole) return true;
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
  // Only the form of rep that the renderer writes itself: the character, then CSI count-1 b.
  profile.repeat = facts.String("rep") == "%p1%c\x1b[%p2%{1}%-%db";
  // Line drawing needs both the map and the switches in and out of it.
  const std::string acsc = facts.String("acsc");
  const std::string smacs = facts.String("smacs");
  const std::string rmacs = facts.String("rmacs");
  const bool line_drawing = !acsc.empty() && !smacs.empty() && !rmacs.empty();
  profile.glyphs = MakeGlyphSet(facts.encoding, line_drawing ? acsc : std::string());
  if (line_drawing) {
    profile.enter_line_drawing = smacs;
    profile.exit_line_drawing = rmacs;
  }
  if (const std::string civis = facts.String("civis"); !civis.empty()) {
    profile.cursor_invisible = civis;
  }
  if (const std::string cnorm = facts.String("cnorm"); !cnorm.empty()) {
    profile.cursor_visible = cnorm;
  }
  if (const std::string clear = facts.String("clear"); !clear.empty()) {
    profile.clear_screen = clear;
  }
  return profile;
}

TerminalPlan MakeTerminalPlan(const TerminalFacts& facts) {
  TerminalPlan plan;
  if (facts.String("cup").empty()) {
    plan.refusal = "quorrand: the terminal type '" + facts.term + "' cannot place the cursor";
    return plan;
  }
  plan.profile = MakeTerminalProfile(facts);

  const std::vector<Mode> modes = ProgramModes(facts, plan.profile);
  plan.restore = FrameReset(facts, plan.profile);
  for (const Mode& mode : modes) plan.setup += mode.enter;
  for (auto mode = modes.rbegin(); mode != modes.rend(); ++mode) plan.restore += mode->leave;
  plan.alternate_screen = !facts.String("smcup").empty();

  for (const KeyCapability& key : kKeyCapabilities) {
    const std::string sequence = facts.String(key.name);
    if (!sequence.empty()) plan.keys.emplace_back(sequence, key.key);
  }
  plan.input_encoding = facts.encoding;
  if (const std::string bel = facts.String("bel"); !bel.empty()) plan.bell = bel;
  // Over a remote login the bell reaches the user; this machine's audio device does not.
  plan.local_sound = !facts.remote;
  plan.columns = facts.columns;
  plan.lines = facts.lines;
  return plan;
}

}  // namespace quorrand
