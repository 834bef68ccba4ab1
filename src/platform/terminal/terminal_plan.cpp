#include "platform/terminal/terminal_plan.h"

#include <algorithm>
#include <cstdio>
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

// Terminals known to answer the DECRQSS question for the cursor shape (or to ignore it without
// showing anything) and to take the cursor's colour (OSC 12, given back by OSC 112).
bool AnswersStatusQueries(const TerminalFacts& facts) {
  if (facts.multiplexer) return false;
  return IsXterm(facts) || facts.vte || facts.kitty || StartsWith(facts.term, "foot");
}

// The program talks to tmux itself (a pane of it), which keeps a palette for each pane (OSC 4
// and OSC 104) and draws it on whatever terminal it runs in.
bool IsTmux(const TerminalFacts& facts) {
  return facts.tmux && (StartsWith(facts.term, "screen") || StartsWith(facts.term, "tmux"));
}

bool IsLinuxConsole(const TerminalFacts& facts) {
  return StartsWith(facts.term, "linux") && !facts.multiplexer;
}

// The ANSI palette entry `entry` (0..15: red is 1, blue 4) holds this VGA colour.
Rgb VgaOfAnsiEntry(int entry) {
  const int pc = ((entry & 1) << 2) | (entry & 2) | ((entry & 4) >> 2) | (entry & 8);
  return VgaColour(pc);
}

// The 16 palette entries set to the VGA colours, and the user's palette given back: OSC 4 and
// OSC 104 for xterm and tmux, the console's own sequences on Linux. Nothing elsewhere.
struct PaletteMode {
  std::string set;
  std::string reset;
};
PaletteMode VgaPalette(const TerminalFacts& facts) {
  PaletteMode palette;
  if (ChooseColourDepth(facts) == ColourDepth::kMonochrome) return palette;
  char text[32];
  if (IsXterm(facts) || IsTmux(facts)) {
    palette.set = "\x1b]4";
    for (int entry = 0; entry < 16; ++entry) {
      const Rgb rgb = VgaOfAnsiEntry(entry);
      std::snprintf(text, sizeof text, ";%d;rgb:%02x/%02x/%02x", entry, rgb.r, rgb.g, rgb.b);
      palette.set += text;
    }
    palette.set += "\x1b\\";
    palette.reset = "\x1b]104\x1b\\";
  } else if (IsLinuxConsole(facts)) {
    for (int entry = 0; entry < 16; ++entry) {
      const Rgb rgb = VgaOfAnsiEntry(entry);
      std::snprintf(text, sizeof text, "\x1b]P%x%02x%02x%02x", entry, rgb.r, rgb.g, rgb.b);
      palette.set += text;
    }
    palette.reset = "\x1b]R";
  }
  return palette;
}

// The program's modes in the order they are entered; they are left in reverse order. A new
// mode (one the terminal must be given back without) goes here.
std::vector<Mode> ProgramModes(const TerminalFacts& facts, const TerminalProfile& profile) {
  const std::string smcup = facts.String("smcup");
  const PaletteMode palette = VgaPalette(facts);
  return {
      {facts.String("enacs"), ""},  // the line-drawing set made available
      // The alternate screen; without one the program's screen is cleared away at the end.
      {smcup, smcup.empty() ? profile.clear_screen : facts.String("rmcup")},
      {palette.set, palette.reset},                  // the VGA colours
      {facts.String("smkx"), facts.String("rmkx")},  // the keypad in application mode
      {"\x1b[?1036h", "\x1b[?1036l"},                // the Meta key as an Esc prefix (xterm)
      {"\x1b[?2004h", "\x1b[?2004l"},                // bracketed paste
      {facts.String("rmam"), facts.String("smam")},  // no automatic margins
  };
}

// The DEC private modes that `modes` set or reset, and the cursor's visibility that frames
// change, as "1;1036;2004;7;25": the modes saved before they change and restored after. The
// screen switches are left out: restoring one would move the cursor back to where it was saved.
std::string ChangedPrivateModes(const std::vector<Mode>& modes) {
  std::vector<std::string> numbers;
  auto add = [&](const std::string& number) {
    if (number == "47" || number == "1047" || number == "1048" || number == "1049") return;
    if (std::find(numbers.begin(), numbers.end(), number) == numbers.end()) {
      numbers.push_back(number);
    }
  };
  for (const Mode& mode : modes) {
    const std::string& text = mode.enter;
    for (std::size_t at = text.find("\x1b[?"); at != std::string::npos;
         at = text.find("\x1b[?", at + 1)) {
      const std::size_t end = text.find_first_not_of("0123456789;", at + 3);
      if (end == std::string::npos || (text[end] != 'h' && text[end] != 'l')) continue;
      const std::string list = text.substr(at + 3, end - at - 3);
      for (std::size_t from = 0; from <= list.size();) {
        const std::size_t semicolon = std::min(list.find(';', from), list.size());
        if (semicolon > from) add(list.substr(from, semicolon - from));
        from = semicolon + 1;
      }
    }
  }
  add("25");
  std::string joined;
  for (const std::string& number : numbers) joined += (joined.empty() ? "" : ";") + number;
  return joined;
}

// The modes with, where the terminal keeps them (XTSAVE and XTRESTORE), the user's private
// modes saved first and restored last.
std::vector<Mode> ModesGivenBack(const TerminalFacts& facts, const TerminalProfile& profile) {
  std::vector<Mode> modes = ProgramModes(facts, profile);
  if (IsXterm(facts)) {
    const std::string changed = ChangedPrivateModes(modes);
    modes.insert(modes.begin(), {"\x1b[?" + changed + "s", "\x1b[?" + changed + "r"});
  }
  return modes;
}

// What frames change on their way, put back before the modes are left. CAN first ends any
// sequence that a frame cut short by a signal left open; then the end of synchronized output,
// in case it was cut inside one; then the colours, the character set, the cursor's visibility,
// its shape (the user's, where the terminal said, else terminfo's reset: after the visibility,
// whose terminfo string may stop a blink) and its colour.
std::string FrameReset(const TerminalFacts& facts, const TerminalProfile& profile,
                       const TerminalAnswers& answers) {
  std::string reset = "\x18\x1b[?2026l\x1b[0m" + profile.exit_line_drawing + profile.cursor_visible;
  if (profile.cursor_shapes) {
    const std::string cursor_reset = facts.String("Se");
    if (answers.cursor_style >= 0) {
      reset += "\x1b[" + std::to_string(answers.cursor_style) + " q";
    } else {
      reset += cursor_reset.empty() ? "\x1b[0 q" : cursor_reset;
    }
  }
  if (profile.cursor_colour) reset += "\x1b]112\x1b\\";
  return reset;
}

// The restore bytes for the terminal of `facts`, drawn with `profile` in `modes`, once it gave
// `answers`: the frames' changes undone, then the modes left in reverse order.
std::string RestoreOf(const TerminalFacts& facts, const TerminalProfile& profile,
                      const std::vector<Mode>& modes, const TerminalAnswers& answers) {
  std::string restore = FrameReset(facts, profile, answers);
  for (auto mode = modes.rbegin(); mode != modes.rend(); ++mode) restore += mode->leave;
  return restore;
}

}  // namespace

ColourDepth ChooseColourDepth(const TerminalFacts& facts) {
  if (facts.no_color || facts.colours < 8) return ColourDepth::kMonochrome;
  if (facts.colorterm == "truecolor" || facts.colorterm == "24bit") {
    return ColourDepth::kTrueColour;
  }
  // The sixteen colours of xterm and tmux are the VGA ones while the program runs
  // (VgaPalette), whatever colours their terminfo entries name.
  if (IsXterm(facts) || IsTmux(facts)) return ColourDepth::kAnsi16;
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

bool IsXterm(const TerminalFacts& facts) {
  return facts.xterm && !facts.multiplexer && !StartsWith(facts.term, "screen") &&
         !StartsWith(facts.term, "tmux");
}

TerminalProfile MakeTerminalProfile(const TerminalFacts& facts) {
  TerminalProfile profile;
  profile.depth = ChooseColourDepth(facts);
  profile.blink = BlinksText(facts);
  profile.cursor_shapes = TakesCursorShapes(facts);
  // Only the form of rep that the renderer writes itself: the character, then CSI count-1 b.
  // Never through tmux or screen, whatever TERM says: they repeat ASCII characters at most.
  profile.repeat = !facts.multiplexer && facts.String("rep") == "%p1%c\x1b[%p2%{1}%-%db";
  // Most terminals that take rep repeat only ASCII characters; these repeat whatever came
  // before, the shades and lines of code page 437 too.
  profile.repeat_any_character = IsXterm(facts) || facts.vte || facts.kitty;
  profile.cursor_colour = profile.depth != ColourDepth::kMonochrome && AnswersStatusQueries(facts);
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

  const std::vector<Mode> modes = ModesGivenBack(facts, plan.profile);
  for (const Mode& mode : modes) plan.setup += mode.enter;
  // The question comes last, so that its answer is about the user's own cursor shape: no
  // frame has changed it yet.
  plan.asks_cursor_style = plan.profile.cursor_shapes && AnswersStatusQueries(facts);
  if (plan.asks_cursor_style) plan.setup += "\x1bP$q q\x1b\\";
  plan.restore = RestoreOf(facts, plan.profile, modes, TerminalAnswers());
  plan.alternate_screen = !facts.String("smcup").empty();

  for (const KeyCapability& key : kKeyCapabilities) {
    const std::string sequence = facts.String(key.name);
    if (!sequence.empty()) plan.keys.emplace_back(sequence, key.key);
  }
  plan.input_encoding = MakeInputEncoding(facts.upper_half);
  if (const std::string bel = facts.String("bel"); !bel.empty()) plan.bell = bel;
  // Over a remote login the bell reaches the user; this machine's audio device does not.
  plan.local_sound = !facts.remote;
  plan.columns = facts.columns;
  plan.lines = facts.lines;
  return plan;
}

std::string MakeRestore(const TerminalFacts& facts, const TerminalAnswers& answers) {
  const TerminalProfile profile = MakeTerminalProfile(facts);
  return RestoreOf(facts, profile, ModesGivenBack(facts, profile), answers);
}

std::string MakeFarewell(const TerminalAnswers& answers) {
  if (answers.columns <= 0 || answers.lines <= 0) return "";
  return "\x1b[8;" + std::to_string(answers.lines) + ";" + std::to_string(answers.columns) + "t";
}

std::string ResizeRequest(const TerminalFacts& facts, int columns, int lines) {
  if (columns >= kScreenCols && lines >= kScreenRows) return "";
  // xterm takes it where its window operations are allowed, and VTE terminals in some
  // versions; elsewhere it is not sent at all.
  if (!IsXterm(facts) && !(facts.vte && !facts.multiplexer)) return "";
  return "\x1b[8;" + std::to_string(std::max(lines, kScreenRows)) + ";" +
         std::to_string(std::max(columns, kScreenCols)) + "t";
}

int ParseCursorStyleReport(const std::string& report) {
  // "1$r" (a valid request; DEC's own terminals said 0), the style's number, " q". An invalid
  // request has no number.
  if (report.size() < 6 || (report[0] != '0' && report[0] != '1') ||
      report.compare(1, 2, "$r") != 0 || report.compare(report.size() - 2, 2, " q") != 0) {
    return -1;
  }
  const std::string number = report.substr(3, report.size() - 5);
  if (number.empty() || number.size() > 2 ||
      number.find_first_not_of("0123456789") != std::string::npos) {
    return -1;
  }
  const int style = std::stoi(number);
  return style <= 6 ? style : -1;
}

}  // namespace quorrand
