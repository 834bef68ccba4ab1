#include "platform/terminal/knowing/terminal_plan.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "platform/pc_key_table.h"
#include "platform/pc_keys.h"
#include "platform/terminal/drawing/terminal_sequences.h"
#include "platform/terminal/input/terminal_tokens.h"
#include "platform/terminal/knowing/terminal_modes.h"

namespace quorrand {
namespace {

// One change the program makes to the terminal for its run: the bytes that make it and the
// bytes that undo it. A `kept` change needs no undoing (the line-drawing set made available),
// or its `leave` undoes what the run left (the program's screen cleared away).
struct Mode {
  std::string enter;
  std::string leave;
  bool kept = false;
  bool screen = false;  // the switch to the alternate screen, made before the questions
};

// A piece of a string: a change of one DEC private mode (CSI ? Pn h or l), or other bytes.
struct Piece {
  int mode = -1;      // the private mode, -1 for other bytes
  bool set = false;   // h
  std::string bytes;  // the other bytes
};

// `text` taken apart at its private mode changes; a list of modes (CSI ? 12;25 h) becomes one
// piece for each.
std::vector<Piece> Pieces(std::string_view text) {
  std::vector<Piece> pieces;
  for (const TerminalToken& token : Tokenize(text)) {
    const bool modes = token.kind == TerminalToken::Kind::kCsi && token.marker == '?' &&
                       token.intermediates.empty() && (token.byte == 'h' || token.byte == 'l') &&
                       token.numbers && token.sub_params.empty() &&
                       token.given == (1ull << token.params.size()) - 1 &&
                       std::all_of(token.params.begin(), token.params.end(),
                                   [](int mode) { return mode <= 99999; });
    if (modes) {
      for (int mode : token.params) pieces.push_back({mode, token.byte == 'h', ""});
      continue;
    }
    if (pieces.empty() || pieces.back().mode >= 0) pieces.emplace_back();
    pieces.back().bytes += token.raw;
  }
  return pieces;
}

// Where the tokens of a string go when only its end matters.
class NoSink : public TokenSink {
 public:
  void Take(const TerminalToken&) override {}
};

// terminfo's string `capability`, as the program sends it among its own bytes: none where it
// ends inside an Esc or a control sequence, which would take the bytes sent after it as its
// own, so that the terminal would read there a change that nothing gives back. (A string left
// open only takes in what follows until an Esc; Esc O and Esc [ [ take one byte more; Esc [ M
// held for a mouse report's bytes is, sent to a terminal, a whole delete-line.)
std::string WholeString(const TerminalFacts& facts, Capability capability) {
  std::string text = facts.String(capability);
  TerminalTokenizer tokenizer;
  NoSink sink;
  for (char byte : text) tokenizer.Add(static_cast<std::uint8_t>(byte), sink);
  if (!tokenizer.Pending() || tokenizer.InString()) return text;
  // Nothing held: a sequence too long to hold, still without its final byte.
  const std::string_view held = std::string_view(text).substr(text.size() - tokenizer.HeldBytes());
  const bool open =
      held.empty() || held == "\x1b" ||
      (held.starts_with("\x1b[") && !held.starts_with("\x1b[M") && !held.starts_with("\x1b[["));
  return open ? std::string() : text;
}

std::string Joined(const std::vector<Piece>& pieces) {
  std::string text;
  for (const Piece& piece : pieces) {
    text += piece.mode < 0 ? piece.bytes : PrivateMode(piece.mode, piece.set);
  }
  return text;
}

// What the user had of private mode `mode` before the program changed it.
struct UserMode {
  int state = -1;          // 1 on, 0 off, -1 not known
  bool changeable = true;  // false: the terminal said it has no such mode, or cannot change it
};
UserMode UserModeOf(const TerminalFacts& facts, const TerminalKind& kind, int mode) {
  switch (facts.replies.Mode(mode)) {
    case ModeReport::kSet:
      return {1, true};
    case ModeReport::kReset:
      return {0, true};
    case ModeReport::kNotRecognised:
    case ModeReport::kPermanentlySet:
    case ModeReport::kPermanentlyReset:
      return {-1, false};
    case ModeReport::kUnanswered:
      break;
  }
  // Unasked, or no answer came: where kinds differ, the kind's own default; else it is not
  // known (terminfo's string that leaves the mode decides).
  const ProgramMode* row = ProgramModeOf(mode);
  if (row != nullptr && row->kind_default != nullptr) return {DefaultOf(*row, kind) ? 1 : 0, true};
  return {};
}

// `mode` as the terminal can be given it back: each private mode it changes put back as the
// user had it, where the terminal said so (a kind that saves its modes gets them back by
// XTRESTORE instead); a mode the terminal has not, or cannot change, left alone. Nothing at all
// where something it changes could not be put back; so too for a change that needs no undoing
// but changes a private mode on its way (an odd entry's enacs), which nothing would put back.
Mode GivenBack(const Mode& mode, const TerminalFacts& facts, const TerminalKind& kind) {
  if (mode.enter.empty()) return mode;
  if (mode.kept) {
    const std::vector<Piece> pieces = Pieces(mode.enter);
    const bool changes_a_mode = std::any_of(pieces.begin(), pieces.end(),
                                            [](const Piece& piece) { return piece.mode >= 0; });
    return changes_a_mode ? Mode{} : mode;
  }
  std::vector<Piece> enter;
  std::vector<Piece> leave = Pieces(mode.leave);
  for (const Piece& piece : Pieces(mode.enter)) {
    if (piece.mode < 0) {
      // Bytes that only terminfo's leave string undoes.
      if (mode.leave.empty()) return {};
      enter.push_back(piece);
      continue;
    }
    const UserMode user = UserModeOf(facts, kind, piece.mode);
    if (!user.changeable) {
      std::erase_if(leave, [&piece](const Piece& left) { return left.mode == piece.mode; });
      continue;
    }
    enter.push_back(piece);
    if (kind.saves_modes) continue;
    bool left = false;
    for (Piece& undo : leave) {
      if (undo.mode != piece.mode) continue;
      left = true;
      if (user.state >= 0) undo.set = user.state == 1;
    }
    if (left) continue;
    if (user.state < 0) return {};
    leave.push_back({piece.mode, user.state == 1, ""});
  }
  if (enter.empty()) return {};
  return {Joined(enter), Joined(leave), false, mode.screen};
}

// `text` (terminfo's way of showing the cursor) with each private mode it changes put back as
// the user had it, where the terminal said so.
std::string AsTheUserHadIt(const std::string& text, const TerminalFacts& facts,
                           const TerminalKind& kind) {
  if (kind.saves_modes) return text;
  std::vector<Piece> pieces = Pieces(text);
  bool changed = false;
  for (Piece& piece : pieces) {
    if (piece.mode < 0) continue;
    const UserMode user = UserModeOf(facts, kind, piece.mode);
    if (user.state >= 0 && user.state != (piece.set ? 1 : 0)) {
      piece.set = user.state == 1;
      changed = true;
    }
  }
  return changed ? Joined(pieces) : text;
}

// The ANSI palette entry `entry` (0..15: red is 1, blue 4) holds this VGA colour.
Rgb VgaOfAnsiEntry(int entry) {
  const int pc = ((entry & 1) << 2) | (entry & 2) | ((entry & 4) >> 2) | (entry & 8);
  return VgaColour(pc);
}

// The 16 palette entries set to the VGA colours, and the user's palette given back, as the
// kind takes them.
Mode VgaPalette(const TerminalFacts& facts, const TerminalKind& kind) {
  Mode palette;
  if (ChooseColourDepth(facts, kind) == ColourDepth::kMonochrome) return palette;
  char text[32];
  if (kind.palette == PaletteWay::kOsc4) {
    std::string entries;
    for (int entry = 0; entry < 16; ++entry) {
      const Rgb rgb = VgaOfAnsiEntry(entry);
      std::snprintf(text, sizeof text, ";%d;rgb:%02x/%02x/%02x", entry, rgb.r, rgb.g, rgb.b);
      entries += text;
    }
    palette.enter = PaletteColours(entries);
    palette.leave = kPaletteReset;
  } else if (kind.palette == PaletteWay::kLinuxConsole) {
    for (int entry = 0; entry < 16; ++entry) {
      const Rgb rgb = VgaOfAnsiEntry(entry);
      std::snprintf(text, sizeof text, "%x%02x%02x%02x", entry, rgb.r, rgb.g, rgb.b);
      palette.enter += kLinuxPaletteEntry;
      palette.enter += text;
    }
    palette.leave = kLinuxPaletteReset;
  }
  return palette;
}

// True where the terminal has both ways of the alternate screen.
bool HasAlternateScreen(const TerminalFacts& facts) {
  return !WholeString(facts, Capability::kEnterCaMode).empty() &&
         !WholeString(facts, Capability::kExitCaMode).empty();
}

// The program's changes in the order they are made, each as it can be given back; they are
// undone in reverse order. The private modes are those of the mode table (terminal_modes.h)
// that the set-up enters.
std::vector<Mode> ProgramModes(const TerminalFacts& facts, const TerminalKind& kind,
                               const TerminalProfile& profile) {
  std::vector<Mode> modes = {
      // The line-drawing set made available.
      {WholeString(facts, Capability::kEnableAcs), "", true},
      // The alternate screen; without one the program's screen is cleared away at the end.
      HasAlternateScreen(facts) ? Mode{WholeString(facts, Capability::kEnterCaMode),
                                       WholeString(facts, Capability::kExitCaMode), false, true}
                                : Mode{"", profile.clear_screen, true},
      VgaPalette(facts, kind),  // the VGA colours
  };
  for (const ProgramMode& mode : kProgramModes) {
    switch (mode.way) {
      case ModeWay::kTerminfo:
        modes.push_back({WholeString(facts, mode.enter), WholeString(facts, mode.leave)});
        break;
      case ModeWay::kPrivate:
        modes.push_back({SetPrivateMode(mode.number), ResetPrivateMode(mode.number)});
        break;
      case ModeWay::kFrames:
        break;
    }
  }
  std::vector<Mode> given_back;
  for (const Mode& mode : modes) given_back.push_back(GivenBack(mode, facts, kind));
  return given_back;
}

// The DEC private modes that `modes` and the frames' ways of hiding and showing the cursor
// change, in the order of the mode table and then any other that terminfo's strings change
// (1, 1036, 2004, 7, 12, 25): the modes saved before they change and restored after. The
// screen switches are left out: restoring one would move the cursor back to where it was
// saved.
std::vector<int> ChangedPrivateModes(const std::vector<Mode>& modes,
                                     const TerminalProfile& profile) {
  std::vector<int> numbers;
  const auto add = [&numbers](const std::string& text) {
    for (const Piece& piece : Pieces(text)) {
      if (piece.mode < 0 || piece.mode == 47 || (piece.mode >= 1047 && piece.mode <= 1049)) {
        continue;
      }
      if (std::find(numbers.begin(), numbers.end(), piece.mode) == numbers.end()) {
        numbers.push_back(piece.mode);
      }
    }
  };
  for (const Mode& mode : modes) add(mode.enter);
  add(profile.cursor_visible);
  add(profile.cursor_invisible);
  std::vector<int> ordered;
  const auto changed = [&numbers](int number) {
    return std::find(numbers.begin(), numbers.end(), number) != numbers.end();
  };
  for (const ProgramMode& mode : kProgramModes) {
    if (changed(mode.number)) ordered.push_back(mode.number);
  }
  for (int number : numbers) {
    if (ProgramModeOf(number) == nullptr) ordered.push_back(number);
  }
  return ordered;
}

// The modes with, where the terminal keeps them (XTSAVE and XTRESTORE), the user's private
// modes saved first and restored last.
std::vector<Mode> ModesGivenBack(const TerminalFacts& facts, const TerminalKind& kind,
                                 const TerminalProfile& profile) {
  std::vector<Mode> modes = ProgramModes(facts, kind, profile);
  if (kind.saves_modes) {
    const std::vector<int> changed = ChangedPrivateModes(modes, profile);
    modes.insert(modes.begin(), {SavePrivateModes(changed), RestorePrivateModes(changed)});
  }
  return modes;
}

// The user's cursor shape: as the terminal said, else terminfo's reset, else the kind's own
// default.
std::string CursorShapeReset(const TerminalFacts& facts, const TerminalKind& kind) {
  if (facts.replies.cursor_style >= 0) return SetCursorStyle(facts.replies.cursor_style);
  if (std::string se = WholeString(facts, Capability::kResetCursorStyle); !se.empty()) return se;
  return SetCursorStyle(kind.cursor_style);
}

// The user's cursor colour: as the terminal said, where what it said is a colour; else
// terminfo's reset, else the kind's own (OSC 112, or its default colour set again).
std::string CursorColourReset(const TerminalFacts& facts, const TerminalKind& kind) {
  if (IsColour(facts.replies.cursor_colour)) return SetCursorColour(facts.replies.cursor_colour);
  if (std::string cr = WholeString(facts, Capability::kResetCursorColour); !cr.empty()) return cr;
  if (!kind.own_cursor_colour.empty()) return SetCursorColour(kind.own_cursor_colour);
  return std::string(kCursorColourReset);
}

// What frames change on their way, put back before the modes are left. CAN first ends any
// sequence that a frame cut short by a signal left open; then the end of synchronized output,
// in case it was cut inside one (and synchronized output again where the terminal said it had
// it on); then the colours, the character set, the cursor's visibility, and once a frame has
// shown the cursor, its shape (after the visibility, whose terminfo string may stop a blink)
// and its colour.
std::string FrameReset(const TerminalFacts& facts, const TerminalKind& kind,
                       const TerminalProfile& profile, const TerminalChanges& changes) {
  std::string reset(kCancel);
  if (profile.synchronized) {
    reset += kEndSynchronized;
    if (facts.replies.Mode(kSynchronizedOutputMode) == ModeReport::kSet) {
      reset += kBeginSynchronized;
    }
  }
  reset += kResetAttributes;
  reset += profile.exit_line_drawing + AsTheUserHadIt(profile.cursor_visible, facts, kind);
  if (changes.cursor_shown) {
    if (profile.cursor_shapes) reset += CursorShapeReset(facts, kind);
    if (profile.cursor_colour) reset += CursorColourReset(facts, kind);
  }
  return reset;
}

// True where frames go out as synchronized output: as the terminal said of mode 2026, else as
// the kind is known to take it.
bool TakesSynchronizedOutput(const TerminalFacts& facts, const TerminalKind& kind) {
  switch (facts.replies.Mode(kSynchronizedOutputMode)) {
    case ModeReport::kSet:
    case ModeReport::kReset:
      return true;
    case ModeReport::kNotRecognised:
    case ModeReport::kPermanentlySet:
    case ModeReport::kPermanentlyReset:
      return false;
    case ModeReport::kUnanswered:
      break;
  }
  return kind.synchronized;
}

// terminfo's Cs as what goes before and after the colour, where it takes the colour as its
// one string parameter.
bool SplitCursorColour(const std::string& cs, std::string& start, std::string& end) {
  const std::size_t at = cs.find("%p1%s");
  if (at == std::string::npos) return false;
  std::string before = cs.substr(0, at), after = cs.substr(at + 5);
  if (before.find('%') != std::string::npos || after.find('%') != std::string::npos) return false;
  start = std::move(before);
  end = std::move(after);
  return true;
}

}  // namespace

ColourDepth ChooseColourDepth(const TerminalFacts& facts, const TerminalKind& kind) {
  if (facts.no_color || facts.colours < 8) return ColourDepth::kMonochrome;
  // The sixteen colours are the VGA ones while the program runs (VgaPalette), whatever colours
  // terminfo names.
  if (kind.palette == PaletteWay::kOsc4) return ColourDepth::kAnsi16;
  if (kind.direct_colour || facts.colorterm == "truecolor" || facts.colorterm == "24bit") {
    return ColourDepth::kTrueColour;
  }
  if (facts.colours >= 256) return ColourDepth::kPalette256;
  if (facts.colours >= 16) return ColourDepth::kAnsi16;
  return ColourDepth::kAnsi8;
}

TerminalProfile MakeTerminalProfile(const TerminalFacts& facts, const TerminalKind& kind) {
  TerminalProfile profile;
  profile.depth = ChooseColourDepth(facts, kind);
  profile.blink = kind.blinks;
  profile.bold_struck_twice = kind.bold_struck_twice;
  profile.sgr_reset_apart = kind.sgr_reset_apart;
  profile.cursor_shapes =
      kind.cursor_shapes == Takes::kYes || (kind.cursor_shapes == Takes::kTerminfo &&
                                            !facts.String(Capability::kSetCursorStyle).empty());
  // Only the form of rep that the renderer writes itself: the character, then CSI count-1 b.
  const bool rep = facts.String(Capability::kRepeatChar) == "%p1%c\x1b[%p2%{1}%-%db";
  profile.repeat = kind.repeat == RepeatWay::kAnyCharacter || kind.repeat == RepeatWay::kAscii ||
                   (kind.repeat == RepeatWay::kTerminfo && rep);
  profile.repeat_any_character = kind.repeat == RepeatWay::kAnyCharacter;
  profile.erase_in_colour = facts.background_erase && profile.depth != ColourDepth::kMonochrome;
  // A terminal that told its cursor's colour takes one, and gets that colour back.
  profile.cursor_colour = profile.depth != ColourDepth::kMonochrome &&
                          (kind.cursor_colour || !facts.replies.cursor_colour.empty());
  SplitCursorColour(facts.String(Capability::kSetCursorColour), profile.cursor_colour_start,
                    profile.cursor_colour_end);
  profile.synchronized = TakesSynchronizedOutput(facts, kind);
  // Line drawing needs both the map and the switches in and out of it.
  const std::string acsc = facts.String(Capability::kAcsChars);
  const std::string smacs = WholeString(facts, Capability::kEnterAltCharset);
  const std::string rmacs = WholeString(facts, Capability::kExitAltCharset);
  const bool line_drawing = !acsc.empty() && !smacs.empty() && !rmacs.empty();
  profile.glyphs = MakeGlyphSet(facts.encoding, line_drawing ? acsc : std::string());
  if (line_drawing) {
    profile.enter_line_drawing = smacs;
    profile.exit_line_drawing = rmacs;
  }
  if (const std::string civis = WholeString(facts, Capability::kCursorInvisible); !civis.empty()) {
    profile.cursor_invisible = civis;
  }
  if (const std::string cnorm = WholeString(facts, Capability::kCursorNormal); !cnorm.empty()) {
    profile.cursor_visible = cnorm;
  }
  if (const std::string clear = WholeString(facts, Capability::kClearScreen); !clear.empty()) {
    profile.clear_screen = clear;
  }
  return profile;
}

QuestionScreen QuestionScreenOf(const TerminalFacts& facts) {
  if (!HasAlternateScreen(facts)) return {};
  return {WholeString(facts, Capability::kEnterCaMode),
          WholeString(facts, Capability::kExitCaMode)};
}

std::string TerminalRefusal(const TerminalFacts& facts) {
  if (!facts.String(Capability::kCursorAddress).empty()) return "";
  return "quorrand: the terminal type '" + facts.term + "' cannot place the cursor";
}

TerminalPlan MakeTerminalPlan(const TerminalFacts& facts) {
  TerminalPlan plan;
  const TerminalKind& kind = KindOf(facts);
  plan.kind = &kind;
  plan.refusal = TerminalRefusal(facts);
  if (!plan.refusal.empty()) return plan;
  plan.profile = MakeTerminalProfile(facts, kind);

  const std::vector<Mode> modes = ModesGivenBack(facts, kind, plan.profile);
  const bool asked_on_alternate = !QuestionScreenOf(facts).enter.empty();
  for (const Mode& mode : modes) {
    plan.setup += mode.enter;
    if (!(mode.screen && asked_on_alternate)) plan.setup_after_questions += mode.enter;
  }
  for (auto mode = modes.rbegin(); mode != modes.rend(); ++mode) plan.modes_left += mode->leave;
  // Where the terminal was not asked at start, or gave no answer then: the question comes last,
  // so that its answer is about the user's own cursor shape: no frame has changed it yet.
  plan.asks_cursor_style = plan.profile.cursor_shapes && kind.reports_cursor &&
                           !facts.replies.answered && facts.replies.cursor_style < 0;
  if (plan.asks_cursor_style) {
    plan.setup += kCursorStyleQuestion;
    plan.setup_after_questions += kCursorStyleQuestion;
  }
  plan.restore = MakeRestore(plan, facts, TerminalChanges());
  plan.alternate_screen = HasAlternateScreen(facts);

  // What terminfo says each key of the PC key table sends.
  for (const CapabilityRow& capability : kCapabilities) {
    if (capability.type != CapabilityType::kKey) continue;
    for (const PcKeyRow& row : PcKeyRows()) {
      if (row.terminal.terminfo != capability.name) continue;
      const std::string sequence = facts.String(capability.capability);
      const KeyStroke key = row.terminal.terminfo_shift ? row.shift : row.plain;
      if (!sequence.empty()) plan.keys.emplace_back(sequence, key);
    }
  }
  plan.input_encoding = MakeInputEncoding(facts.upper_half);
  if (const std::string bel = WholeString(facts, Capability::kBell); !bel.empty()) plan.bell = bel;
  // Over a remote login the bell reaches the user; this machine's audio device does not.
  plan.local_sound = !facts.remote;
  plan.columns = facts.columns;
  plan.lines = facts.lines;
  return plan;
}

std::string MakeRestore(const TerminalPlan& plan, const TerminalFacts& facts,
                        const TerminalChanges& changes) {
  if (plan.kind == nullptr || !plan.refusal.empty()) return "";
  return FrameReset(facts, *plan.kind, plan.profile, changes) + plan.modes_left;
}

std::string MakeFarewell(const TerminalChanges& changes) {
  if (changes.columns <= 0 || changes.lines <= 0) return "";
  return WindowSize(changes.lines, changes.columns);
}

std::string ResizeRequest(const TerminalPlan& plan, int columns, int lines) {
  if (columns >= kScreenCols && lines >= kScreenRows) return "";
  // xterm takes it where its window operations are allowed, and VTE terminals in some
  // versions; elsewhere it is not sent at all.
  if (plan.kind == nullptr || !plan.kind->window_ops) return "";
  return WindowSize(std::max(lines, kScreenRows), std::max(columns, kScreenCols));
}

bool IsColour(std::string_view text) {
  const auto hex = [](std::string_view digits) {
    return !digits.empty() &&
           digits.find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos;
  };
  // #rgb, #rrggbb, #rrrgggbbb, #rrrrggggbbbb.
  if (text.starts_with('#')) {
    const std::size_t digits = text.size() - 1;
    return digits % 3 == 0 && digits >= 3 && digits <= 12 && hex(text.substr(1));
  }
  // rgb:r/g/b, each of one to four hex digits.
  if (!text.starts_with("rgb:")) return false;
  text.remove_prefix(4);
  for (int part = 0; part < 3; ++part) {
    const std::size_t slash = text.find('/');
    const std::string_view digits = text.substr(0, slash);
    if (digits.size() > 4 || !hex(digits)) return false;
    if (part < 2 && slash == std::string_view::npos) return false;
    if (part == 2 && slash != std::string_view::npos) return false;
    text.remove_prefix(part < 2 ? slash + 1 : text.size());
  }
  return true;
}

}  // namespace quorrand
