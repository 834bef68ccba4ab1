#include "platform/terminal/terminal_input.h"

#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include <cstdint>

#include "platform/pc_keys.h"
#include "platform/terminal/terminal_signals.h"

namespace quorrand {
namespace {

// How long the rest of an escape sequence may take before a lone Esc is decided.
constexpr auto kEscTimeout = std::chrono::milliseconds(40);
// How long the rest of a string (a terminal's answer) may take before it is given up.
constexpr auto kStringTimeout = std::chrono::milliseconds(1000);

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

void TerminalInput::Queue(const std::vector<KeyStroke>& keys) {
  if (!unseen_) {
    keys_.insert(keys_.end(), keys.begin(), keys.end());
    return;
  }
  // Keys typed at the notice would act on a screen that nobody sees.
  for (const KeyStroke& key : keys) {
    if (key.ch == kKeyEsc || key.ch == kKeyCtrlC) leave_asked_ = true;
  }
}

bool TerminalInput::TakeLeave() {
  const bool asked = leave_asked_;
  leave_asked_ = false;
  return asked;
}

void TerminalInput::Read() {
  char bytes[kReadSize];
  const ssize_t count = read(fd_, bytes, sizeof bytes);
  if (count == 0 || (count < 0 && TerminalGone(errno))) EndAsHangup();
  if (count < 0) return;
  Decode(std::string_view(bytes, static_cast<std::size_t>(count)));
}

void TerminalInput::Decode(std::string_view bytes) {
  decoded_.clear();
  for (char byte : bytes) decoder_.Add(static_cast<std::uint8_t>(byte), decoded_);
  Queue(decoded_);
  if (decoder_.Pending()) last_byte_ = Clock::now();
}

bool TerminalInput::KeyWaiting() {
  if (!keys_.empty()) return true;
  constexpr int kUncheckedPolls = 64;
  if (input_empty_ && ++unchecked_polls_ < kUncheckedPolls) return false;
  unchecked_polls_ = 0;
  // Take everything the terminal has sent so far, without waiting for more.
  for (int round = 0; round < 64 && keys_.empty(); ++round) {
    pollfd input = {fd_, POLLIN, 0};
    if (poll(&input, 1, 0) <= 0) break;
    Read();
  }
  input_empty_ = keys_.empty();
  return !input_empty_;
}

bool TerminalInput::TakeKey(KeyStroke& key) {
  if (keys_.empty()) return false;
  key = keys_.front();
  keys_.pop_front();
  return true;
}

void TerminalInput::Waited(std::optional<bool> readable) {
  // A terminal that said it has nothing stays known to be empty: the next question need not
  // ask it again. Otherwise time has passed, and it may have sent something.
  input_empty_ = readable.has_value() && !*readable && keys_.empty();
  unchecked_polls_ = 0;
  if (readable.value_or(false)) Read();
}

std::optional<TerminalInput::Clock::time_point> TerminalInput::Deadline() const {
  if (!decoder_.Pending()) return std::nullopt;
  return last_byte_ +
         (decoder_.InString() ? Clock::duration(kStringTimeout) : Clock::duration(kEscTimeout));
}

void TerminalInput::TimeOut(Clock::time_point now) {
  const auto deadline = Deadline();
  if (!deadline || now < *deadline) return;
  decoded_.clear();
  decoder_.Timeout(decoded_);
  Queue(decoded_);
}

}  // namespace quorrand
