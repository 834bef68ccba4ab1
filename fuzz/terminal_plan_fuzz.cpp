// Makes terminal facts out of arbitrary bytes (TERM, the terminfo strings the plan reads, the
// environment of a kind, the terminal's answers) and checks the plan for them: it is made
// without a crash, its set-up and restore fit what the hand-back can keep, and every private
// mode the set-up changes is given back by the restore (left again, or restored by XTRESTORE),
// as the terminal said it had it where it said so.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/drawing/terminal_sequences.h"
#include "platform/terminal/knowing/terminal_facts.h"
#include "platform/terminal/knowing/terminal_kinds.h"
#include "platform/terminal/knowing/terminal_plan.h"
#include "platform/terminal/tty/tty_mode.h"
#include "pty/model_terminal.h"

namespace {

using quorrand::ModeReport;
using quorrand::TerminalFacts;

void Check(bool condition) {
  if (!condition) std::abort();
}

// True where `value` could be a string of terminfo's that the model and the plan read alike:
// each private mode sequence in it (CSI ? Pm h, l, s or r) lists modes of one to five digits,
// not too many of them (a terminal ignores an empty field or an absurd one, where the model
// would count it).
bool ModelReads(std::string_view value) {
  for (std::size_t at = value.find("\x1b[?"); at != std::string_view::npos;
       at = value.find("\x1b[?", at + 1)) {
    const std::size_t end = std::min(value.find_first_not_of("0123456789;", at + 3), value.size());
    if (end == value.size() ||
        std::string_view("hlsr").find(value[end]) == std::string_view::npos) {
      continue;
    }
    std::string_view list = value.substr(at + 3, end - at - 3);
    std::size_t fields = 0;
    for (;;) {
      const std::size_t semicolon = std::min(list.find(';'), list.size());
      if (semicolon == 0 || semicolon > 5 || ++fields > 16) return false;
      if (semicolon == list.size()) break;
      list.remove_prefix(semicolon + 1);
    }
  }
  return true;
}

// Takes the input apart at NUL bytes.
class Fields {
 public:
  Fields(const std::uint8_t* data, std::size_t size)
      : text_(reinterpret_cast<const char*>(data), size) {}
  std::string Next() {
    if (at_ > text_.size()) return "";
    const std::size_t end = std::min(text_.find('\0', at_), text_.size());
    std::string field(text_.substr(at_, end - at_));
    at_ = end + 1;
    return field;
  }
  int Number() {
    const std::string field = Next();
    return field.empty() ? -1 : static_cast<unsigned char>(field[0]);
  }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Fields fields(data, size);
  TerminalFacts facts;
  facts.term = fields.Next();
  facts.colours = fields.Number();
  // The string capabilities the plan reads, in the table's order (the keys' only feed the key
  // decoder).
  for (const quorrand::CapabilityRow& row : quorrand::kCapabilities) {
    if (row.type != quorrand::CapabilityType::kString &&
        row.type != quorrand::CapabilityType::kExtension) {
      continue;
    }
    std::string value = fields.Next();
    if (!value.empty() && ModelReads(value)) facts.strings[std::string(row.name)] = value;
  }
  const int environment = fields.Number();
  const std::vector<std::string_view> names = quorrand::KindEnvironmentNames();
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (environment >= 0 && (environment >> (i % 8) & 1) != 0) {
      facts.environment[std::string(names[i])] = fields.Next();
    }
  }
  facts.no_color = fields.Number() == 1;
  quorrand::TerminalReplies& replies = facts.replies;
  for (int number = fields.Number(); number >= 0 && replies.da1.size() < 4;
       number = fields.Number()) {
    replies.da1.push_back(number);
  }
  for (int number = fields.Number(); number >= 0 && replies.da2.size() < 3;
       number = fields.Number()) {
    replies.da2.push_back(number);
  }
  replies.answered = !replies.da1.empty();
  replies.version = fields.Next();
  // Answers for modes as pairs: the mode's number from its two bytes, and the report.
  for (std::string pair = fields.Next(); pair.size() >= 3; pair = fields.Next()) {
    const int mode = static_cast<unsigned char>(pair[0]) * 8 + static_cast<unsigned char>(pair[1]);
    replies.modes[mode] = static_cast<ModeReport>(static_cast<unsigned char>(pair[2]) % 6 - 1);
  }
  replies.cursor_style = fields.Number() % 8 - 1;
  replies.cursor_colour = fields.Next();

  const quorrand::TerminalPlan plan = quorrand::MakeTerminalPlan(facts);
  if (!plan.refusal.empty()) return 0;
  const std::string restore = quorrand::MakeRestore(plan, facts, {.cursor_shown = true});
  Check(plan.restore.size() <= restore.size());
  // Terminfo strings of any length would not fit; the program refuses those at start.
  if (plan.setup.size() > quorrand::kMaxTtyBytes || restore.size() > quorrand::kMaxTtyBytes) {
    return 0;
  }

  quorrand::testing::ModelTerminal terminal;
  terminal.Feed(plan.setup);
  const std::vector<int> entered = terminal.changes;
  // A frame cut short inside its synchronized output.
  if (plan.profile.synchronized) terminal.Feed(quorrand::kBeginSynchronized);
  const std::size_t restore_starts = terminal.changes.size();
  terminal.Feed(restore);
  const std::vector<int> left(terminal.changes.begin() + static_cast<long>(restore_starts),
                              terminal.changes.end());
  for (int mode : entered) {
    bool given_back = false;
    for (int other : left) given_back = given_back || other == mode;
    for (int other : terminal.restored) given_back = given_back || other == mode;
    Check(given_back);
    // Where the terminal said what it had, that is what it has again.
    const ModeReport report = replies.Mode(mode);
    if (!plan.kind->saves_modes && (report == ModeReport::kSet || report == ModeReport::kReset)) {
      Check(terminal.modes[mode] == (report == ModeReport::kSet));
    }
  }
  // Synchronized output ends with the restore, and is then as the terminal said it had it.
  if (plan.profile.synchronized) {
    Check(terminal.modes[quorrand::kSynchronizedOutputMode] ==
          (replies.Mode(quorrand::kSynchronizedOutputMode) == ModeReport::kSet));
  }
  // What the terminal said of its cursor's colour is sent back only where it is a colour (where
  // no terminfo string sends an OSC of its own).
  const bool osc_in_terminfo =
      std::any_of(facts.strings.begin(), facts.strings.end(), [](const auto& capability) {
        return capability.second.find(quorrand::kOscPrefix) != std::string::npos;
      });
  if (!osc_in_terminfo && !replies.cursor_colour.empty() &&
      !quorrand::IsColour(replies.cursor_colour)) {
    Check(restore.find(quorrand::SetCursorColour(replies.cursor_colour)) == std::string::npos);
  }
  return 0;
}
