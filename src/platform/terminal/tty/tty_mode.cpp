#include "platform/terminal/tty/tty_mode.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/posix/fd_io.h"

namespace quorrand {
namespace {

// The prepared byte strings, in fixed buffers so that signal handlers can send them.
struct ByteString {
  char bytes[kMaxTtyBytes];
  std::size_t length;
};

// How the terminal is given back: the restore, and the farewell sent after it only when it is
// given back for good.
struct GivingBack {
  ByteString restore;
  ByteString farewell;
};

// Everything a signal handler needs to give the terminal back. Filled before any handler can
// run; read by handlers only.
struct TtyState {
  int input_fd;       // the terminal whose modes are changed, -1 when none
  int output_fd;      // where the setup and restore bytes go
  termios user_mode;  // the modes the user had before the program took the terminal
  termios raw_mode;   // the program's raw mode
  ByteString setup;   // enters the program's screen modes
  // Leaves them: two slots, so that a new one is written into the slot handlers do not read
  // and then put in force by one store of g_restore_slot.
  GivingBack giving_back[2];
};

TtyState g_tty = {-1, -1, {}, {}, {{}, 0}, {}};

// The slot of g_tty.giving_back in force. Only the main thread changes it; the other threads block
// the program's signals, so handlers run on the main thread and never see a slot half written.
volatile sig_atomic_t g_restore_slot = 0;

// 0: not taken; 1: taken; 2: given back for a while (stopped); 3: given back for good.
volatile sig_atomic_t g_phase = 0;

void Store(ByteString& target, const std::string& text) {
  target.length = std::min(text.size(), sizeof target.bytes);
  std::memcpy(target.bytes, text.data(), target.length);
}

const GivingBack& InForce() {
  return g_tty.giving_back[g_restore_slot];
}

// How the restore bytes go out when the terminal is given back.
enum class Sending {
  kNone,    // not at all: the terminal has gone away
  kFully,   // all of them, waiting while the terminal takes them
  kAtOnce,  // as far as the terminal takes them without waiting
  kWithin,  // as far as the terminal takes them within kEndingHandBackMs
};

void Send(Sending sending, int fd, const ByteString& text, const timespec& deadline) {
  if (sending == Sending::kFully) WriteFully(fd, text.bytes, text.length);
  if (sending == Sending::kAtOnce) WriteAtOnce(fd, text.bytes, text.length);
  if (sending == Sending::kWithin) WriteUntil(fd, text.bytes, text.length, deadline);
}

void GiveBack(Sending sending, bool for_good) {
  const int saved_errno = errno;
  if (g_phase == 1) {
    const GivingBack& bytes = InForce();
    // One deadline for all the bytes.
    const timespec deadline =
        sending == Sending::kWithin ? DeadlineIn(kEndingHandBackMs) : timespec{0, 0};
    Send(sending, g_tty.output_fd, bytes.restore, deadline);
    if (for_good) Send(sending, g_tty.output_fd, bytes.farewell, deadline);
    // Not TCSADRAIN: a terminal that stopped reading must not hold the program up here.
    tcsetattr(g_tty.input_fd, TCSANOW, &g_tty.user_mode);
  }
  if (g_phase != 0) g_phase = for_good ? 3 : 2;
  errno = saved_errno;
}

bool Fits(const std::string& text, const char* what, std::string& error) {
  if (text.size() <= kMaxTtyBytes) return true;
  error = std::string("quorrand: the terminal's ") + what + " bytes are too long (" +
          std::to_string(text.size()) + ", at most " + std::to_string(kMaxTtyBytes) + ")";
  return false;
}

}  // namespace

termios RawModeOf(const termios& user_mode) {
  termios raw = user_mode;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                        IXON | IXOFF);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

bool TakeTty(int input_fd, int output_fd, const std::string& setup, const std::string& restore,
             std::string& error) {
  termios user_mode{};
  if (tcgetattr(input_fd, &user_mode) != 0) {
    error = std::string("quorrand: cannot read the terminal's modes: ") + std::strerror(errno);
    return false;
  }
  return TakeTty(input_fd, output_fd, user_mode, setup, restore, error);
}

bool TakeTty(int input_fd, int output_fd, const termios& user_mode, const std::string& setup,
             const std::string& restore, std::string& error) {
  if (!Fits(setup, "set-up", error) || !Fits(restore, "restore", error)) return false;
  g_tty.input_fd = input_fd;
  g_tty.output_fd = output_fd;
  g_tty.user_mode = user_mode;
  g_tty.raw_mode = RawModeOf(user_mode);
  Store(g_tty.setup, setup);
  g_restore_slot = 0;
  Store(g_tty.giving_back[0].restore, restore);
  g_tty.giving_back[0].farewell.length = 0;
  if (tcsetattr(input_fd, TCSANOW, &g_tty.raw_mode) != 0) {
    error = std::string("quorrand: cannot set the terminal's modes: ") + std::strerror(errno);
    g_tty.input_fd = -1;
    return false;
  }
  g_phase = 1;
  WriteFully(output_fd, g_tty.setup.bytes, g_tty.setup.length);
  return true;
}

bool TtyTaken() {
  return g_phase == 1;
}

void GiveBackTty(bool write_restore, bool for_good) {
  GiveBack(write_restore ? Sending::kFully : Sending::kNone, for_good);
}

void GiveBackTtyAtHangup() {
  GiveBack(Sending::kAtOnce, true);
}

void GiveBackTtyAtEnd() {
  GiveBack(Sending::kWithin, true);
}

bool ReplaceTtyRestore(const std::string& restore, const std::string& farewell,
                       std::string& error) {
  if (!Fits(restore, "restore", error) || !Fits(farewell, "farewell", error)) return false;
  const sig_atomic_t spare = 1 - g_restore_slot;
  Store(g_tty.giving_back[spare].restore, restore);
  Store(g_tty.giving_back[spare].farewell, farewell);
  g_restore_slot = spare;
  return true;
}

bool EnterTtyModes(const std::string& setup, const std::string& sent_now,
                   const std::string& restore, std::string& error) {
  if (!Fits(setup, "set-up", error) || !ReplaceTtyRestore(restore, "", error)) return false;
  // A continue's handler sends the setup: it must never see one half written.
  sigset_t all, previous;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &previous);
  Store(g_tty.setup, setup);
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  if (g_phase == 1) WriteFully(g_tty.output_fd, sent_now.data(), sent_now.size());
  return true;
}

void RetakeTty() {
  const int saved_errno = errno;
  if (g_phase == 1 || g_phase == 2) {
    const bool enter = g_phase == 2;
    // Taken before raw mode and the setup: an ending signal that comes meanwhile (a terminal
    // that does not read holds the setup up) gives it back.
    g_phase = 1;
    tcsetattr(g_tty.input_fd, TCSANOW, &g_tty.raw_mode);
    if (enter) WriteFully(g_tty.output_fd, g_tty.setup.bytes, g_tty.setup.length);
  }
  errno = saved_errno;
}

void ReleaseTty() {
  g_phase = 0;
  g_tty.input_fd = -1;
  g_tty.output_fd = -1;
}

}  // namespace quorrand
