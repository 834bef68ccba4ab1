#include "platform/terminal/terminal_signals.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstring>
#include <exception>

#include "platform/created_files.h"
#include "platform/terminal/tty_mode.h"

namespace quorrand {
namespace {

int g_wake_pipe[2] = {-1, -1};     // written by handlers, polled by the devices
std::atomic<int> g_interrupts{0};  // an interrupt arrived and was not taken yet
std::atomic<int> g_repaint{0};     // a full repaint is due
std::terminate_handler g_previous_terminate = nullptr;  // the terminate handler before ours

// The other signals whose default action ends the process without a core dump, and that
// nothing in the program uses: sent by hand, by a timer or a CPU limit, they end it as SIGTERM
// does, and so do the real-time signals. (SIGXFSZ is ignored by the file module; SIGPROF is
// left to profilers.)
constexpr std::array<int, 8> kOtherEndSignals = {SIGUSR1,   SIGUSR2, SIGALRM, SIGPIPE,
                                                 SIGVTALRM, SIGXCPU, SIGPWR,  SIGSTKFLT};

// What each signal had before ours.
struct sigaction g_previous[NSIG];  // the action of each signal before ours
bool g_installed[NSIG];             // our handler is installed for the signal

static_assert(std::atomic<int>::is_always_lock_free, "the handlers need lock-free flags");

void Wake() {
  const int saved_errno = errno;
  const char byte = 1;
  // A full pipe already wakes the devices: the byte can be dropped.
  if (g_wake_pipe[1] >= 0) (void)!write(g_wake_pipe[1], &byte, 1);
  errno = saved_errno;
}

void OnInterrupt(int) {
  g_interrupts.store(1);
  Wake();
}

void OnResize(int) {
  g_repaint.store(1);
  Wake();
}

void OnContinue(int) {
  // Whoever had the terminal while the program was stopped may have changed its modes.
  RetakeTty();
  g_repaint.store(1);
  Wake();
}

void InstallHandler(int signo, void (*handler)(int));

void OnStop(int signo) {
  const int saved_errno = errno;
  GiveBackTty(true, false);
  // Stop for real: the default action, with the signal let through.
  signal(signo, SIG_DFL);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, signo);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  raise(signo);
  // Continued.
  sigprocmask(SIG_BLOCK, &stop, nullptr);
  InstallHandler(signo, OnStop);
  RetakeTty();
  g_repaint.store(1);
  Wake();
  errno = saved_errno;
}

void OnEnd(int signo) {
  // After a hang-up nothing may be written: the terminal is gone.
  GiveBackTty(signo != SIGHUP, true);
  // An end from outside is an abnormal end: no scratch file of the program stays behind.
  DeleteCreatedFiles();
  signal(signo, SIG_DFL);
  // Blocked while this handler runs, the signal ends the process as soon as it returns.
  raise(signo);
}

void OnCrash(int signo, siginfo_t* info, void*) {
  GiveBackTty(true, true);
  // The scratch file goes too: the deletion checks each file's identity and needs no memory
  // the crash may have damaged beyond its own fixed table.
  DeleteCreatedFiles();
  sigaction(signo, &g_previous[signo], nullptr);
  g_installed[signo] = false;
  // A fault from the processor happens again when the handler returns, now reaching the
  // handler that was there before; a signal that was sent has to be sent again.
  if (info == nullptr || info->si_code <= 0) raise(signo);
}

void OnTerminate() {
  GiveBackTty(true, true);
  DeleteCreatedFiles();
  if (g_previous_terminate != nullptr) g_previous_terminate();
  std::abort();
}

void InstallAction(int signo, struct sigaction& action) {
  sigemptyset(&action.sa_mask);
  // Handlers of the program's own signals do not interrupt one another.
  AddProgramSignals(action.sa_mask);
  struct sigaction previous {};
  sigaction(signo, &action, &previous);
  if (!g_installed[signo]) g_previous[signo] = previous;
  g_installed[signo] = true;
}

void InstallHandler(int signo, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = SA_RESTART;
  InstallAction(signo, action);
}

void InstallCrashHandler(int signo) {
  struct sigaction action {};
  action.sa_sigaction = OnCrash;
  action.sa_flags = SA_SIGINFO | SA_RESTART;
  InstallAction(signo, action);
}

bool IgnoredAtStart(int signo) {
  struct sigaction current {};
  sigaction(signo, nullptr, &current);
  return (current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_IGN;
}

}  // namespace

void AddProgramSignals(sigset_t& set) {
  for (int signo : {SIGINT, SIGWINCH, SIGCONT, SIGTSTP, SIGTERM, SIGQUIT, SIGHUP}) {
    sigaddset(&set, signo);
  }
  for (int signo : kOtherEndSignals) sigaddset(&set, signo);
  for (int signo = SIGRTMIN; signo <= SIGRTMAX; ++signo) sigaddset(&set, signo);
}

bool InstallTerminalSignals(std::string& error) {
  if (g_wake_pipe[0] >= 0) return true;
  if (pipe2(g_wake_pipe, O_NONBLOCK | O_CLOEXEC) != 0) {
    error = std::string("quorrand: cannot make a pipe: ") + std::strerror(errno);
    g_wake_pipe[0] = g_wake_pipe[1] = -1;
    return false;
  }
  g_interrupts.store(0);
  g_repaint.store(0);
  // Started with job control or hang-ups ignored (nohup, a background job): keep it so.
  if (!IgnoredAtStart(SIGINT)) InstallHandler(SIGINT, OnInterrupt);
  if (!IgnoredAtStart(SIGTSTP)) InstallHandler(SIGTSTP, OnStop);
  for (int signo : {SIGTERM, SIGQUIT, SIGHUP}) {
    if (!IgnoredAtStart(signo)) InstallHandler(signo, OnEnd);
  }
  for (int signo : kOtherEndSignals) {
    if (!IgnoredAtStart(signo)) InstallHandler(signo, OnEnd);
  }
  // The real-time signals end a process by default too; nothing in the program uses them.
  for (int signo = SIGRTMIN; signo <= SIGRTMAX; ++signo) {
    if (!IgnoredAtStart(signo)) InstallHandler(signo, OnEnd);
  }
  InstallHandler(SIGWINCH, OnResize);
  InstallHandler(SIGCONT, OnContinue);
  for (int signo : {SIGSEGV, SIGBUS, SIGFPE, SIGABRT, SIGILL}) InstallCrashHandler(signo);
  g_previous_terminate = std::set_terminate(OnTerminate);
  return true;
}

void RemoveTerminalSignals() {
  if (g_wake_pipe[0] < 0) return;
  std::set_terminate(g_previous_terminate);
  g_previous_terminate = nullptr;
  for (int signo = 1; signo < NSIG; ++signo) {
    if (!g_installed[signo]) continue;
    sigaction(signo, &g_previous[signo], nullptr);
    g_installed[signo] = false;
  }
  close(g_wake_pipe[0]);
  close(g_wake_pipe[1]);
  g_wake_pipe[0] = g_wake_pipe[1] = -1;
}

int SignalWakeFd() {
  return g_wake_pipe[0];
}

void DrainSignalWake() {
  char bytes[64];
  while (g_wake_pipe[0] >= 0 && read(g_wake_pipe[0], bytes, sizeof bytes) > 0) {
  }
}

bool TakeInterrupt() {
  return g_interrupts.exchange(0) != 0;
}

bool InterruptPending() {
  return g_interrupts.load() > 0;
}

bool TakeRepaint() {
  return g_repaint.exchange(0) != 0;
}

void EndAsHangup() {
  GiveBackTty(false, true);
  DeleteCreatedFiles();
  signal(SIGHUP, SIG_DFL);
  sigset_t hangup;
  sigemptyset(&hangup);
  sigaddset(&hangup, SIGHUP);
  sigprocmask(SIG_UNBLOCK, &hangup, nullptr);
  raise(SIGHUP);
  _exit(128 + SIGHUP);
}

}  // namespace quorrand
