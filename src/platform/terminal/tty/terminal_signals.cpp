#include "platform/terminal/tty/terminal_signals.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstring>
#include <exception>

#include "platform/created_files.h"
#include "platform/terminal/tty/tty_mode.h"

namespace quorrand {
namespace {

int g_wake_pipe[2] = {-1, -1};     // written by handlers, polled by the devices
int g_stop_fd = -1;                // readable while a stop signal waits (signalfd)
std::atomic<int> g_interrupts{0};  // an interrupt arrived and was not taken yet
std::atomic<int> g_repaint{0};     // a full repaint is due
std::atomic<int> g_woken{0};       // a handler wrote to the wake pipe since it was last emptied
std::terminate_handler g_previous_terminate = nullptr;  // the terminate handler before ours

// What the program's handler does with a signal.
enum class Handling {
  kInterrupt,  // an operator break
  kStop,       // waits, blocked, until the devices give the terminal back and let it stop them
  kEnd,        // gives the terminal back, deletes the program's files and ends as the signal would
  kResize,     // asks for a repaint
  kContinue,   // takes the terminal again and asks for a repaint
  kCrash,      // gives the terminal back, then lets the fault reach the handler before ours
};

// The signals the program handles while it owns the terminal: the one list that installs the
// handlers and makes the set blocked while the terminal is given back.
struct ProgramSignal {
  int signo;
  Handling handling;
  bool keep_ignored;  // ignored when the program started (nohup, a background job): stays so
};
constexpr ProgramSignal kSignals[] = {
    {SIGINT, Handling::kInterrupt, true},
    {SIGTSTP, Handling::kStop, true},
    {SIGTERM, Handling::kEnd, true},
    {SIGQUIT, Handling::kEnd, true},
    {SIGHUP, Handling::kEnd, true},
    // The other signals whose default action ends the process without a core dump, and that
    // nothing in the program uses: sent by hand, by a timer or a CPU limit, they end it as
    // SIGTERM does, and so do the real-time signals (below: their numbers are known only at
    // run time). SIGXFSZ is ignored by the file module; SIGPROF is left to profilers.
    {SIGUSR1, Handling::kEnd, true},
    {SIGUSR2, Handling::kEnd, true},
    {SIGALRM, Handling::kEnd, true},
    {SIGPIPE, Handling::kEnd, true},
    {SIGVTALRM, Handling::kEnd, true},
    {SIGXCPU, Handling::kEnd, true},
    {SIGPWR, Handling::kEnd, true},
    {SIGSTKFLT, Handling::kEnd, true},
    {SIGWINCH, Handling::kResize, false},
    {SIGCONT, Handling::kContinue, false},
    {SIGSEGV, Handling::kCrash, false},
    {SIGBUS, Handling::kCrash, false},
    {SIGFPE, Handling::kCrash, false},
    {SIGABRT, Handling::kCrash, false},
    {SIGILL, Handling::kCrash, false},
};

// Calls `visit` with each row of kSignals, then with a row for each real-time signal.
template <typename Visit>
void ForEachSignal(Visit visit) {
  for (const ProgramSignal& row : kSignals) visit(row);
  for (int signo = SIGRTMIN; signo <= SIGRTMAX; ++signo)
    visit(ProgramSignal{signo, Handling::kEnd, true});
}

// Takes the signals handled as kEnd out of `set`.
void RemoveEndingSignals(sigset_t& set) {
  ForEachSignal([&set](const ProgramSignal& row) {
    if (row.handling == Handling::kEnd) sigdelset(&set, row.signo);
  });
}

// What each signal had before ours.
struct sigaction g_previous[NSIG];  // the action of each signal before ours
bool g_installed[NSIG];             // our handler is installed for the signal
Handling g_handling[NSIG];          // what our handler for the signal does, while installed
bool g_stop_was_blocked = false;    // SIGTSTP was blocked before the program blocked it

static_assert(std::atomic<int>::is_always_lock_free, "the handlers need lock-free flags");

void Wake() {
  const int saved_errno = errno;
  const char byte = 1;
  // A full pipe already wakes the devices: the byte can be dropped.
  if (g_wake_pipe[1] >= 0) (void)!write(g_wake_pipe[1], &byte, 1);
  // Set after the write: the devices, which this handler interrupted, then see the flag and
  // the byte together.
  g_woken.store(1);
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
  // Whoever had the terminal while the program was stopped may have changed its modes. A
  // terminal that does not read holds this up, but an ending signal still ends the program
  // meanwhile (it is not blocked here).
  RetakeTty();
  g_repaint.store(1);
  Wake();
}

void OnEnd(int signo) {
  // A hang-up may come with the terminal still there (sent by hand, or by a multiplexer that
  // reuses the pane) or gone: it gets what it takes at once. The other ending signals give it
  // a moment to take the restore, but a terminal that stopped reading (a stalled link, a
  // suspended window) never holds the end up. Another signal that comes meanwhile waits, and
  // ends the program as soon as this handler returns, if this signal has not already.
  if (signo == SIGHUP) {
    GiveBackTtyAtHangup();
  } else {
    GiveBackTtyAtEnd();
  }
  // An end from outside is an abnormal end: no scratch file of the program stays behind.
  DeleteCreatedFiles();
  signal(signo, SIG_DFL);
  // Blocked while this handler runs, the signal ends the process as soon as it returns.
  raise(signo);
}

void OnCrash(int signo, siginfo_t* info, void*) {
  GiveBackTtyAtEnd();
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
  GiveBackTtyAtEnd();
  DeleteCreatedFiles();
  if (g_previous_terminate != nullptr) g_previous_terminate();
  std::abort();
}

// The handler for signals handled as `handling` (null for a crash, whose handler takes the
// signal's details: OnCrash).
void (*HandlerOf(Handling handling))(int) {
  switch (handling) {
    case Handling::kInterrupt:
      return OnInterrupt;
    case Handling::kStop:
      return SIG_DFL;  // a stop that is let through stops the program
    case Handling::kEnd:
      return OnEnd;
    case Handling::kResize:
      return OnResize;
    case Handling::kContinue:
      return OnContinue;
    case Handling::kCrash:
      break;
  }
  return nullptr;
}

// Installs the program's handler for `row`'s signal and keeps the action it replaces; puts that
// one back at once when it ignored the signal and the row says it stays ignored. One call asks
// for the old action and installs the new one; the caller blocks the program's signals
// meanwhile, so that none reaches a handler it was not meant for, and one that is ignored again
// is dropped.
void InstallHandler(const ProgramSignal& row) {
  struct sigaction action {};
  if (row.handling == Handling::kCrash) {
    action.sa_sigaction = OnCrash;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
  } else {
    action.sa_handler = HandlerOf(row.handling);
    action.sa_flags = SA_RESTART;
  }
  sigemptyset(&action.sa_mask);
  // Handlers of the program's own signals do not interrupt one another, except that an ending
  // signal may cut short a continue's retake of a terminal that does not read.
  AddProgramSignals(action.sa_mask);
  if (row.handling == Handling::kContinue) RemoveEndingSignals(action.sa_mask);
  struct sigaction previous {};
  if (sigaction(row.signo, &action, &previous) != 0) return;
  if (row.keep_ignored && (previous.sa_flags & SA_SIGINFO) == 0 && previous.sa_handler == SIG_IGN) {
    sigaction(row.signo, &previous, nullptr);
    return;
  }
  g_previous[row.signo] = previous;
  g_installed[row.signo] = true;
  g_handling[row.signo] = row.handling;
}

// True when the handler for `signo` is still the one the program installed (nobody replaced
// it since).
bool StillOurs(int signo) {
  struct sigaction current {};
  if (sigaction(signo, nullptr, &current) != 0) return false;
  if (g_handling[signo] == Handling::kCrash) {
    return (current.sa_flags & SA_SIGINFO) != 0 && current.sa_sigaction == OnCrash;
  }
  return (current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == HandlerOf(g_handling[signo]);
}

// The set of the one stop signal the program takes.
sigset_t StopSet() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  return set;
}

}  // namespace

void AddProgramSignals(sigset_t& set) {
  // A crash cannot wait: it is never blocked.
  ForEachSignal([&set](const ProgramSignal& row) {
    if (row.handling != Handling::kCrash) sigaddset(&set, row.signo);
  });
}

void BlockProgramSignals(sigset_t& previous) {
  sigset_t program_signals;
  sigemptyset(&program_signals);
  AddProgramSignals(program_signals);
  sigprocmask(SIG_BLOCK, &program_signals, &previous);
}

void BlockProgramSignalsButEnds(sigset_t& previous) {
  sigset_t waiting_signals;
  sigemptyset(&waiting_signals);
  AddProgramSignals(waiting_signals);
  RemoveEndingSignals(waiting_signals);
  sigprocmask(SIG_BLOCK, &waiting_signals, &previous);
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
  sigset_t previous;
  BlockProgramSignals(previous);
  ForEachSignal([](const ProgramSignal& row) { InstallHandler(row); });
  // A stop stays blocked: it waits until the devices take it (TakeStop), and a continue that
  // comes first discards it, as it discards any stop that has not taken effect.
  g_stop_was_blocked = sigismember(&previous, SIGTSTP) == 1;
  if (g_installed[SIGTSTP]) {
    const sigset_t stop = StopSet();
    g_stop_fd = signalfd(-1, &stop, SFD_NONBLOCK | SFD_CLOEXEC);
    sigaddset(&previous, SIGTSTP);
  }
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  g_previous_terminate = std::set_terminate(OnTerminate);
  return true;
}

void RemoveTerminalSignals() {
  if (g_wake_pipe[0] < 0) return;
  // A handler that someone installed after ours is theirs to keep.
  if (std::get_terminate() == OnTerminate) std::set_terminate(g_previous_terminate);
  g_previous_terminate = nullptr;
  const bool stop_taken = g_installed[SIGTSTP];
  for (int signo = 1; signo < NSIG; ++signo) {
    if (!g_installed[signo]) continue;
    if (StillOurs(signo)) sigaction(signo, &g_previous[signo], nullptr);
    g_installed[signo] = false;
  }
  // A stop that is still waiting now takes effect as the handling put back says.
  if (stop_taken && !g_stop_was_blocked) {
    const sigset_t stop = StopSet();
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  }
  if (g_stop_fd >= 0) close(g_stop_fd);
  g_stop_fd = -1;
  close(g_wake_pipe[0]);
  close(g_wake_pipe[1]);
  g_wake_pipe[0] = g_wake_pipe[1] = -1;
}

int SignalWakeFd() {
  return g_wake_pipe[0];
}

int StopSignalFd() {
  return g_stop_fd;
}

void TakeStop() {
  sigset_t pending;
  if (g_stop_fd < 0 || sigpending(&pending) != 0 || sigismember(&pending, SIGTSTP) != 1) return;
  GiveBackTty(true, false);
  // The stop waiting since it was sent takes effect now, unless a continue came since and
  // discarded it: either way the program goes on from here once it runs again.
  const sigset_t stop = StopSet();
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  sigprocmask(SIG_BLOCK, &stop, nullptr);
  // Whoever had the terminal while the program was stopped may have changed its modes.
  RetakeTty();
  g_repaint.store(1);
}

// The flags are looked at by a plain load first and exchanged only when set: an exchange is a
// full barrier, and they are looked at for every key of a paste. (The handlers run on this
// thread: the others block the program's signals.)
bool Take(std::atomic<int>& flag) {
  return flag.load(std::memory_order_relaxed) != 0 && flag.exchange(0) != 0;
}

void DrainSignalWake() {
  // Without a handler having run the pipe is empty, and reading it would only fail: a flood of
  // keys would make a failed read per key.
  if (!Take(g_woken)) return;
  char bytes[64];
  while (g_wake_pipe[0] >= 0 && read(g_wake_pipe[0], bytes, sizeof bytes) > 0) {
  }
}

bool TakeInterrupt() {
  return Take(g_interrupts);
}

bool TakeRepaint() {
  return Take(g_repaint);
}

bool TerminalGone(int error) {
  return error == EIO || error == ENXIO || error == EPIPE;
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
