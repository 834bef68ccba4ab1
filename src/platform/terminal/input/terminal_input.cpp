#include "platform/terminal/input/terminal_input.h"

#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include "platform/pc_keys.h"
#include "platform/terminal/tty/terminal_signals.h"

namespace quorrand {
namespace {

// How many bytes one read takes at most.
constexpr std::size_t kReadSize = 4096;

}  // namespace

void TerminalInput::Open(int fd, const InputEncoding& encoding,
                         const std::vector<std::pair<std::string, KeyStroke>>& keys) {
  fd_ = fd;
  encoding_ = encoding;
  decoder_.SetInputEncoding(encoding);
  for (const auto& [sequence, key] : keys) decoder_.AddSequence(sequence, key);
}

void TerminalInput::DecodeInto(std::string_view bytes, bool time_out) {
  // The keys taken so far make room.
  keys_.erase(keys_.begin(), keys_.begin() + static_cast<std::ptrdiff_t>(next_));
  next_ = 0;
  const std::size_t first = keys_.size();
  decoder_.Add(bytes, keys_);
  if (time_out) decoder_.Timeout(keys_);
  if (!unseen_) return;
  // Keys typed at the notice would act on a screen that nobody sees.
  for (std::size_t i = first; i < keys_.size(); ++i) {
    if (keys_[i].ch == kKeyEsc || keys_[i].ch == kKeyCtrlC) leave_asked_ = true;
  }
  keys_.resize(first);
}

void TerminalInput::Read() {
  char bytes[kReadSize];
  const ssize_t count = read(fd_, bytes, sizeof bytes);
  if (count == 0 || (count < 0 && TerminalGone(errno))) EndAsHangup();
  if (count < 0) return;
  Decode(std::string_view(bytes, static_cast<std::size_t>(count)));
}

void TerminalInput::Decode(std::string_view bytes) {
  DecodeInto(bytes, false);
  if (decoder_.Pending()) last_byte_ = Clock::now();
}

bool TerminalInput::KeyWaiting() {
  if (KeysQueued()) return true;
  constexpr int kUncheckedPolls = 64;
  if (input_empty_ && ++unchecked_polls_ < kUncheckedPolls) return false;
  unchecked_polls_ = 0;
  // Take everything the terminal has sent so far, without waiting for more.
  for (int round = 0; round < 64 && !KeysQueued(); ++round) {
    pollfd input = {fd_, POLLIN, 0};
    if (poll(&input, 1, 0) <= 0) break;
    Read();
  }
  input_empty_ = !KeysQueued();
  return !input_empty_;
}

void TerminalInput::Waited(std::optional<bool> readable) {
  // A terminal that said it has nothing stays known to be empty: the next question need not
  // ask it again. Otherwise time has passed, and it may have sent something.
  input_empty_ = readable.has_value() && !*readable && !KeysQueued();
  unchecked_polls_ = 0;
  if (readable.value_or(false)) Read();
}

void TerminalInput::AwaitAnswer(TerminalAnswer::Kind last, Clock::time_point until) {
  awaited_ = last;
  awaited_came_ = decoder_.AnswersCame(last);
  await_until_ = until;
}

std::optional<TerminalInput::Clock::time_point> TerminalInput::Deadline() const {
  if (!decoder_.Pending()) return std::nullopt;
  const bool awaited = last_byte_ < await_until_ && decoder_.AnswersCame(awaited_) == awaited_came_;
  const bool answer = decoder_.InAnswer() || awaited;
  return last_byte_ + (answer ? Clock::duration(kAnswerTimeout) : Clock::duration(kEscTimeout));
}

void TerminalInput::TimeOut(Clock::time_point now) {
  const auto deadline = Deadline();
  if (!deadline || now < *deadline) return;
  DecodeInto({}, true);
}

}  // namespace quorrand
