// The program as the user's terminal sees it: a real binary in a pseudo-terminal, its screen
// read back through libvterm. Prints, for Quorrand and for any peer dialog programs given,
//   - how long a paste of 1 MB takes to be consumed (with the raw pseudo-terminal beside it),
//   - the bytes of a typical session, of its first frame and of one move in a menu,
//   - the peak resident memory of that session,
//   - the system calls made up to the first complete screen (when strace is installed).
// Figures are for people to read: nothing here fails on speed, only on a session that cannot
// be walked at all.
//
//   quorrand_pty_bench QUORRAND [--peer NAME WALK_SCRIPT]... [--paste-bytes N] [--no-strace]
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kCols = 80;
constexpr int kRows = 25;
constexpr milliseconds kStepTimeout{20000};

double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// CPU time the process has used so far, in seconds (from the scheduler's nanosecond count).
double CpuSeconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/schedstat");
  double ns = 0;
  if (stat >> ns) return ns / 1e9;
  return 0;
}

// Variables set in the children's environment on top of TERM and LANG (NAME=VALUE each).
std::vector<std::string> g_child_environment;

// A child in a pseudo-terminal whose output is counted and fed into libvterm.
class Session {
 public:
  // Runs `argv` (or, with an empty argv, `child` in the forked process) in an 80x25 terminal.
  Session(const std::vector<std::string>& argv, const std::function<void()>& child = {}) {
    vt_ = vterm_new(kRows, kCols);
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_reset(screen_, 1);
    winsize size{};
    size.ws_row = kRows;
    size.ws_col = kCols;
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ < 0) {
      std::perror("forkpty");
      std::exit(2);
    }
    if (pid_ == 0) {
      setenv("TERM", "xterm-256color", 1);
      setenv("LANG", "C.UTF-8", 1);
      unsetenv("LC_ALL");
      unsetenv("COLORTERM");
      unsetenv("XTERM_VERSION");
      for (const std::string& variable : g_child_environment) {
        const std::size_t equals = variable.find('=');
        setenv(variable.substr(0, equals).c_str(), variable.substr(equals + 1).c_str(), 1);
      }
      if (!argv.empty()) {
        std::vector<char*> args;
        for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
      }
      child();
      _exit(0);
    }
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    start_ = Clock::now();
  }

  ~Session() {
    if (!ended_) {
      kill(pid_, SIGKILL);
      Wait(milliseconds(2000));
    }
    close(master_);
    vterm_free(vt_);
  }

  pid_t Pid() const { return pid_; }
  std::size_t Bytes() const { return output_.size(); }
  const std::string& Output() const { return output_; }
  Clock::time_point Start() const { return start_; }

  // Takes what the child wrote, waiting at most `timeout` for the first of it.
  void Pump(milliseconds timeout) {
    pollfd fd{master_, POLLIN, 0};
    if (poll(&fd, 1, static_cast<int>(timeout.count())) <= 0) return;
    char buffer[65536];
    for (;;) {
      const ssize_t count = read(master_, buffer, sizeof buffer);
      if (count <= 0) return;
      output_.append(buffer, static_cast<std::size_t>(count));
      vterm_input_write(vt_, buffer, static_cast<std::size_t>(count));
      last_output_ = Clock::now();
    }
  }

  // Writes `bytes` to the child, taking its output meanwhile so that neither side blocks.
  void Send(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t count = write(master_, bytes.data() + done, bytes.size() - done);
      if (count > 0) {
        done += static_cast<std::size_t>(count);
        continue;
      }
      if (count < 0 && errno != EAGAIN && errno != EINTR) return;
      pollfd fds[1] = {{master_, POLLIN | POLLOUT, 0}};
      poll(fds, 1, 100);
      if (fds[0].revents & POLLIN) Pump(milliseconds(0));
    }
  }

  // The screen's text, row after row.
  std::string Text() const {
    std::string text;
    for (int row = 0; row < kRows; ++row) {
      for (int col = 0; col < kCols; ++col) {
        VTermScreenCell cell{};
        vterm_screen_get_cell(screen_, VTermPos{row, col}, &cell);
        const std::uint32_t ch = cell.chars[0];
        text += (ch >= 0x20 && ch < 0x7F) ? static_cast<char>(ch) : ' ';
      }
      text += '\n';
    }
    return text;
  }

  // Waits until the screen shows every one of `texts`; false after the step time-out.
  bool WaitFor(const std::vector<std::string>& texts) {
    const auto deadline = Clock::now() + kStepTimeout;
    for (;;) {
      const std::string text = Text();
      if (std::all_of(texts.begin(), texts.end(),
                      [&](const std::string& t) { return text.find(t) != std::string::npos; })) {
        return true;
      }
      if (Clock::now() > deadline) return false;
      Pump(milliseconds(20));
    }
  }

  // Waits until the child has written nothing for `quiet`.
  void WaitQuiet(milliseconds quiet) {
    last_output_ = Clock::now();
    while (Clock::now() - last_output_ < quiet) Pump(milliseconds(10));
  }

  // Waits for the child's end (taking its output); false if it is still running after `limit`.
  bool Wait(milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (!ended_) {
      int status = 0;
      const pid_t done = wait4(pid_, &status, WNOHANG, &usage_);
      if (done == pid_) {
        ended_ = true;
        end_ = Clock::now();
        Pump(milliseconds(0));
        break;
      }
      if (Clock::now() > deadline) return false;
      Pump(milliseconds(10));
    }
    return true;
  }

  // Peak resident memory of the child (for a script: of its largest process), in KB.
  long PeakRssKb() const { return usage_.ru_maxrss; }
  Clock::time_point End() const { return end_; }

 private:
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  int master_ = -1;
  pid_t pid_ = -1;
  std::string output_;
  Clock::time_point start_, end_, last_output_;
  bool ended_ = false;
  rusage usage_{};
};

// What one program's walk measured.
struct Figures {
  std::string name;
  double paste_seconds = -1;  // wall time until the last pasted key was drawn
  double paste_cpu = -1;      // the program's CPU time meanwhile
  std::size_t run_bytes = 0;  // the whole typical session
  std::size_t first_frame = 0;
  std::size_t menu_move = 0;
  long peak_rss_kb = 0;
  long startup_syscalls = -1;
  std::string syscall_top;  // the commonest calls at start-up
};

// The raw pseudo-terminal: how long `bytes` take to reach a child that only reads them.
double RawPtySeconds(std::size_t bytes) {
  Session session({}, [bytes] {
    termios mode{};
    tcgetattr(STDIN_FILENO, &mode);
    cfmakeraw(&mode);
    tcsetattr(STDIN_FILENO, TCSANOW, &mode);
    if (write(STDOUT_FILENO, "R", 1) != 1) _exit(1);
    std::vector<char> buffer(65536);
    std::size_t got = 0;
    while (got < bytes) {
      const ssize_t count = read(STDIN_FILENO, buffer.data(), buffer.size());
      if (count <= 0) _exit(1);
      got += static_cast<std::size_t>(count);
    }
    _exit(0);
  });
  session.WaitFor({"R"});
  const auto start = Clock::now();
  session.Send(std::string(bytes, 'a'));
  session.Wait(kStepTimeout);
  return Seconds(session.End() - start);
}

// What a user pastes: words, then the field erased and a name typed, which must be drawn.
std::string PasteText(std::size_t bytes) {
  std::string text;
  const std::string words = "the quick brown fox jumps over the lazy dog ";
  while (text.size() + words.size() < bytes - 16) text += words;
  text += std::string(8, '\x7f') + "readme";
  return "\x1b[200~" + text + "\x1b[201~";
}

bool Fail(const Session& session, const char* step) {
  std::fprintf(stderr, "the walk stopped at: %s\n%s", step, session.Text().c_str());
  return false;
}

// Quorrand's two about pages, one key each, up to the menu; the size of the first frame goes
// to `first_frame` when given. The step that did not come, or nullptr.
const char* ReachMenu(Session& session, std::size_t* first_frame = nullptr) {
  if (!session.WaitFor({"Version 2.00"})) return "first about page";
  if (first_frame != nullptr) {
    const std::size_t end_of_frame = session.Output().find("\x1b[?2026l");
    *first_frame = end_of_frame == std::string::npos ? session.Bytes() : end_of_frame + 8;
  }
  session.Send("x");
  if (!session.WaitFor({"Concept:"})) return "second about page";
  session.Send("x");
  if (!session.WaitFor({"Quit", "File: NONE"})) return "menu";
  return nullptr;
}

// Quorrand's typical session: the two about pages, a move in the menu and back, the file-name
// form, a search, the found window, Quit.
bool WalkQuorrand(const std::string& binary, Figures& figures) {
  Session session({binary});
  if (const char* step = ReachMenu(session, &figures.first_frame)) return Fail(session, step);
  session.WaitQuiet(milliseconds(150));
  const std::size_t before_move = session.Bytes();
  session.Send("\x1b[C");
  session.WaitQuiet(milliseconds(150));
  figures.menu_move = session.Bytes() - before_move;
  session.Send("\x1b[D");
  session.WaitQuiet(milliseconds(100));
  session.Send("f");
  if (!session.WaitFor({"Extension: ["})) return Fail(session, "file-name form");
  session.Send("readme\r");
  session.Send("txt\r");
  if (!session.WaitFor({"File: README.TXT"})) return Fail(session, "menu with the file");
  session.Send("s");
  if (!session.WaitFor({"I FOUND IT!!!", "Press Any Key"})) return Fail(session, "found window");
  session.WaitQuiet(milliseconds(100));
  session.Send("x");
  if (!session.WaitFor({"File: README.TXT"})) return Fail(session, "menu after the search");
  session.WaitQuiet(milliseconds(100));
  session.Send("q");
  if (!session.Wait(kStepTimeout)) return Fail(session, "the end");
  figures.run_bytes = session.Bytes();
  figures.peak_rss_kb = session.PeakRssKb();
  return true;
}

// A 1 MB paste into the file-name form, timed until the name typed at its end is drawn.
bool PasteIntoQuorrand(const std::string& binary, std::size_t bytes, Figures& figures) {
  Session session({binary});
  if (const char* step = ReachMenu(session)) return Fail(session, step);
  session.Send("f");
  if (!session.WaitFor({"Extension: ["})) return Fail(session, "file-name form");
  session.WaitQuiet(milliseconds(100));
  const std::string paste = PasteText(bytes);
  const double cpu = CpuSeconds(session.Pid());
  const auto start = Clock::now();
  session.Send(paste);
  if (!session.WaitFor({"[readme  ]"})) return Fail(session, "the end of the paste");
  figures.paste_seconds = Seconds(Clock::now() - start);
  figures.paste_cpu = CpuSeconds(session.Pid()) - cpu;
  kill(session.Pid(), SIGTERM);
  session.Wait(kStepTimeout);
  return true;
}

// A peer's walk: a shell script that runs the peer once per screen (bench/peer_walk.sh). Each
// screen gets its key once the output has settled.
bool WalkPeer(const std::string& program, const std::string& script, Figures& figures) {
  Session session({"sh", script, program});
  const milliseconds settle(250);
  session.WaitQuiet(settle);
  figures.first_frame = session.Bytes();
  session.Send("\r");  // about page 1
  session.WaitQuiet(settle);
  session.Send("\r");  // about page 2
  session.WaitQuiet(settle);
  const std::size_t before_move = session.Bytes();
  session.Send("\x1b[B");  // the menu: a move and back, then File
  session.WaitQuiet(settle);
  figures.menu_move = session.Bytes() - before_move;
  session.Send("\x1b[A");
  session.WaitQuiet(settle);
  session.Send("\r");
  session.WaitQuiet(settle);
  session.Send("readme\r");  // the name, then the extension
  session.WaitQuiet(settle);
  session.Send("txt\r");
  session.WaitQuiet(settle);
  session.Send("\x1b[B\r");  // the menu: Search; the gauge runs by itself
  session.WaitQuiet(settle);
  session.Send("\r");  // the found message
  session.WaitQuiet(settle);
  session.Send("\x1b[B\x1b[B\x1b[B\r");  // the menu: Quit
  if (!session.Wait(kStepTimeout)) return Fail(session, "the end of the peer's walk");
  figures.run_bytes = session.Bytes();
  figures.peak_rss_kb = session.PeakRssKb();
  return true;
}

// System calls up to the first complete screen, counted by strace: `argv` runs under it, and
// once the screen shows `shown` and has settled, the calls so far are counted and the child ended.
void CountStartupCalls(std::vector<std::string> argv, const std::string& shown, Figures& figures) {
  char path[] = "/tmp/quorrand_bench_strace_XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return;
  close(fd);
  // The trace goes when this returns, whichever way (after the session below has ended).
  struct RemoveTrace {
    const char* path;
    ~RemoveTrace() { unlink(path); }
  } remove_trace{path};
  argv.insert(argv.begin(), {"strace", "-f", "-qq", "-o", path});
  {
    Session session(argv);
    if (!session.WaitFor({shown})) return;
    session.WaitQuiet(milliseconds(300));
    std::ifstream trace(path);
    std::map<std::string, long> calls;
    long total = 0;
    for (std::string line; std::getline(trace, line);) {
      if (line.find("resumed>") != std::string::npos || line.find("+++") != std::string::npos ||
          line.find("---") != std::string::npos) {
        continue;
      }
      std::istringstream fields(line);
      std::string pid, call;
      fields >> pid >> call;
      call = call.substr(0, call.find('('));
      if (call.empty()) continue;
      ++calls[call];
      ++total;
    }
    figures.startup_syscalls = total;
    std::vector<std::pair<long, std::string>> ranked;
    for (const auto& [call, count] : calls) ranked.emplace_back(count, call);
    std::sort(ranked.rbegin(), ranked.rend());
    for (std::size_t i = 0; i < ranked.size() && i < 5; ++i) {
      figures.syscall_top +=
          (i ? " " : "") + ranked[i].second + ":" + std::to_string(ranked[i].first);
    }
    kill(session.Pid(), SIGTERM);
    session.Wait(milliseconds(5000));
  }
}

bool HaveProgram(const std::string& name) {
  const std::string command = "command -v " + name + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

void PrintTable(const std::vector<Figures>& all, double raw_seconds, std::size_t paste_bytes) {
  std::printf("\n%-28s", "");
  for (const Figures& f : all) std::printf("%14s", f.name.c_str());
  std::printf("\n");
  const auto row = [&](const char* label, const std::function<std::string(const Figures&)>& cell) {
    std::printf("%-28s", label);
    for (const Figures& f : all) std::printf("%14s", cell(f).c_str());
    std::printf("\n");
  };
  const auto number = [](double value, const char* format) {
    if (value < 0) return std::string("-");
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return std::string(text);
  };
  row("paste wall (s)", [&](const Figures& f) { return number(f.paste_seconds, "%.3f"); });
  row("paste CPU (s)", [&](const Figures& f) { return number(f.paste_cpu, "%.3f"); });
  row("typical run (bytes)", [&](const Figures& f) { return std::to_string(f.run_bytes); });
  row("first frame (bytes)", [&](const Figures& f) { return std::to_string(f.first_frame); });
  row("menu move (bytes)", [&](const Figures& f) { return std::to_string(f.menu_move); });
  row("peak RSS (KB)", [&](const Figures& f) { return std::to_string(f.peak_rss_kb); });
  row("start-up syscalls",
      [&](const Figures& f) { return number(static_cast<double>(f.startup_syscalls), "%.0f"); });
  std::printf("raw pty, %zu bytes: %.4f s\n", paste_bytes, raw_seconds);
  for (const Figures& f : all) {
    if (!f.syscall_top.empty())
      std::printf("%s start-up: %s\n", f.name.c_str(), f.syscall_top.c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: %s QUORRAND [--name NAME] [--peer NAME WALK_SCRIPT]... "
                 "[--paste-bytes N] [--no-strace]\n",
                 argv[0]);
    return 2;
  }
  signal(SIGPIPE, SIG_IGN);
  // Quorrand twice: in a terminal that only calls itself xterm-256color, and in xterm itself,
  // which says so in XTERM_VERSION and so is sent repeats of any character and its palette.
  struct Variant {
    std::string name, binary, environment;
  };
  std::vector<Variant> quorrands = {{"quorrand", argv[1], ""},
                                    {"in xterm", argv[1], "XTERM_VERSION=XTerm(379)"}};
  std::vector<std::pair<std::string, std::string>> peers;
  std::size_t paste_bytes = 1 << 20;
  bool strace = HaveProgram("strace");
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--name" && i + 1 < argc) {
      quorrands.front().name = argv[++i];
    } else if (arg == "--also" && i + 2 < argc) {
      quorrands.push_back({argv[i + 1], argv[i + 2], ""});
      i += 2;
    } else if (arg == "--peer" && i + 2 < argc) {
      if (HaveProgram(argv[i + 1])) peers.emplace_back(argv[i + 1], argv[i + 2]);
      i += 2;
    } else if (arg == "--paste-bytes" && i + 1 < argc) {
      paste_bytes = std::strtoul(argv[++i], nullptr, 10);
    } else if (arg == "--no-strace") {
      strace = false;
    } else {
      std::fprintf(stderr, "unknown argument: %s\n", arg.c_str());
      return 2;
    }
  }

  bool walked = true;
  std::vector<Figures> all;
  for (const auto& [name, binary, environment] : quorrands) {
    g_child_environment.clear();
    if (!environment.empty()) g_child_environment.push_back(environment);
    Figures figures;
    figures.name = name;
    walked = WalkQuorrand(binary, figures) && walked;
    walked = PasteIntoQuorrand(binary, paste_bytes, figures) && walked;
    if (strace) CountStartupCalls({binary}, "Version 2.00", figures);
    all.push_back(figures);
  }
  g_child_environment.clear();
  for (const auto& [program, script] : peers) {
    Figures figures;
    figures.name = program;
    walked = WalkPeer(program, script, figures) && walked;
    if (strace) {
      CountStartupCalls({program, "--msgbox", "Quorrand Version 2.00", "10", "40"}, "Version 2.00",
                        figures);
    }
    all.push_back(figures);
  }
  PrintTable(all, RawPtySeconds(paste_bytes), paste_bytes);
  return walked ? 0 : 1;
}
