// The terminal's signal handlers: what is installed, what stays ignored, and what removing
// them puts back.
#include "platform/terminal/tty/terminal_signals.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <exception>
#include <string>
#include <thread>

#include "platform/terminal/terminal_devices.h"

namespace quorrand {
namespace {

void TheirHandler(int) {}
void TheirLaterHandler(int) {}
[[noreturn]] void TheirTerminate() {
  std::abort();
}
[[noreturn]] void TheirLaterTerminate() {
  std::abort();
}

using Handler = void (*)(int);

Handler Current(int signo) {
  struct sigaction action {};
  sigaction(signo, nullptr, &action);
  return action.sa_handler;
}

void Set(int signo, Handler handler) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(signo, &action, nullptr);
}

TEST(TerminalSignals, RemovingPutsBackWhatWasThereOnlyWhereOursIsStillInstalled) {
  Set(SIGUSR1, TheirHandler);
  Set(SIGUSR2, TheirHandler);
  Set(SIGHUP, SIG_IGN);  // as under nohup
  const std::terminate_handler their_terminate = std::set_terminate(TheirTerminate);

  std::string error;
  ASSERT_TRUE(InstallTerminalSignals(error)) << error;
  EXPECT_NE(Current(SIGUSR1), TheirHandler);
  EXPECT_NE(Current(SIGWINCH), SIG_DFL);
  EXPECT_NE(Current(SIGRTMIN + 2), SIG_DFL);
  EXPECT_EQ(Current(SIGHUP), SIG_IGN);  // ignored at start: stays ignored
  EXPECT_NE(std::get_terminate(), TheirTerminate);
  // Someone replaces ours for one signal and for the terminate handler while the program runs.
  Set(SIGUSR2, TheirLaterHandler);
  std::set_terminate(TheirLaterTerminate);

  RemoveTerminalSignals();
  EXPECT_EQ(Current(SIGUSR1), TheirHandler);       // ours went, theirs is back
  EXPECT_EQ(Current(SIGUSR2), TheirLaterHandler);  // not ours any more: left alone
  EXPECT_EQ(Current(SIGWINCH), SIG_DFL);
  EXPECT_EQ(Current(SIGRTMIN + 2), SIG_DFL);
  EXPECT_EQ(std::get_terminate(), TheirLaterTerminate);
  EXPECT_EQ(SignalWakeFd(), -1);

  for (int signo : {SIGUSR1, SIGUSR2, SIGHUP}) Set(signo, SIG_DFL);
  std::set_terminate(their_terminate);
}

TEST(TerminalSignals, TheProgramsSignalsAreBlockedTogetherButACrashNever) {
  sigset_t set;
  sigemptyset(&set);
  AddProgramSignals(set);
  for (int signo : {SIGINT, SIGTSTP, SIGCONT, SIGWINCH, SIGTERM, SIGHUP, SIGPWR, SIGRTMAX}) {
    EXPECT_EQ(sigismember(&set, signo), 1) << signo;
  }
  for (int signo : {SIGSEGV, SIGABRT, SIGBUS, SIGCHLD, SIGPROF}) {
    EXPECT_EQ(sigismember(&set, signo), 0) << signo;
  }
}

// Waits up to `limit` for a byte from `fd`, reading (and dropping) what the terminal's side
// `master` is sent meanwhile so that the writer never blocks; true with it in `byte`.
bool ReadByte(int fd, int master, char& byte, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {master, POLLIN, 0}};
    if (poll(fds, 2, 100) <= 0) continue;
    char bytes[4096];
    if (fds[1].revents != 0 && read(master, bytes, sizeof bytes) < 0) return false;
    if (fds[0].revents != 0) return read(fd, &byte, 1) == 1;
  }
  return false;
}

// A stop and a continue sent at once after it, as a script or a debugger may send them: the
// continue may arrive while the stop is still being handled, and must never leave the program
// stopped. A child on the terminal devices echoes each key it reads; after each pair it must
// read the next key.
TEST(TerminalSignals, AContinueRightAfterAStopNeverLeavesTheProgramStopped) {
  int master = -1, slave = -1;
  winsize size{};
  size.ws_col = 80;
  size.ws_row = 25;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
  int echo[2];
  ASSERT_EQ(pipe(echo), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A process group of its own, whose parent is in another one of the same session: the
    // group is not orphaned, so a stop signal really stops it, as a job of a shell.
    setpgid(0, 0);
    setenv("TERM", "xterm-256color", 1);
    std::string error;
    auto devices = OpenTerminalDevices(slave, slave, error);
    if (devices == nullptr) _exit(91);
    const VideoState video;  // kept: a grid presented while keys wait is drawn later
    devices->Present(video);
    for (KeyStroke key; devices->WaitKey(key) == WaitEnd::kDone;) {
      const char byte = static_cast<char>(key.ch);
      if (write(echo[1], &byte, 1) != 1) _exit(92);
    }
    _exit(93);
  }
  // However the test ends, the child goes: killed, and continued should it be stopped.
  struct Reaper {
    pid_t pid;
    ~Reaper() {
      kill(pid, SIGKILL);
      kill(pid, SIGCONT);
      waitpid(pid, nullptr, 0);
    }
  } reaper{child};
  close(echo[1]);
  char byte = 0;
  ASSERT_EQ(write(master, "0", 1), 1);
  ASSERT_TRUE(ReadByte(echo[0], master, byte, std::chrono::seconds(20)));

  // A stop alone stops it.
  kill(child, SIGTSTP);
  int status = 0;
  for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
       waitpid(child, &status, WUNTRACED | WNOHANG) == 0 &&
       std::chrono::steady_clock::now() < deadline;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(WIFSTOPPED(status)) << status;
  kill(child, SIGCONT);

  // The continue comes from at once to a little later than the stop takes to be handled.
  for (int attempt = 0; attempt < 100; ++attempt) {
    SCOPED_TRACE("attempt " + std::to_string(attempt));
    kill(child, SIGTSTP);
    // A busy wait: a sleep this short would last as long as the timer's slack.
    const auto gap = std::chrono::microseconds(attempt % 50 * 2);
    for (const auto sent = std::chrono::steady_clock::now();
         std::chrono::steady_clock::now() - sent < gap;) {
    }
    kill(child, SIGCONT);
    const char sent = static_cast<char>('a' + attempt % 26);
    ASSERT_EQ(write(master, &sent, 1), 1);
    ASSERT_TRUE(ReadByte(echo[0], master, byte, std::chrono::seconds(10))) << "left stopped";
    EXPECT_EQ(byte, sent);
  }
  close(echo[0]);
  close(slave);
  close(master);
}

}  // namespace
}  // namespace quorrand
