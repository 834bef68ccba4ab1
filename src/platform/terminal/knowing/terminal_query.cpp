/*
 * Sends one batch of questions to the terminal and reads until the last of them is answered or the
 * time is up. Each byte read goes through the parser's tokenizer, which hands finished tokens to
 * Take; there a recognised answer fills the replies, and any other token joins the bytes kept for
 * the caller. The answer to DA1 changes the parser's state: from then on it recognises nothing
 * more and passes everything through.
 */
#include "platform/terminal/knowing/terminal_query.h"

#include <errno.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/posix/fd_io.h"
#include "platform/terminal/drawing/terminal_sequences.h"
#include "platform/terminal/input/terminal_answer.h"
#include "platform/terminal/knowing/terminal_kinds.h"
#include "platform/terminal/knowing/terminal_modes.h"
#include "platform/terminal/tty/tty_mode.h"

namespace quorrand {
namespace {

// True when the two descriptors are the same terminal.
bool SameTerminal(int input_fd, int output_fd) {
  struct stat input {};
  struct stat output {};
  if (fstat(input_fd, &input) != 0 || fstat(output_fd, &output) != 0) return false;
  // st_rdev names the device itself, so separate opens of one terminal node match, while a pipe or
  // a regular file fails the S_ISCHR test.
  return S_ISCHR(input.st_mode) && S_ISCHR(output.st_mode) && input.st_rdev == output.st_rdev;
}

}  // namespace

std::string QueryBytes(const TerminalFacts& facts) {
  // Before it has answered, the kind is the one its environment and TERM suggest.
  const TerminalKind& kind = KindOf(facts);
  if (kind.asked_da1_only) return std::string(kPrimaryAttributesQuestion);
  std::string bytes(kVersionQuestion);
  bytes += kSecondaryAttributesQuestion;
  // The state of each mode the program may change, in the order of their numbers.
  std::vector<int> modes;
  for (const ProgramMode& mode : kProgramModes) modes.push_back(mode.number);
  std::sort(modes.begin(), modes.end());
  for (int mode : modes) bytes += PrivateModeQuestion(mode);
  if (!kind.multiplexer) bytes += kCursorStyleQuestion;
  bytes += kCursorColourQuestion;
  // Must stay last: an answer to a question placed after it would arrive once the parser is
  // complete and be passed on among the keys.
  bytes += kPrimaryAttributesQuestion;
  return bytes;
}

void ReplyParser::Add(std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    // Tested before each byte because one read may hold DA1's answer and keys typed behind it: the
    // answer completes the parser and the rest skips the tokenizer.
    if (Complete()) {
      other_ += bytes.substr(at);
      return;
    }
    tokenizer_.Add(static_cast<std::uint8_t>(bytes[at]), *this);
  }
}

void ReplyParser::Finish() {
  tokenizer_.Timeout(*this);
}

std::string ReplyParser::TakeOther() {
  std::string other;
  other.swap(other_);
  return other;
}

void ReplyParser::Take(const TerminalToken& token) {
  const std::optional<TerminalAnswer> answer = Complete() ? std::nullopt : RecogniseAnswer(token);
  if (!answer) {
    other_ += token.raw;
    return;
  }
  using Kind = TerminalAnswer::Kind;
  switch (answer->kind) {
    case Kind::kDa1:
      replies_.da1 = answer->numbers;
      replies_.answered = true;
      break;
    case Kind::kDa2:
      replies_.da2 = answer->numbers;
      break;
    case Kind::kVersion:
      replies_.version = answer->text;
      break;
    case Kind::kMode:
      // Needs two numbers, the mode and its state: {25, 1} stores state 1 under mode 25.
      replies_.modes[answer->numbers[0]] = static_cast<ModeReport>(answer->numbers[1]);
      break;
    case Kind::kCursorStyle:
      // A negative number leaves the cursor style as it was.
      if (answer->number >= 0) replies_.cursor_style = answer->number;
      break;
    case Kind::kCursorColour:
      replies_.cursor_colour = answer->text;
      break;
  }
}

TerminalReplies AskTerminal(int input_fd, int output_fd, const TerminalFacts& facts,
                            std::chrono::milliseconds bound, std::string& other) {
  if (!SameTerminal(input_fd, output_fd)) return {};
  const std::string questions = QueryBytes(facts);
  if (!WriteFully(output_fd, questions.data(), questions.size())) return {};
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + bound;
  ReplyParser parser;
  char bytes[1024];
  while (!parser.Complete()) {
    // Checked on every round, so that interrupted calls or input that never pauses cannot stretch
    // the wait past the one deadline.
    if (Clock::now() >= deadline) break;
    pollfd input = {input_fd, POLLIN, 0};
    const int ready = PollUntil(&input, 1, deadline);
    if (ready < 0 && errno == EINTR) continue;  // a resize, a stop and continue
    if (ready <= 0) break;
    const ssize_t count = read(input_fd, bytes, sizeof bytes);
    if (count < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    // A terminal that has gone away is found again at the devices' first read.
    if (count <= 0) break;
    parser.Add(std::string_view(bytes, static_cast<std::size_t>(count)));
  }
  // Finish comes before TakeOther, so that a sequence cut off by the deadline is collected too,
  // behind the earlier bytes.
  parser.Finish();
  other += parser.TakeOther();
  TerminalReplies replies = parser.Replies();
  // Set even when no answer came; the early returns above skip it.
  replies.asked = true;
  return replies;
}

}  // namespace quorrand
