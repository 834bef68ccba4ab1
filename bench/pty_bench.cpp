// The program as the user's terminal sees it: a real binary in a pseudo-terminal, its screen
// read back through libvterm. Prints
//   - how long a paste of 1 MB and of 10 MB into the form takes to be drawn, the median of a
//     few runs, each beside a raw reader of the pseudo-terminal in the same run;
//   - for Quorrand and for any peer dialog programs given, all in the recorded xterm (the
//     environment and answers of tests/pty/named_terminals.h): the bytes of a typical session,
//     of its first complete page and of one move in a menu, the peak resident memory of that
//     session, the system calls made up to the first complete screen (when strace is
//     installed);
//   - for Quorrand in each recorded terminal (its environment and answers): how soon the first
//     frame comes (the start-up questions' wait), the bytes up to the end of the first about
//     page and those of the typical session.
// Figures are for people to read: nothing here fails on speed, only on a session that cannot
// be walked at all.
//
//   quorrand_pty_bench QUORRAND [--name NAME] [--also NAME BINARY]...
//       [--peer NAME WALK_SCRIPT]... [--paste-bytes N] [--paste-runs N] [--no-strace]
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/knowing/terminal_kinds.h"
#include "pty/named_terminals.h"
#include "pty/pty_terminal.h"

// After the program's headers, whose names its macros would otherwise take.
#include <term.h>

namespace {

using quorrand::testing::ChildEnd;
using quorrand::testing::LaunchOptions;
using quorrand::testing::NamedTerminal;
using quorrand::testing::PtyTerminal;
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

// The terminal type the programs run in, whose terminfo entry names the keys sent to them.
constexpr const char* kTerm = "xterm-256color";

// Variables set in the children's environment on top of TERM and LANG (NAME=VALUE each).
std::vector<std::string> g_child_environment;
// Answers the children's questions as a named terminal would; empty: libvterm's own answers.
quorrand::testing::TerminalResponder g_responder;

// A program in an 80x25 pseudo-terminal, in the environment of the bench with TERM and LANG
// set, its output counted and fed into libvterm. `argv` is the program and its arguments; with
// a `child` the forked process runs that instead.
std::unique_ptr<PtyTerminal> Launch(const std::vector<std::string>& argv,
                                    std::function<int()> child = {}) {
  LaunchOptions options;
  if (!argv.empty()) {
    options.program = argv.front();
    options.args.assign(argv.begin() + 1, argv.end());
  }
  options.child_main = std::move(child);
  options.cols = kCols;
  options.rows = kRows;
  options.inherit_environment = true;
  options.Set("TERM", kTerm).Set("LANG", "C.UTF-8");
  // Nothing of the terminal the bench itself runs in: each walk names its own.
  for (std::string_view name : quorrand::KindEnvironmentNames()) options.Unset(std::string(name));
  for (const char* name : {"LC_ALL", "COLORTERM", "SSH_CONNECTION", "SSH_TTY"}) {
    options.Unset(name);
  }
  options.responder = g_responder;
  for (const std::string& variable : g_child_environment) {
    const std::size_t equals = variable.find('=');
    options.Set(variable.substr(0, equals), variable.substr(equals + 1));
  }
  auto session = std::make_unique<PtyTerminal>(options);
  if (!session->Started()) std::exit(2);
  return session;
}

// Waits until the screen shows every one of `texts`; false after the step time-out.
bool WaitFor(PtyTerminal& session, const std::vector<std::string>& texts) {
  return session.WaitFor(
      [&] {
        const std::string text = session.ScreenText();
        return std::all_of(texts.begin(), texts.end(),
                           [&](const std::string& t) { return text.find(t) != std::string::npos; });
      },
      kStepTimeout);
}

// Waits until the program has written nothing for `quiet`.
void WaitQuiet(PtyTerminal& session, milliseconds quiet) {
  session.Settle(quiet, kStepTimeout);
}

// The terminal type the children run in now.
std::string ChildTerm() {
  for (const std::string& variable : g_child_environment) {
    if (variable.starts_with("TERM=")) return variable.substr(5);
  }
  return kTerm;
}

// The bytes the terminal sends for key `capability` (kcud1, kcuu1, ...), as the terminfo entry
// of the children's TERM names them: a program that has switched the keypad to application
// mode takes only those.
std::string Key(const char* capability) {
  const std::string term = ChildTerm();
  int error = 0;
  const bool loaded = setupterm(const_cast<char*>(term.c_str()), STDERR_FILENO, &error) == 0;
  const char* bytes = loaded ? tigetstr(const_cast<char*>(capability)) : nullptr;
  if (bytes == nullptr || bytes == reinterpret_cast<char*>(-1)) {
    std::fprintf(stderr, "the terminfo entry of %s has no %s\n", term.c_str(), capability);
    std::exit(2);
  }
  return bytes;
}

// The children run in `terminal`: its environment (or `environment` in its place, when given)
// and its answers.
void AnswerAs(const NamedTerminal& terminal, const std::vector<std::string>& environment = {}) {
  g_child_environment = environment;
  if (environment.empty()) {
    for (const auto& [variable, value] : terminal.environment) {
      g_child_environment.push_back(variable + "=" + value);
    }
  }
  g_responder = AnswersOf(terminal);
}

// What one program's walk measured.
struct Figures {
  std::string name;
  std::size_t run_bytes = 0;  // the whole typical session
  std::size_t page_one = 0;    // up to the end of the first about page, drawn whole
  double first_frame_ms = -1;  // from the start to the first frame's first byte
  std::size_t menu_move = 0;
  long peak_rss_kb = 0;
  long startup_syscalls = -1;
  std::string syscall_top;  // the commonest calls at start-up
};

// The raw pseudo-terminal: how long `bytes` take to reach a child that only reads them.
double RawPtySeconds(std::size_t bytes) {
  auto session = Launch({}, [bytes] {
    termios mode{};
    tcgetattr(STDIN_FILENO, &mode);
    cfmakeraw(&mode);
    tcsetattr(STDIN_FILENO, TCSANOW, &mode);
    if (write(STDOUT_FILENO, "R", 1) != 1) return 1;
    std::vector<char> buffer(65536);
    std::size_t got = 0;
    while (got < bytes) {
      const ssize_t count = read(STDIN_FILENO, buffer.data(), buffer.size());
      if (count <= 0) return 1;
      got += static_cast<std::size_t>(count);
    }
    return write(STDOUT_FILENO, "D", 1) == 1 ? 0 : 1;
  });
  WaitFor(*session, {"R"});
  const auto start = Clock::now();
  session->Send(std::string(bytes, 'a'));
  session->WaitForOutput("D", 1, kStepTimeout);
  const double seconds = Seconds(Clock::now() - start);
  session->WaitExit(kStepTimeout);
  return seconds;
}

// What a user pastes: words, then the field erased and a name typed, which must be drawn.
std::string PasteText(std::size_t bytes) {
  std::string text;
  const std::string words = "the quick brown fox jumps over the lazy dog ";
  while (text.size() + words.size() < bytes - 16) text += words;
  text += std::string(8, '\x7f') + "readme";
  return "\x1b[200~" + text + "\x1b[201~";
}

// The first frame starts by resetting the colours and homing the cursor.
constexpr const char* kFirstFrameStart = "\x1b[0m\x1b[H";

bool Fail(const PtyTerminal& session, const char* step) {
  std::fprintf(stderr, "the walk stopped at: %s\n%s", step, session.Describe().c_str());
  return false;
}

// Quorrand's two about pages, one key each, up to the menu; the sizes of the first frame and
// of the first page go to `figures` when given. The step that did not come, or nullptr.
const char* ReachMenu(PtyTerminal& session, Figures* figures = nullptr) {
  if (!WaitFor(session, {"Version 2.00"})) return "first about page";
  if (figures != nullptr) {
    WaitQuiet(session, milliseconds(150));  // the page has grown to its full size
    figures->page_one = session.Output().size();
  }
  session.Send("x");
  if (!WaitFor(session, {"Concept:"})) return "second about page";
  session.Send("x");
  if (!WaitFor(session, {"Quit", "File: NONE"})) return "menu";
  return nullptr;
}

// Quorrand's typical session: the two about pages, a move in the menu and back, the file-name
// form, a search, the found window, Quit.
bool WalkQuorrand(const std::string& binary, Figures& figures) {
  const auto start = Clock::now();
  auto walk = Launch({binary});
  PtyTerminal& session = *walk;
  if (session.WaitForOutput(kFirstFrameStart, 0, kStepTimeout)) {
    figures.first_frame_ms = Seconds(Clock::now() - start) * 1000;
  }
  if (const char* step = ReachMenu(session, &figures)) return Fail(session, step);
  WaitQuiet(session, milliseconds(150));
  const std::size_t before_move = session.Output().size();
  session.Send(Key("kcuf1"));
  WaitQuiet(session, milliseconds(150));
  figures.menu_move = session.Output().size() - before_move;
  session.Send(Key("kcub1"));
  WaitQuiet(session, milliseconds(100));
  session.Send("f");
  if (!WaitFor(session, {"Extension: ["})) return Fail(session, "file-name form");
  session.Send("readme\r");
  session.Send("txt\r");
  if (!WaitFor(session, {"File: README.TXT"})) return Fail(session, "menu with the file");
  session.Send("s");
  if (!WaitFor(session, {"I FOUND IT!!!", "Press Any Key"})) return Fail(session, "found window");
  WaitQuiet(session, milliseconds(100));
  session.Send("x");
  if (!WaitFor(session, {"File: README.TXT"})) return Fail(session, "menu after the search");
  WaitQuiet(session, milliseconds(100));
  session.Send("q");
  const ChildEnd end = session.WaitExit(kStepTimeout);
  if (!end.ended) return Fail(session, "the end");
  figures.run_bytes = session.Output().size();
  figures.peak_rss_kb = end.peak_rss_kb;
  return true;
}

// A paste's figures: the wall time until the name typed at its end was drawn, and the
// program's CPU time meanwhile.
struct Paste {
  double seconds = -1;
  double cpu = -1;
};

// A paste of `bytes` into the file-name form, timed until the name typed at its end is drawn.
bool PasteIntoQuorrand(const std::string& binary, std::size_t bytes, Paste& figures) {
  auto paste_session = Launch({binary});
  PtyTerminal& session = *paste_session;
  if (const char* step = ReachMenu(session)) return Fail(session, step);
  session.Send("f");
  if (!WaitFor(session, {"Extension: ["})) return Fail(session, "file-name form");
  WaitQuiet(session, milliseconds(100));
  const std::string paste = PasteText(bytes);
  const double cpu = CpuSeconds(session.Pid());
  const auto start = Clock::now();
  session.Send(paste);
  if (!WaitFor(session, {"[readme  ]"})) return Fail(session, "the end of the paste");
  figures.seconds = Seconds(Clock::now() - start);
  figures.cpu = CpuSeconds(session.Pid()) - cpu;
  session.Kill(SIGTERM);
  session.WaitExit(kStepTimeout);
  return true;
}

// A peer's walk: a shell script that runs the peer once per screen (bench/peer_walk.sh). Each
// screen gets its key once it shows what it should and its output has settled; the arrow keys
// are those the terminfo entry names, since the peers switch the keypad to application mode. A
// screen that does not come (a key the peer did not take as meant) stops the walk.
bool WalkPeer(const std::string& program, const std::string& script, Figures& figures) {
  auto walk = Launch({"sh", script, program});
  PtyTerminal& session = *walk;
  const std::string down = Key("kcud1"), up = Key("kcuu1");
  const milliseconds settle(250);
  // Waits for the screen that shows `texts` and then for its output to settle.
  const auto screen = [&](const std::vector<std::string>& texts) {
    const bool shown = WaitFor(session, texts);
    WaitQuiet(session, settle);
    return shown;
  };
  const auto menu_only = [&](const char* status) {
    return session.WaitFor(
        [&] {
          const std::string text = session.ScreenText();
          return text.find(status) != std::string::npos &&
                 text.find("Credits") != std::string::npos &&
                 text.find("File Name:") == std::string::npos &&
                 text.find("I FOUND IT") == std::string::npos;
        },
        kStepTimeout);
  };
  if (!screen({"Version 2.00"})) return Fail(session, "the first about page");
  figures.page_one = session.Output().size();
  session.Send("\r");
  if (!screen({"Concept:"})) return Fail(session, "the second about page");
  session.Send("\r");
  if (!screen({"File: NONE", "Credits"})) return Fail(session, "the menu");
  const std::size_t before_move = session.Output().size();
  session.Send(down);  // the menu: a move and back, then File
  WaitQuiet(session, settle);
  figures.menu_move = session.Output().size() - before_move;
  if (!menu_only("File: NONE")) return Fail(session, "the menu after a move");
  session.Send(up);
  WaitQuiet(session, settle);
  session.Send("\r");
  if (!screen({"File Name:"})) return Fail(session, "the file name");
  session.Send("readme\r");
  if (!screen({"Extension:"})) return Fail(session, "the extension");
  session.Send("txt\r");
  if (!screen({"File: README.TXT", "Credits"})) return Fail(session, "the menu with the file");
  session.Send(down + "\r");  // the menu: Search; the gauge runs by itself
  if (!screen({"I FOUND IT!!!"})) return Fail(session, "the found message");
  session.Send("\r");
  if (!menu_only("File: README.TXT")) return Fail(session, "the menu after the search");
  WaitQuiet(session, settle);
  session.Send(down + down + down + "\r");  // the menu: Quit
  const ChildEnd end = session.WaitExit(kStepTimeout);
  if (!end.ended || session.Output().find("Hey, thanks") == std::string::npos) {
    return Fail(session, "the end of the peer's walk");
  }
  figures.run_bytes = session.Output().size();
  figures.peak_rss_kb = end.peak_rss_kb;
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
    auto traced = Launch(argv);
    PtyTerminal& session = *traced;
    if (!WaitFor(session, {shown})) return;
    WaitQuiet(session, milliseconds(300));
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
    session.Kill(SIGTERM);
    session.WaitExit(milliseconds(5000));
  }
}

bool HaveProgram(const std::string& name) {
  const std::string command = "command -v " + name + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// A table with a column for each of `all`: the header, and then rows made by the returned
// function (a label, and what each column shows).
using RowCell = std::function<std::string(const Figures&)>;
std::function<void(const char*, const RowCell&)> StartTable(const std::vector<Figures>& all) {
  std::printf("\n%-28s", "");
  for (const Figures& f : all) std::printf("%15s", f.name.c_str());
  std::printf("\n");
  return [&all](const char* label, const RowCell& cell) {
    std::printf("%-28s", label);
    for (const Figures& f : all) std::printf("%15s", cell(f).c_str());
    std::printf("\n");
  };
}

// `value` in `format`, or "-" for a figure not measured (negative).
std::string Number(double value, const char* format) {
  if (value < 0) return std::string("-");
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return std::string(text);
}

// The median of `values` (not empty).
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Pastes of each of `sizes` into each Quorrand of `quorrands` (name, binary), `runs` times
// each, every one after a raw pseudo-terminal's reading of as many bytes: the medians, and the
// ratio of the paste's to the raw pty's. False when a paste could not be made.
bool PrintPastes(const std::vector<std::pair<std::string, std::string>>& quorrands,
                 const std::vector<std::size_t>& sizes, int runs) {
  std::printf("\nA paste into the file-name form, until the name typed at its end is drawn "
              "(median of %d, each run after the raw pty's):\n",
              runs);
  std::printf("%-15s %10s %12s %10s %12s %8s\n", "", "bytes", "wall (s)", "CPU (s)",
              "raw pty (s)", "ratio");
  bool pasted = true;
  for (const auto& [name, binary] : quorrands) {
    for (const std::size_t bytes : sizes) {
      std::vector<double> raw, wall, cpu;
      for (int run = 0; run < runs; ++run) {
        raw.push_back(RawPtySeconds(bytes));
        Paste paste;
        pasted = PasteIntoQuorrand(binary, bytes, paste) && pasted;
        wall.push_back(paste.seconds);
        cpu.push_back(paste.cpu);
      }
      const double raw_median = Median(raw), wall_median = Median(wall);
      std::printf("%-15s %10zu %12.4f %10.4f %12.4f %8.2f\n", name.c_str(), bytes, wall_median,
                  Median(cpu), raw_median, wall_median / raw_median);
    }
  }
  return pasted;
}

void PrintTable(const std::vector<Figures>& all) {
  std::printf("\nA typical session, everything in the recorded xterm (its environment and "
              "answers; dialog in one run, whiptail once per screen):");
  const auto row = StartTable(all);
  row("typical run (bytes)", [&](const Figures& f) { return std::to_string(f.run_bytes); });
  row("first page (bytes)", [&](const Figures& f) { return std::to_string(f.page_one); });
  row("menu move (bytes)", [&](const Figures& f) { return std::to_string(f.menu_move); });
  row("peak RSS (KB)", [&](const Figures& f) { return std::to_string(f.peak_rss_kb); });
  row("start-up syscalls",
      [&](const Figures& f) { return Number(static_cast<double>(f.startup_syscalls), "%.0f"); });
  for (const Figures& f : all) {
    if (!f.syscall_top.empty())
      std::printf("%s start-up: %s\n", f.name.c_str(), f.syscall_top.c_str());
  }
}

// Quorrand in each kind of terminal the test terminal answers as, then the peers for the bytes.
void PrintKinds(const std::vector<Figures>& kinds) {
  std::printf("\nQuorrand by the terminal's answers (the peers beside it):");
  const auto row = StartTable(kinds);
  row("first frame after (ms)", [](const Figures& f) { return Number(f.first_frame_ms, "%.1f"); });
  row("first page (bytes)", [](const Figures& f) { return std::to_string(f.page_one); });
  row("typical run (bytes)", [](const Figures& f) { return std::to_string(f.run_bytes); });
}

// Quorrand's typical walk in `terminal`: its environment (or `environment` in its place, when
// given) and its answers.
bool WalkAnsweredBy(const std::string& binary, const std::string& name,
                    const NamedTerminal& terminal, const std::vector<std::string>& environment,
                    std::vector<Figures>& kinds) {
  AnswerAs(terminal, environment);
  Figures figures;
  figures.name = name;
  const bool walked = WalkQuorrand(binary, figures);
  kinds.push_back(figures);
  g_child_environment.clear();
  g_responder = nullptr;
  return walked;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: %s QUORRAND [--name NAME] [--also NAME BINARY]... "
                 "[--peer NAME WALK_SCRIPT]... [--paste-bytes N] [--paste-runs N] "
                 "[--no-strace]\n",
                 argv[0]);
    return 2;
  }
  signal(SIGPIPE, SIG_IGN);
  // Quorrand (and any other binary given with --also) and the peers, all in the recorded xterm.
  std::vector<std::pair<std::string, std::string>> quorrands = {{"quorrand", argv[1]}};
  std::vector<std::pair<std::string, std::string>> peers;
  std::vector<std::size_t> paste_sizes = {1 << 20, 10 << 20};
  int paste_runs = 5;
  bool strace = HaveProgram("strace");
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--name" && i + 1 < argc) {
      quorrands.front().first = argv[++i];
    } else if (arg == "--also" && i + 2 < argc) {
      quorrands.emplace_back(argv[i + 1], argv[i + 2]);
      i += 2;
    } else if (arg == "--peer" && i + 2 < argc) {
      if (HaveProgram(argv[i + 1])) peers.emplace_back(argv[i + 1], argv[i + 2]);
      i += 2;
    } else if (arg == "--paste-bytes" && i + 1 < argc) {
      paste_sizes = {std::strtoul(argv[++i], nullptr, 10)};
    } else if (arg == "--paste-runs" && i + 1 < argc) {
      paste_runs = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--no-strace") {
      strace = false;
    } else {
      std::fprintf(stderr, "unknown argument: %s\n", arg.c_str());
      return 2;
    }
  }

  bool walked = true;
  const NamedTerminal& xterm = quorrand::testing::NamedTerminalCalled("xterm");
  AnswerAs(xterm);
  std::vector<Figures> all;
  for (const auto& [name, binary] : quorrands) {
    Figures figures;
    figures.name = name;
    walked = WalkQuorrand(binary, figures) && walked;
    if (strace) CountStartupCalls({binary}, "Version 2.00", figures);
    all.push_back(figures);
  }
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
  walked = PrintPastes(quorrands, paste_sizes, paste_runs) && walked;
  PrintTable(all);

  std::vector<Figures> kinds;
  for (const NamedTerminal& terminal : quorrand::testing::NamedTerminals()) {
    walked = WalkAnsweredBy(argv[1], terminal.name, terminal, {}, kinds) && walked;
  }
  // An xterm reached over ssh: TERM alone comes along, and xterm's answers.
  walked = WalkAnsweredBy(argv[1], "xterm, ssh", quorrand::testing::NamedTerminalCalled("xterm"),
                          {"TERM=xterm-256color", "SSH_CONNECTION=192.0.2.1 50000 192.0.2.2 22"},
                          kinds) &&
           walked;
  kinds.insert(kinds.end(), all.begin() + static_cast<std::ptrdiff_t>(quorrands.size()), all.end());
  PrintKinds(kinds);
  return walked ? 0 : 1;
}
