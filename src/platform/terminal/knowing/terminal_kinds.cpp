#include "platform/terminal/knowing/terminal_kinds.h"

#include <algorithm>

namespace quorrand {
namespace {

constexpr std::string_view kXtermTerms[] = {"xterm"};
constexpr std::string_view kVteTerms[] = {"vte", "gnome"};
constexpr std::string_view kKittyTerms[] = {"xterm-kitty", "kitty"};
constexpr std::string_view kFootTerms[] = {"foot"};
constexpr std::string_view kWezTermTerms[] = {"wezterm"};
constexpr std::string_view kKonsoleTerms[] = {"konsole"};
constexpr std::string_view kAlacrittyTerms[] = {"alacritty"};
constexpr std::string_view kMltermTerms[] = {"mlterm"};
constexpr std::string_view kMinttyTerms[] = {"mintty"};
constexpr std::string_view kRxvtTerms[] = {"rxvt"};
constexpr std::string_view kStTerms[] = {"st"};
constexpr std::string_view kTmuxTerms[] = {"tmux"};
constexpr std::string_view kScreenTerms[] = {"screen"};
constexpr std::string_view kLinuxTerms[] = {"linux"};

// The multiplexers come first: inside one, the variables of the terminal outside are still
// set, and the multiplexer is what the program talks to.
const TerminalKind kKinds[] = {
    {
        .name = "tmux",
        .version = "tmux ",
        .da2 = 84,
        .environment = "TMUX",
        .terms = kTmuxTerms,
        .multiplexer = true,
        // Each pane keeps a palette of its own and draws it in the outer terminal's colours.
        .palette = PaletteWay::kOsc4,
        .bold_struck_twice = true,
        .cursor_shapes = Takes::kYes,
        .cursor_colour = true,  // for its pane, passed on to the terminal outside
        .repeat = RepeatWay::kAscii,  // its own terminfo entry does not say so
    },
    {
        .name = "screen",
        .da2 = 83,
        .environment = "STY",
        .terms = kScreenTerms,
        .multiplexer = true,
        .bold_struck_twice = true,
        .cursor_shapes = Takes::kNo,
        .repeat = RepeatWay::kNever,
    },
    {
        .name = "xterm",
        .version = "XTerm(",
        .da2 = 41,
        .environment = "XTERM_VERSION",
        .palette = PaletteWay::kOsc4,
        .bold_struck_twice = true,
        .cursor_shapes = Takes::kYes,
        .cursor_style = 2,  // a steady block, unless its resources say otherwise
        .cursor_colour = true,
        .saves_modes = true,
        .reports_cursor = true,
        .repeat = RepeatWay::kAnyCharacter,
        .window_ops = true,
    },
    {
        .name = "VTE",
        .da2 = 65,
        .environment = "VTE_VERSION",
        .terms = kVteTerms,
        .direct_colour = true,
        .blinks = false,
        .cursor_shapes = Takes::kYes,
        .cursor_colour = true,
        .reports_cursor = true,
        .repeat = RepeatWay::kAnyCharacter,
        .window_ops = true,
        .meta_sends_escape = true,
    },
    {
        .name = "kitty",
        .version = "kitty(",
        .da2 = 1,
        .da2_second = 4000,
        .environment = "KITTY_WINDOW_ID",
        .terms = kKittyTerms,
        .direct_colour = true,
        .blinks = false,
        .cursor_shapes = Takes::kYes,
        .cursor_colour = true,
        .reports_cursor = true,
        .repeat = RepeatWay::kAnyCharacter,
        .synchronized = true,
    },
    {
        .name = "foot",
        .version = "foot(",
        .terms = kFootTerms,
        .direct_colour = true,
        .cursor_shapes = Takes::kYes,
        .cursor_colour = true,
        .reports_cursor = true,
        .synchronized = true,
    },
    {
        .name = "WezTerm",
        .version = "WezTerm ",
        .environment = "TERM_PROGRAM=WezTerm",
        .terms = kWezTermTerms,
        .direct_colour = true,
        .cursor_shapes = Takes::kYes,
        .synchronized = true,
    },
    {
        .name = "Konsole",
        .version = "Konsole ",
        .da2 = 1,
        .da2_second = 115,
        .environment = "KONSOLE_VERSION",
        .terms = kKonsoleTerms,
        .direct_colour = true,
        // It blinks SGR 5 text itself (22.12 does), and keeps its palette (OSC 4 sets nothing).
        .cursor_shapes = Takes::kYes,
    },
    // Konsole's terminal widget in another program: Konsole's DA2 numbers after a 0.
    {
        .name = "qterminal",
        .da2 = 0,
        .da2_second = 115,
        .direct_colour = true,
        // It takes cursor shapes, but neither the cursor's colour nor OSC 4; it prints the
        // questions it does not know (DECRQM, DECRQSS) instead of answering them.
        .cursor_shapes = Takes::kYes,
    },
    {
        .name = "alacritty",
        .da2 = 0,
        .da2_with_hints = true,
        .environment = "ALACRITTY_WINDOW_ID",
        .terms = kAlacrittyTerms,
        .direct_colour = true,
        .blinks = false,  // 0.11 shows SGR 5 text steady
        .cursor_shapes = Takes::kYes,
        .cursor_colour = true,
    },
    {
        .name = "mlterm",
        .da2 = 24,
        .environment = "MLTERM",
        .terms = kMltermTerms,
        .direct_colour = true,  // whatever its terminfo entry's eight colours say
        .blinks = false,        // 3.9 shows SGR 5 text steady
        .sgr_reset_apart = true,
        // It takes cursor shapes and reports its own (DECRQSS), but not the cursor's colour.
        .cursor_shapes = Takes::kYes,
        .cursor_style = 2,
        .reports_cursor = true,
    },
    {
        .name = "terminology",
        .version = "terminology ",
        .da2 = 61,
        .environment = "TERMINOLOGY",
        .direct_colour = true,
        .cursor_shapes = Takes::kYes,
    },
    {
        .name = "mintty",
        .version = "mintty ",
        .da2 = 77,
        .environment = "TERM_PROGRAM=mintty",
        .terms = kMinttyTerms,
        .direct_colour = true,
        .cursor_shapes = Takes::kYes,
    },
    {
        .name = "urxvt",
        .da2 = 85,
        .terms = kRxvtTerms,
        .blinks = false,  // SGR 5 is a bright background where the cell has a colour
        .cursor_shapes = Takes::kYes,
        .cursor_style = 2,  // 0 would be a blinking block there
        .cursor_colour = true,
        // It neither answers OSC 12 nor takes OSC 112: its default, the foreground of its
        // own default colours, is set again.
        .own_cursor_colour = "rgb:0000/0000/0000",
    },
    {
        .name = "st",
        .da1 = 6,
        .terms = kStTerms,
        .direct_colour = true,
        .cursor_shapes = Takes::kYes,
        .cursor_style = 2,
        .cursor_colour = true,
        // It takes no OSC 112: its default colour is set again where it did not say the user's.
        .own_cursor_colour = "rgb:cccc/cccc/cccc",
    },
    {
        .name = "the Linux console",
        .da1 = 6,
        .terms = kLinuxTerms,
        .asked_da1_only = true,
        .palette = PaletteWay::kLinuxConsole,
        .cursor_shapes = Takes::kNo,
        .repeat = RepeatWay::kNever,
    },
    // A terminal that calls itself xterm and is not known otherwise: xterm's sequences, none of
    // its extras.
    {
        .name = "xterm-compatible",
        .terms = kXtermTerms,
        .bold_struck_twice = true,
        .cursor_shapes = Takes::kYes,
        .synchronized = true,
    },
    {
        .name = "plain",
        .synchronized = true,
    },
};

// True when TERM is `name`, or `name` followed by '-' or '.' and more.
bool TermNamed(std::string_view term, std::string_view name) {
  if (!term.starts_with(name)) return false;
  return term.size() == name.size() || term[name.size()] == '-' || term[name.size()] == '.';
}

bool EnvironmentNames(const TerminalFacts& facts, std::string_view variable) {
  if (variable.empty()) return false;
  const std::size_t equals = variable.find('=');
  const auto it = facts.environment.find(std::string(variable.substr(0, equals)));
  if (it == facts.environment.end()) return false;
  return equals == std::string_view::npos || it->second == variable.substr(equals + 1);
}

// The length of the longest of the kind's TERM names that TERM has, 0 for none.
std::size_t TermMatch(const TerminalFacts& facts, const TerminalKind& kind) {
  std::size_t longest = 0;
  for (std::string_view name : kind.terms) {
    if (TermNamed(facts.term, name)) longest = std::max(longest, name.size());
  }
  return longest;
}

// The kind the hints name: the environment, else the longest TERM name; null for none. Only
// kinds that `allowed` lets through count.
template <typename Allowed>
const TerminalKind* KindByHints(const TerminalFacts& facts, Allowed allowed) {
  for (const TerminalKind& kind : kKinds) {
    if (allowed(kind) && EnvironmentNames(facts, kind.environment)) return &kind;
  }
  const TerminalKind* best = nullptr;
  std::size_t best_length = 0;
  for (const TerminalKind& kind : kKinds) {
    const std::size_t length = allowed(kind) ? TermMatch(facts, kind) : 0;
    if (length > best_length) {
      best = &kind;
      best_length = length;
    }
  }
  return best;
}

}  // namespace

const TerminalKind& KindOf(const TerminalFacts& facts) {
  const TerminalReplies& replies = facts.replies;
  if (!replies.version.empty()) {
    for (const TerminalKind& kind : kKinds) {
      if (!kind.version.empty() && replies.version.starts_with(kind.version)) return kind;
    }
  }
  if (!replies.da2.empty()) {
    for (const TerminalKind& kind : kKinds) {
      if (kind.da2 < 0 || kind.da2 != replies.da2[0]) continue;
      if (kind.da2_second >= 0 && (replies.da2.size() < 2 || replies.da2[1] != kind.da2_second)) {
        continue;
      }
      if (kind.da2_with_hints && !EnvironmentNames(facts, kind.environment) &&
          TermMatch(facts, kind) == 0) {
        continue;
      }
      return kind;
    }
  }
  if (replies.da2.empty() && replies.da1.size() == 1) {
    // Kinds that share this DA1 are told apart by the hints; the first is taken otherwise.
    const int da1 = replies.da1[0];
    const auto shares = [da1](const TerminalKind& kind) { return kind.da1 == da1; };
    if (const TerminalKind* kind = KindByHints(facts, shares)) return *kind;
    for (const TerminalKind& kind : kKinds) {
      if (shares(kind)) return kind;
    }
  }
  if (const TerminalKind* kind = KindByHints(facts, [](const TerminalKind&) { return true; })) {
    return *kind;
  }
  return kKinds[std::size(kKinds) - 1];
}

std::vector<std::string_view> KindEnvironmentNames() {
  std::vector<std::string_view> names;
  for (const TerminalKind& kind : kKinds) {
    if (!kind.environment.empty()) {
      names.push_back(kind.environment.substr(0, kind.environment.find('=')));
    }
  }
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

}  // namespace quorrand
