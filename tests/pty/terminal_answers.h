// What a terminal answers to the queries a program writes. The program's output is cut into
// text and whole control sequences (a sequence may arrive over several reads), and each
// sequence is offered to a responder before the emulator sees it: the responder plays the
// terminal a test or a benchmark stands for.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorrand::testing {

// What a terminal does with one control sequence it answers: the bytes it sends back as input,
// and what it shows on its screen in place of the sequence (a terminal that prints the parts of
// a question it does not understand). Both may be empty: a terminal that does not answer.
struct TerminalResponse {
  // Not explicit: a reply alone is an answer.
  TerminalResponse(std::string sent_back = {}, std::string printed = {})
      : reply(std::move(sent_back)), shown(std::move(printed)) {}
  std::string reply;
  std::string shown;
};

// The terminal's answer to one whole control sequence, or nullopt to leave the sequence to the
// emulator (which shows it, and answers the few queries it knows itself). Any answer, an empty
// one too, keeps the sequence from the emulator.
using TerminalResponder = std::function<std::optional<TerminalResponse>(std::string_view sequence)>;

// Cuts output into text and whole control sequences: ESC with intermediates and a final byte,
// CSI up to its final byte, and the strings (OSC, DCS, APC, PM, SOS) up to BEL or ESC \. The
// start of a sequence left unfinished at the end of one call is kept for the next.
class ControlSequenceSplitter {
 public:
  // Calls `piece(bytes, true)` for each whole sequence and `piece(bytes, false)` for the text
  // between them, in order.
  void Split(std::string_view bytes,
             const std::function<void(std::string_view bytes, bool sequence)>& piece);
  // The start of a sequence still waiting for its end.
  const std::string& Pending() const { return pending_; }

 private:
  enum class State { kText, kEscape, kCsi, kString, kStringEscape };
  State state_ = State::kText;
  std::string pending_;  // the sequence so far
};

// The numbers of a control sequence's parameter bytes ("1;;25" gives 1, 0, 25), as a terminal
// reads them: an empty field is 0, and bytes other than digits and ';' are skipped.
std::vector<int> ParameterNumbers(std::string_view text);

// A table of answers, one row per query: the first row whose query matches gives the answer.
// Sequences no row matches go to the emulator.
class AnswerTable {
 public:
  // Answers exactly `query` with `reply` (empty: the terminal stays silent).
  AnswerTable& Answer(std::string query, std::string reply);
  // Answers every sequence for which `matches` holds with `reply`.
  AnswerTable& Answer(std::function<bool(std::string_view)> matches, std::string reply);
  // The table as a responder (a copy: later rows do not reach it).
  TerminalResponder Responder() const;

 private:
  struct Row {
    std::function<bool(std::string_view)> matches;
    std::string reply;
  };
  std::vector<Row> rows_;
};

}  // namespace quorrand::testing
