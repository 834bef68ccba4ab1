// The bytes of the same frames, drawn by Quorrand's renderer and by the curses library. The
// frames are those of a typical session (the two about pages, a move in the menu and back, the
// file-name form, a search, the found window, Quit), as the program presents them on the
// headless devices. For each terminal of the kinds table that terminfo knows here they are
// drawn twice:
//   - by the renderer, with the profile that the program's plan makes from the terminal's
//     environment, terminfo entry and answers (the recorded answers of tests/pty where the
//     terminal was measured; none for the others);
//   - by ncursesw on a pseudo-terminal of that TERM (newterm, then one doupdate per frame,
//     the grid in the 16 colours, blink as A_BLINK), the bytes it writes read from the other
//     side.
// Only the frames' bytes count on either side: the modes and the palette set at start and
// given back at the end are the same whatever draws the frames.
//
//   quorrand_frames_bench
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/quorrand_main.h"
#include "platform/cp437.h"
#include "platform/headless/headless_devices.h"
#include "platform/terminal/drawing/terminal_renderer.h"
#include "platform/terminal/knowing/terminal_facts.h"
#include "platform/terminal/knowing/terminal_kinds.h"
#include "platform/terminal/knowing/terminal_plan.h"
#include "platform/terminal/knowing/terminal_query.h"
#include "pty/named_terminals.h"

// After the program's headers, whose names its macros would otherwise take.
#define NCURSES_WIDECHAR 1
#include <curses.h>

namespace {

using quorrand::Frame;
using quorrand::testing::NamedTerminal;

// The headless devices, keeping every frame presented that differs from the one before (as
// the terminal's display sends nothing for a frame like the last).
class FrameRecorder : public quorrand::HeadlessDevices {
 public:
  std::vector<Frame> frames;
  void Present(const quorrand::VideoState& video) override {
    HeadlessDevices::Present(video);
    Frame frame = quorrand::MakeFrame(video, false);
    if (!frames.empty()) {
      const Frame& last = frames.back();
      if (last.cells == frame.cells && last.cursor_row == frame.cursor_row &&
          last.cursor_col == frame.cursor_col && last.cursor_shape == frame.cursor_shape) {
        return;
      }
    }
    frames.push_back(frame);
  }
};

// Where the session is, by the frames presented before each of its key waits.
struct Marks {
  std::size_t first_page = 0;  // frames up to the first about page, drawn whole
  std::size_t move_from = 0;   // the frames of the move in the menu: [move_from, move_to)
  std::size_t move_to = 0;
};

// The frames of the typical session.
std::vector<Frame> SessionFrames(Marks& marks) {
  // Keys arrive only when the program waits for one: the counts of frames at each wait tell
  // where the session is.
  struct Recorder : FrameRecorder {
    std::vector<std::size_t> waits;
    void KeyWait() override { waits.push_back(frames.size()); }
  } recorder;
  recorder.Type("xx");
  recorder.Extended(quorrand::kScanRight);
  recorder.Extended(quorrand::kScanLeft);
  recorder.Type("freadme\rtxt\rsxq");
  quorrand::QuorrandMain(recorder);
  const auto& waits = recorder.waits;
  marks.first_page = waits.size() > 0 ? waits[0] : recorder.frames.size();
  if (waits.size() > 3) {
    marks.move_from = waits[2];
    marks.move_to = waits[3];
  }
  return recorder.frames;
}

// A terminal to draw for: its name, environment and answers.
struct Target {
  std::string name;
  NamedTerminal terminal;
};

// The recorded terminals, then the kinds that were not recorded, known by their environment
// (the Linux console answering DA1 alone, as it does).
std::vector<Target> Targets() {
  std::vector<Target> targets;
  for (const NamedTerminal& terminal : quorrand::testing::NamedTerminals()) {
    targets.push_back({terminal.name, terminal});
  }
  const auto unrecorded = [&](const char* name, std::vector<std::pair<std::string, std::string>> env,
                              const char* da1) {
    NamedTerminal terminal{name, std::move(env), da1, "", "", {}, "", ""};
    targets.push_back({name, terminal});
  };
  unrecorded("mintty", {{"TERM", "mintty"}, {"TERM_PROGRAM", "mintty"}}, "");
  unrecorded("linux", {{"TERM", "linux"}}, "\x1b[?6c");
  return targets;
}

// The environment of `terminal` in this process, nothing of any other kind's left.
void UseEnvironment(const NamedTerminal& terminal) {
  for (std::string_view name : quorrand::KindEnvironmentNames()) {
    unsetenv(std::string(name).c_str());
  }
  for (const char* name : {"COLORTERM", "NO_COLOR", "SSH_CONNECTION", "SSH_TTY"}) {
    unsetenv(name);
  }
  for (const auto& [variable, value] : terminal.environment) {
    setenv(variable.c_str(), value.c_str(), 1);
  }
}

// The profile the program draws with in `terminal`; false when terminfo lacks its TERM.
bool ProfileOf(const NamedTerminal& terminal, int fd, quorrand::TerminalProfile& profile,
               std::string& term) {
  UseEnvironment(terminal);
  quorrand::TerminalFacts facts;
  std::string error;
  if (!quorrand::GatherTerminalFacts(fd, quorrand::KindEnvironmentNames(), facts, error)) {
    return false;
  }
  quorrand::ReplyParser parser;
  parser.Add(quorrand::testing::AnswersTo(terminal, quorrand::QueryBytes(facts)));
  parser.Finish();
  facts.replies = parser.Replies();
  const quorrand::TerminalPlan plan = quorrand::MakeTerminalPlan(facts);
  if (!plan.refusal.empty()) return false;
  profile = plan.profile;
  term = facts.term;
  return true;
}

// The renderer's bytes for frames [from, to).
std::size_t RendererBytes(const std::vector<Frame>& frames, std::size_t from, std::size_t to,
                          const quorrand::TerminalProfile& profile, quorrand::TerminalScreen& screen) {
  std::size_t bytes = 0;
  for (std::size_t i = from; i < to; ++i) bytes += RenderFrame(screen, frames[i], profile).size();
  return bytes;
}

// What the curses library writes to a pseudo-terminal, read from its other side. With
// `direct`, the TERM is one of direct colour and the frames get the VGA's own colours, as the
// renderer gives them where it sends 24-bit colour; else the terminal's 16.
class CursesScreen {
 public:
  CursesScreen(const std::string& term, bool direct) : direct_(direct) {
    winsize size{};
    size.ws_row = quorrand::kScreenRows;
    size.ws_col = quorrand::kScreenCols;
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) return;
    fcntl(master_, F_SETFL, O_NONBLOCK);
    out_ = fdopen(dup(slave_), "w");
    in_ = fdopen(dup(slave_), "r");
    screen_ = newterm(term.c_str(), out_, in_);
    if (screen_ == nullptr) return;
    set_term(screen_);
    raw();
    noecho();
    nonl();
    start_color();
    colours16_ = direct_ || (COLORS >= 16 && COLOR_PAIRS > 128);
    for (int bg = 0; bg < 8; ++bg) {
      for (int fg = 0; fg < (colours16_ ? 16 : 8); ++fg) {
        init_extended_pair(Pair(fg, bg), Colour(fg), Colour(bg));
      }
    }
    Drain();  // the start-up's bytes are not a frame's
  }
  ~CursesScreen() {
    if (screen_ != nullptr) {
      endwin();
      delscreen(screen_);
    }
    if (out_ != nullptr) fclose(out_);
    if (in_ != nullptr) fclose(in_);
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
  }
  CursesScreen(const CursesScreen&) = delete;
  CursesScreen& operator=(const CursesScreen&) = delete;

  bool Ready() const { return screen_ != nullptr; }

  // Draws `frame` with one doupdate; the bytes that took.
  std::size_t Draw(const Frame& frame) {
    for (int row = 0; row < quorrand::kScreenRows; ++row) {
      for (int col = 0; col < quorrand::kScreenCols; ++col) {
        const quorrand::Cell cell =
            frame.cells[static_cast<std::size_t>(row * quorrand::kScreenCols + col)];
        const int fg = cell.attr & 0x0F, bg = (cell.attr >> 4) & 0x07;
        attr_t attrs = 0;
        if (!colours16_ && fg >= 8) attrs |= A_BOLD;
        if ((cell.attr & 0x80) != 0) attrs |= A_BLINK;
        wchar_t text[2] = {static_cast<wchar_t>(quorrand::Cp437ToUnicode(cell.ch)), 0};
        if (cell.ch == 0) text[0] = L' ';
        cchar_t wide{};
        int pair = Pair(fg, bg);
        setcchar(&wide, text, attrs, 0, &pair);
        mvwadd_wch(stdscr, row, col, &wide);
      }
    }
    curs_set(quorrand::CursorHidden(frame.cursor_shape) ? 0 : 1);
    wmove(stdscr, frame.cursor_row - 1, frame.cursor_col - 1);
    wnoutrefresh(stdscr);
    doupdate();
    return Drain();
  }

 private:
  // PC colours 0..15 in the ANSI order (blue and red, cyan and brown swapped).
  static int Ansi(int pc) {
    static constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return kAnsi[pc & 7] + (pc & 8);
  }
  int Pair(int fg, int bg) const { return 1 + (colours16_ ? fg : fg & 7) + bg * 16; }
  // The colour number of PC colour `pc`: its RGB value in direct colour.
  int Colour(int pc) const {
    if (!direct_) return Ansi(pc);
    const quorrand::Rgb rgb = quorrand::VgaColour(pc);
    return (rgb.r << 16) | (rgb.g << 8) | rgb.b;
  }

  std::size_t Drain() {
    fflush(out_);
    std::size_t got = 0;
    char buffer[65536];
    for (;;) {
      pollfd fd{master_, POLLIN, 0};
      if (poll(&fd, 1, got == 0 ? 5 : 1) <= 0) break;
      const ssize_t count = read(master_, buffer, sizeof buffer);
      if (count <= 0) break;
      got += static_cast<std::size_t>(count);
    }
    return got;
  }

  int master_ = -1, slave_ = -1;
  FILE* out_ = nullptr;
  FILE* in_ = nullptr;
  SCREEN* screen_ = nullptr;
  bool direct_ = false;
  bool colours16_ = false;
};

struct Row {
  std::string name, term;
  std::string direct_term;  // where the renderer sends 24-bit colour: TERM's direct-colour kin
  std::size_t quorrand_page = 0, quorrand_run = 0, quorrand_move = 0;
  std::size_t curses_page = 0, curses_run = 0, curses_move = 0;
  std::size_t direct_page = 0, direct_run = 0;
};

}  // namespace

int main() {
  std::setlocale(LC_ALL, "C.UTF-8");
  setenv("LANG", "C.UTF-8", 1);
  unsetenv("LC_ALL");
  Marks marks;
  const std::vector<Frame> frames = SessionFrames(marks);
  const std::size_t first_page = marks.first_page;
  std::printf("The same %zu frames of a typical session (%zu up to the first about page), "
              "drawn by Quorrand's renderer and by ncursesw; bytes:\n\n",
              frames.size(), first_page);
  std::vector<Row> rows;
  int info_fd = open("/dev/null", O_RDWR);
  for (const Target& target : Targets()) {
    Row row;
    row.name = target.name;
    quorrand::TerminalProfile profile;
    if (!ProfileOf(target.terminal, info_fd, profile, row.term)) {
      std::printf("%s: terminfo has no entry for its TERM here; left out\n", target.name.c_str());
      continue;
    }
    if (profile.depth == quorrand::ColourDepth::kTrueColour) {
      row.direct_term = row.term.substr(0, row.term.find('-')) + "-direct";
    }
    quorrand::TerminalScreen screen;
    row.quorrand_page = RendererBytes(frames, 0, first_page, profile, screen);
    row.quorrand_run = row.quorrand_page + RendererBytes(frames, first_page, frames.size(), profile, screen);
    {
      quorrand::TerminalScreen moved;
      RendererBytes(frames, 0, marks.move_from, profile, moved);
      row.quorrand_move = RendererBytes(frames, marks.move_from, marks.move_to, profile, moved);
    }
    rows.push_back(row);
  }
  close(info_fd);
  // The curses library's bytes for the frames on `term`: the first page's, the session's and
  // the move's; false where terminfo has no such TERM.
  const auto replay = [&](const std::string& term, bool direct, std::size_t& page,
                          std::size_t& run, std::size_t* move) {
    CursesScreen curses(term, direct);
    if (!curses.Ready()) return false;
    for (std::size_t i = 0; i < frames.size(); ++i) {
      const std::size_t bytes = curses.Draw(frames[i]);
      if (i < first_page) page += bytes;
      if (move != nullptr && i >= marks.move_from && i < marks.move_to) *move += bytes;
      run += bytes;
    }
    return true;
  };
  for (Row& row : rows) {
    replay(row.term, false, row.curses_page, row.curses_run, &row.curses_move);
    if (row.direct_term.empty()) continue;
    if (!replay(row.direct_term, true, row.direct_page, row.direct_run, nullptr)) {
      row.direct_term.clear();
    }
  }
  std::printf("%-15s %-22s %10s %10s %10s %10s %8s %8s\n", "terminal", "TERM", "page one",
              "ncurses", "session", "ncurses", "move", "ncurses");
  for (const Row& row : rows) {
    std::printf("%-15s %-22s %10zu %10zu %10zu %10zu %8zu %8zu\n", row.name.c_str(),
                row.term.c_str(), row.quorrand_page, row.curses_page, row.quorrand_run,
                row.curses_run, row.quorrand_move, row.curses_move);
  }
  std::printf("\nWhere the renderer sends the VGA's colours as 24-bit colour, ncursesw given the "
              "same colours (on TERM's direct-colour entry):\n");
  std::printf("%-15s %-22s %10s %10s %10s %10s\n", "terminal", "TERM", "page one", "ncurses",
              "session", "ncurses");
  for (const Row& row : rows) {
    if (row.direct_term.empty()) continue;
    std::printf("%-15s %-22s %10zu %10zu %10zu %10zu\n", row.name.c_str(),
                row.direct_term.c_str(), row.quorrand_page, row.direct_page, row.quorrand_run,
                row.direct_run);
  }
  return 0;
}
