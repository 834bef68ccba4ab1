// The terminal's answers to the program's questions, recognised among its tokens
// (terminal_tokens.h): who it is (DA1, DA2, XTVERSION), the state of a private mode (DECRQM),
// the cursor's shape (DECRQSS for DECSCUSR) and colour (OSC 12). The start-up wait and the key
// decoder, which meets the answers that come late, read them alike.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/input/terminal_tokens.h"

namespace quorrand {

struct TerminalAnswer {
  enum class Kind {
    kDa1,           // CSI ? Ps ; ... c: `numbers` are the class and the features
    kDa2,           // CSI > Ps ; ... c: `numbers` name the terminal and its version
    kVersion,       // DCS > | text ST: `text` is the version
    kMode,          // CSI ? mode ; state $ y: `numbers` are the mode and its state (0..4)
    kCursorStyle,   // DCS 1 $ r Ps SP q ST: `number` is the style (0..6), -1 for none given
    kCursorColour,  // OSC 12 ; text BEL/ST: `text` is the colour as the terminal spelt it
  };
  static constexpr std::size_t kKinds = 6;
  Kind kind = Kind::kDa1;
  std::vector<int> numbers;
  int number = -1;
  // Printable ASCII only and at most kMaxText long (empty otherwise): what a terminal said is
  // shown or sent back, and must not carry control bytes with it.
  std::string text;

  // The longest text kept from an answer (a version, a colour).
  static constexpr std::size_t kMaxText = 64;
};

// The answer `token` is, or nullopt for a token that is none.
std::optional<TerminalAnswer> RecogniseAnswer(const TerminalToken& token);

// The cursor style of a DECRQSS answer's body ("1$r2 q": 2), -1 for one that gives none (an
// invalid request, "0$r", or no style 0..6).
int CursorStyleOfReport(std::string_view report);

}  // namespace quorrand
