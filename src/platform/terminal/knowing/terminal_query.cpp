#include "platform/terminal/knowing/terminal_query.h"

#include <errno.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "platform/posix/fd_io.h"
#include "platform/terminal/drawing/terminal_sequences.h"
#include "platform/terminal/knowing/terminal_kinds.h"
#include "platform/terminal/knowing/terminal_modes.h"
#include "platform/terminal/knowing/terminal_plan.h"
#include "platform/terminal/tty/tty_mode.h"

namespace quorrand {
namespace {

constexpr char kEsc = '\x1b';
constexpr char kBel = '\x07';
constexpr char kCan = '\x18';
constexpr char kSub = '\x1a';

// Parameter values beyond this are all the same here (and cannot overflow); no answer has
// more fields than kMaxFields.
constexpr int kMaxParam = 1 << 20;
constexpr std::size_t kMaxFields = 32;
// The longest text kept from an answer (a version, a colour).
constexpr std::size_t kMaxText = 64;

bool InRange(char byte, char low, char high) {
  return byte >= low && byte <= high;
}

// The numbers of a parameter string ("64;1;2"); an empty field counts as 0. False for a string
// with anything but digits and semicolons, or with too many fields.
bool ParseParams(std::string_view text, std::vector<int>& numbers) {
  numbers.assign(1, 0);
  for (char c : text) {
    if (c == ';') {
      if (numbers.size() == kMaxFields) return false;
      numbers.push_back(0);
    } else if (InRange(c, '0', '9')) {
      int& n = numbers.back();
      n = n * 10 + (c - '0');
      if (n > kMaxParam) n = kMaxParam;
    } else {
      return false;
    }
  }
  return true;
}

// `text` when it is printable ASCII and not too long, else empty: what a terminal said is
// shown or sent back, and must not carry control bytes with it.
std::string PrintableText(std::string_view text) {
  if (text.size() > kMaxText) return "";
  for (char c : text) {
    if (!InRange(c, ' ', '~')) return "";
  }
  return std::string(text);
}

// The body of a string sequence (after its two opening bytes, before BEL or ST).
std::string_view StringBody(std::string_view sequence) {
  const std::size_t end = sequence.back() == kBel ? 1 : 2;
  return sequence.substr(2, sequence.size() - 2 - end);
}

// True when the two descriptors are the same terminal.
bool SameTerminal(int input_fd, int output_fd) {
  struct stat input {};
  struct stat output {};
  if (fstat(input_fd, &input) != 0 || fstat(output_fd, &output) != 0) return false;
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
  bytes += kPrimaryAttributesQuestion;
  return bytes;
}

void ReplyParser::Add(std::string_view bytes) {
  for (char byte : bytes) {
    if (Complete()) {
      other_ += byte;
    } else {
      Feed(byte);
    }
  }
}

void ReplyParser::Finish() {
  if (state_ != State::kGround) PassPending();
}

std::string ReplyParser::TakeOther() {
  std::string other;
  other.swap(other_);
  return other;
}

void ReplyParser::Feed(char byte) {
  switch (state_) {
    case State::kGround:
      if (byte == kEsc) {
        pending_.assign(1, kEsc);
        state_ = State::kEscape;
      } else {
        other_ += byte;
      }
      return;
    case State::kEscape:
      if (byte == kEsc) {
        other_ += kEsc;  // a lone Esc (a key); the new one may start an answer
        return;
      }
      pending_ += byte;
      if (byte == '[') {
        state_ = State::kCsi;
      } else if (byte == 'P' || byte == ']') {
        state_ = State::kString;
      } else {
        PassPending();
      }
      return;
    case State::kCsi:
      if (InRange(byte, 0x20, 0x3F)) {
        pending_ += byte;
        if (pending_.size() > kMaxReply) PassPending();
      } else if (InRange(byte, 0x40, 0x7E)) {
        pending_ += byte;
        EndSequence(pending_);
      } else {
        // Not part of the sequence: it was cut short, and the byte starts afresh.
        PassPending();
        Feed(byte);
      }
      return;
    case State::kString:
      pending_ += byte;
      if (byte == kBel) {
        EndSequence(pending_);
      } else if (byte == kEsc) {
        state_ = State::kStringEsc;
      } else if (byte == kCan || byte == kSub || pending_.size() > kMaxReply) {
        PassPending();
      }
      return;
    case State::kStringEsc:
      if (byte == '\\') {
        pending_ += byte;
        EndSequence(pending_);
        return;
      }
      // The string ended without its terminator; the Esc starts a new sequence.
      pending_.pop_back();
      PassPending();
      Feed(kEsc);
      Feed(byte);
      return;
  }
}

void ReplyParser::EndSequence(std::string_view sequence) {
  if (!TakeAnswer(sequence)) other_ += sequence;
  pending_.clear();
  state_ = State::kGround;
}

void ReplyParser::PassPending() {
  other_ += pending_;
  pending_.clear();
  state_ = State::kGround;
}

bool ReplyParser::TakeAnswer(std::string_view sequence) {
  std::vector<int> numbers;
  if (sequence.starts_with("\x1b[")) {
    const char final = sequence.back();
    const std::string_view body = sequence.substr(2, sequence.size() - 3);
    if (final == 'c' && body.starts_with("?") && ParseParams(body.substr(1), numbers)) {
      replies_.da1 = numbers;
      replies_.answered = true;
      return true;
    }
    if (final == 'c' && body.starts_with(">") && ParseParams(body.substr(1), numbers)) {
      replies_.da2 = numbers;
      return true;
    }
    // DECRQM: CSI ? mode ; state $ y.
    if (final == 'y' && body.starts_with("?") && body.size() >= 3 && body.back() == '$' &&
        ParseParams(body.substr(1, body.size() - 2), numbers) && numbers.size() == 2 &&
        numbers[1] >= 0 && numbers[1] <= 4) {
      replies_.modes[numbers[0]] = static_cast<ModeReport>(numbers[1]);
      return true;
    }
    return false;
  }
  const std::string_view body = StringBody(sequence);
  if (sequence[1] == 'P') {
    if (body.starts_with(">|")) {
      replies_.version = PrintableText(body.substr(2));
      return true;
    }
    // DECRQSS: 1 $ r and the setting (0 $ r: the terminal did not take the question).
    if (body.size() >= 3 && (body[0] == '0' || body[0] == '1') && body.substr(1, 2) == "$r") {
      const int style = ParseCursorStyleReport(std::string(body));
      if (style >= 0) replies_.cursor_style = style;
      return true;
    }
    return false;
  }
  if (body.starts_with("12;")) {
    replies_.cursor_colour = PrintableText(body.substr(3));
    return true;
  }
  return false;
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
  parser.Finish();
  other += parser.TakeOther();
  return parser.Replies();
}

}  // namespace quorrand
