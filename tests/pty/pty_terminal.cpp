#include "pty/pty_terminal.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "pty/escaped_bytes.h"

extern char** environ;

namespace quorrand::testing {
namespace {

using Clock = std::chrono::steady_clock;

// How often a wait looks at whether the child has ended: its end raises no event on the
// master side because we keep the slave open ourselves.
constexpr int kPollSliceMs = 20;

int MillisecondsUntil(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
  return static_cast<int>(std::clamp<long long>(left, 0, 1000000));
}

void SetVariable(std::vector<std::string>& env, const std::string& name,
                 const std::optional<std::string>& value) {
  std::erase_if(env, [&](const std::string& entry) {
    return entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 &&
           entry[name.size()] == '=';
  });
  if (value) env.push_back(name + "=" + *value);
}

std::vector<std::string> BuildEnvironment(const LaunchOptions& options) {
  std::vector<std::string> env;
  if (options.inherit_environment) {
    for (char** entry = environ; *entry != nullptr; ++entry) env.emplace_back(*entry);
  } else {
    env.emplace_back("PATH=/usr/local/bin:/usr/bin:/bin");
    env.emplace_back("HOME=" + (options.directory.empty() ? std::string("/") : options.directory));
    // A sanitized build must behave the same in the child as in the caller.
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
      if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
    }
  }
  for (const auto& [name, value] : options.environment) SetVariable(env, name, value);
  return env;
}

// What the child reports through the exec pipe when it cannot start the program.
struct ChildFailure {
  int step;   // which setup step failed
  int error;  // its errno
};
const char* const kChildSteps[] = {
    "setsid", "open the terminal", "take the terminal", "redirect", "chdir", "setgid", "setuid",
    "exec"};

// The bytes process `pid` has read so far (any file), or -1 when that cannot be known.
long long BytesRead(pid_t pid) {
  std::ifstream io("/proc/" + std::to_string(pid) + "/io");
  for (std::string field; io >> field;) {
    long long value = 0;
    if (!(io >> value)) break;
    if (field == "rchar:") return value;
  }
  return -1;
}

// How long process `pid` has waited for a processor while it could run, in nanoseconds; -1
// when that cannot be known (the process has ended, or the kernel keeps no such count).
long long RunQueueWait(pid_t pid) {
  if (pid <= 0) return -1;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/schedstat");
  long long running = 0, waiting = -1;
  if (!(stat >> running >> waiting)) return -1;
  return waiting;
}

}  // namespace

void PrintProblem(const std::string& problem) {
  std::fprintf(stderr, "%s\n", problem.c_str());
}

std::string ResolveProgram(const std::string& program) {
  if (program.find('/') != std::string::npos) return program;
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= dirs.size()) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string candidate = dirs.substr(start, end - start) + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return program;
}

PtyTerminal::PtyTerminal(const LaunchOptions& options, ProblemReport problem_report)
    : report_(std::move(problem_report)),
      screen_(std::make_unique<TerminalEmulator>(options.cols, options.rows, options.latin1)),
      responder_(options.responder) {
  // The emulator's answers to the program's queries go back as terminal input.
  screen_->SetAnswerSink([this](std::string_view bytes) { Answer(bytes); });

  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
    report_(std::string("cannot open a pseudo-terminal: ") + std::strerror(errno));
    return;
  }
  std::string slave_name = ptsname(master_);
  slave_ = open(slave_name.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave_ < 0) {
    report_("cannot open " + slave_name + ": " + std::strerror(errno));
    return;
  }
  winsize size{};
  size.ws_row = static_cast<unsigned short>(options.rows);
  size.ws_col = static_cast<unsigned short>(options.cols);
  ioctl(master_, TIOCSWINSZ, &size);
  tcgetattr(slave_, &initial_termios_);
  // As a terminal emulator does, hand the terminal to the user who runs in it.
  if (options.uid) {
    if (fchown(slave_, *options.uid, static_cast<gid_t>(-1)) != 0) {
      report_("cannot give " + slave_name + " to the user: " + std::strerror(errno));
    }
  }
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);

  // Everything the child needs is prepared here: after fork it only makes system calls (or
  // runs child_main).
  std::string program = options.child_main ? "(function)" : ResolveProgram(options.program);
  std::vector<std::string> arg_strings{program};
  arg_strings.insert(arg_strings.end(), options.args.begin(), options.args.end());
  std::vector<std::string> env_strings = BuildEnvironment(options);
  std::vector<char*> argv, envp;
  for (auto& arg : arg_strings) argv.push_back(arg.data());
  argv.push_back(nullptr);
  for (auto& entry : env_strings) envp.push_back(entry.data());
  envp.push_back(nullptr);
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    report_(std::string("pipe: ") + std::strerror(errno));
    return;
  }

  pid_ = fork();
  if (pid_ < 0) {
    report_(std::string("fork: ") + std::strerror(errno));
    close(report[0]);
    close(report[1]);
    return;
  }
  if (pid_ == 0) {
    auto fail = [&](int step) {
      ChildFailure failure{step, errno};
      ssize_t written = write(report[1], &failure, sizeof failure);
      (void)written;
      _exit(127);
    };
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int sig = 1; sig < NSIG; ++sig) signal(sig, SIG_DFL);
    if (setsid() < 0) fail(0);
    int tty = open(slave_name.c_str(), O_RDWR);
    if (tty < 0) fail(1);
    if (ioctl(tty, TIOCSCTTY, 0) != 0) fail(2);
    int in = tty, out = tty;
    if (!options.stdin_file.empty() && (in = open(options.stdin_file.c_str(), O_RDONLY)) < 0) {
      fail(3);
    }
    if (!options.stdout_file.empty() &&
        (out = open(options.stdout_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644)) < 0) {
      fail(3);
    }
    if (dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(tty, 2) < 0) fail(3);
    for (int fd = 3; fd < 1024; ++fd) {
      if (fd != report[1]) close(fd);
    }
    if (!options.directory.empty() && chdir(options.directory.c_str()) != 0) fail(4);
    if (options.gid && (setgroups(0, nullptr) != 0 || setgid(*options.gid) != 0)) fail(5);
    if (options.uid && setuid(*options.uid) != 0) fail(6);
    if (options.child_main) {
      close(report[1]);
      environ = envp.data();
      _exit(options.child_main());
    }
    execve(argv[0], argv.data(), envp.data());
    fail(7);
  }

  close(report[1]);
  ChildFailure failure{};
  ssize_t got;
  do {
    got = read(report[0], &failure, sizeof failure);
  } while (got < 0 && errno == EINTR);
  close(report[0]);
  if (got == static_cast<ssize_t>(sizeof failure)) {
    report_("cannot start " + program + ": " + kChildSteps[failure.step] +
            " failed: " + std::strerror(failure.error));
    ReapChild(0);
  }
}

PtyTerminal::~PtyTerminal() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    ReapChild(0);
  }
  if (master_ >= 0) close(master_);
  if (slave_ >= 0) close(slave_);
}

void PtyTerminal::Answer(std::string_view bytes) {
  while (!bytes.empty() && master_ >= 0) {
    const ssize_t written = write(master_, bytes.data(), bytes.size());
    if (written <= 0) return;  // a full input queue: the answer is lost, as on a real line
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

void PtyTerminal::Show(std::string_view bytes) {
  if (!responder_) {
    screen_->Feed(bytes);
    return;
  }
  splitter_.Split(bytes, [&](std::string_view piece, bool sequence) {
    if (sequence) {
      if (std::optional<TerminalResponse> answer = responder_(piece)) {
        Answer(answer->reply);
        if (!answer->shown.empty()) screen_->Feed(answer->shown);
        return;
      }
    }
    screen_->Feed(piece);
  });
}

bool PtyTerminal::ReadAvailable(int timeout_ms) {
  if (master_ >= 0 && !reading_) {
    if (timeout_ms > 0) usleep(static_cast<useconds_t>(timeout_ms) * 1000);
    return false;
  }
  if (master_ < 0) return false;
  pollfd fd{master_, POLLIN, 0};
  if (poll(&fd, 1, timeout_ms) <= 0 || (fd.revents & POLLIN) == 0) return false;
  char buffer[65536];
  ssize_t got = read(master_, buffer, sizeof buffer);
  if (got <= 0) return false;
  const std::size_t from = log_.size();
  log_.append(buffer, static_cast<std::size_t>(got));
  TrackFrames(from);
  Show(std::string_view(buffer, static_cast<std::size_t>(got)));
  return true;
}

bool PtyTerminal::InFrame() const {
  // As terminals do, a frame that does not end within a second is shown as it is.
  return frame_open_ && !end_.ended && Clock::now() - frame_opened_ < std::chrono::seconds(1);
}

void PtyTerminal::TrackFrames(std::size_t from) {
  // The synchronized-output brackets around a frame: ESC [ ? 2026 h and ESC [ ? 2026 l. One
  // may straddle two reads: the search starts again at the bytes just before the new ones.
  constexpr std::string_view kBracket = "\x1b[?2026";
  const std::size_t length = kBracket.size() + 1;
  std::size_t at = from >= length - 1 ? from - (length - 1) : 0;
  while ((at = log_.find(kBracket, at)) != std::string::npos && at + length <= log_.size()) {
    const char end = log_[at + length - 1];
    if (end == 'h' && !frame_open_) {
      frame_open_ = true;
      frame_opened_ = Clock::now();
    }
    if (end == 'l') frame_open_ = false;
    at += length;
  }
}

void PtyTerminal::ReapChild(int options) {
  if (pid_ <= 0) return;
  int status = 0;
  rusage usage{};
  pid_t got;
  do {
    got = wait4(pid_, &status, options, &usage);
  } while (got < 0 && errno == EINTR);
  if (got != pid_) return;
  pid_ = -1;
  end_.ended = true;
  end_.peak_rss_kb = usage.ru_maxrss;
  if (WIFEXITED(status)) end_.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) end_.signal = WTERMSIG(status);
}

void PtyTerminal::Send(std::string_view bytes) {
  if (typed_ == 0 && pid_ > 0) read_mark_ = BytesRead(pid_);
  typed_ += bytes.size();
  auto deadline = Clock::now() + kWaitTimeout;
  while (!bytes.empty() && master_ >= 0) {
    ssize_t written = write(master_, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
      deadline = Clock::now() + kWaitTimeout;  // the child is reading
    } else if (written < 0 && errno != EAGAIN && errno != EINTR) {
      report_(std::string("cannot type into the terminal: ") + std::strerror(errno));
      return;
    } else if (Clock::now() > deadline) {
      report_("the program does not read what is typed");
      return;
    } else {
      // The input queue is full: keep the child's output flowing so that it cannot block on
      // us, and go on as soon as there is room.
      pollfd fd{master_, POLLIN | POLLOUT, 0};
      if (poll(&fd, 1, kPollSliceMs) > 0 && (fd.revents & POLLIN) != 0) {
        while (ReadAvailable(0)) {
        }
      }
    }
  }
}

void PtyTerminal::SendEsc() {
  Send("\x1b");
  Pump(milliseconds{100});
}

bool PtyTerminal::InputTaken() const {
  // An empty input queue alone may only mean that the bytes written have not reached it yet
  // (the kernel passes them on in the background): the child must also have read as many.
  int waiting = 0;
  if (slave_ < 0 || ioctl(slave_, FIONREAD, &waiting) != 0 || waiting != 0) return false;
  if (typed_ == 0 || read_mark_ < 0 || pid_ <= 0) return true;
  const long long read = BytesRead(pid_);
  return read < 0 || read - read_mark_ >= static_cast<long long>(typed_);
}

bool PtyTerminal::WaitInputTaken(milliseconds timeout) {
  const bool taken = WaitFor([&] { return InputTaken(); }, timeout);
  if (taken) typed_ = 0;
  return taken;
}

void PtyTerminal::Pump(milliseconds length) {
  auto deadline = Clock::now() + length;
  while (ReadAvailable(0)) {
  }
  while (Clock::now() < deadline) ReadAvailable(std::min(MillisecondsUntil(deadline), 50));
}

bool PtyTerminal::WaitFor(const std::function<bool()>& ready, milliseconds timeout) {
  auto deadline = Clock::now() + timeout;
  for (;;) {
    while (ReadAvailable(0)) {
    }
    // A terminal that takes synchronized output shows a frame only once it is whole.
    if (!InFrame() && ready()) return true;
    if (end_.ended || Clock::now() >= deadline) return false;
    ReadAvailable(std::min(MillisecondsUntil(deadline), kPollSliceMs));
    ReapChild(WNOHANG);
  }
}

bool PtyTerminal::WaitForText(std::string_view text, milliseconds timeout) {
  return WaitFor(
      [&] {
        for (int r = 1; r <= Rows(); ++r) {
          if (RowText(r).find(text) != std::string::npos) return true;
        }
        return false;
      },
      timeout);
}

bool PtyTerminal::WaitForOutput(std::string_view bytes, std::size_t from, milliseconds timeout) {
  return WaitFor([&] { return log_.find(bytes, std::min(from, log_.size())) != std::string::npos; },
                 timeout);
}

bool PtyTerminal::WaitForRow(int row, std::string_view text, milliseconds timeout) {
  return WaitFor([&] { return RowText(row).find(text) != std::string::npos; }, timeout);
}

void PtyTerminal::Settle(milliseconds quiet, milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  auto quiet_until = Clock::now() + quiet;
  long long kept_waiting = RunQueueWait(pid_);
  while (Clock::now() < deadline) {
    if (Clock::now() >= quiet_until && !InFrame()) {
      // The quiet counts only if the child was not kept from running meanwhile: on a loaded
      // machine it may have had more to write and no processor to write it with.
      const long long now_waiting = RunQueueWait(pid_);
      if (kept_waiting < 0 || now_waiting < 0 ||
          now_waiting - kept_waiting < std::chrono::nanoseconds(quiet).count() / 10) {
        return;
      }
      kept_waiting = now_waiting;
      quiet_until = Clock::now() + quiet;
    }
    if (ReadAvailable(std::min(MillisecondsUntil(quiet_until), kPollSliceMs))) {
      quiet_until = Clock::now() + quiet;
      kept_waiting = RunQueueWait(pid_);
    }
  }
}

std::string PtyTerminal::Describe() const {
  std::string text = screen_->Describe();
  text += "child " + std::string(pid_ > 0 ? "running" : "ended");
  if (end_.ended) {
    text += end_.signal != 0 ? " by signal " + std::to_string(end_.signal)
                             : " with " + std::to_string(end_.exit_code);
  }
  constexpr std::size_t kTail = 400;
  std::size_t from = log_.size() > kTail ? log_.size() - kTail : 0;
  text += "\nlast output: " + EscapedBytes(std::string_view(log_).substr(from)) + "\n";
  return text;
}

void PtyTerminal::Resize(int cols, int rows) {
  // The emulator takes the new size first so that the repaint the child sends for it lands
  // on a screen of that size.
  screen_->Resize(cols, rows);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(cols);
  if (master_ >= 0) ioctl(master_, TIOCSWINSZ, &size);
}

void PtyTerminal::Kill(int signal) {
  if (pid_ > 0) kill(pid_, signal);
}

void PtyTerminal::Hangup() {
  if (master_ >= 0) close(master_);
  master_ = -1;
}

void PtyTerminal::StopReading() {
  reading_ = false;
  if (slave_ < 0) return;
  // Through this side's own descriptor (the child has its own): the kernel moves bytes on in
  // the background, so full is when a pause makes no room, not even for one byte.
  const int flags = fcntl(slave_, F_GETFL);
  fcntl(slave_, F_SETFL, flags | O_NONBLOCK);
  const std::string filler(512, '.');
  for (bool room = true; room;) {
    while (write(slave_, filler.data(), filler.size()) > 0) {
    }
    while (write(slave_, ".", 1) > 0) {
    }
    usleep(50 * 1000);
    room = write(slave_, ".", 1) > 0;
  }
  fcntl(slave_, F_SETFL, flags);
}

ChildEnd PtyTerminal::WaitExit(milliseconds timeout) {
  auto deadline = Clock::now() + timeout;
  for (;;) {
    ReapChild(WNOHANG);
    if (end_.ended) {
      // What it wrote before it ended is still waiting on the master side.
      while (ReadAvailable(0)) {
      }
      return end_;
    }
    if (Clock::now() >= deadline) return ChildEnd{};
    if (master_ >= 0) {
      ReadAvailable(std::min(MillisecondsUntil(deadline), kPollSliceMs));
    } else {
      usleep(kPollSliceMs * 1000);
    }
  }
}

termios PtyTerminal::Termios() const {
  termios modes{};
  if (slave_ < 0 || tcgetattr(slave_, &modes) != 0) {
    report_(std::string("cannot read the terminal's modes: ") + std::strerror(errno));
  }
  return modes;
}

}  // namespace quorrand::testing
