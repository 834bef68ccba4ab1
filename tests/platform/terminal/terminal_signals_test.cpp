// The terminal's signal handlers: what is installed, what stays ignored, and what removing
// them puts back.
#include "platform/terminal/terminal_signals.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <exception>
#include <string>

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

}  // namespace
}  // namespace quorrand
