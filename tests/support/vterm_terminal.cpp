#include "support/vterm_terminal.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>

#include "platform/cp437.h"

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

// Finds a bare program name in the test's PATH, the way a shell would.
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
    // A sanitized build must behave the same in the child as in the test.
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
      if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
    }
  }
  for (const auto& [name, value] : options.environment) SetVariable(env, name, value);
  return env;
}

std::uint32_t Rgb(const VTermColor& colour) {
  return static_cast<std::uint32_t>(colour.rgb.red) << 16 |
         static_cast<std::uint32_t>(colour.rgb.green) << 8 | colour.rgb.blue;
}

// The colour xterm shows for palette entry `index` of its 6x6x6 cube and grey ramp (16..255).
// libvterm's own table for these entries uses other levels, and real terminals follow xterm.
std::uint32_t XtermPaletteRgb(int index) {
  static constexpr std::uint32_t kLevels[] = {0x00, 0x5F, 0x87, 0xAF, 0xD7, 0xFF};
  if (index >= 232) {
    std::uint32_t grey = 8 + 10 * static_cast<std::uint32_t>(index - 232);
    return grey << 16 | grey << 8 | grey;
  }
  int cube = index - 16;
  return kLevels[cube / 36] << 16 | kLevels[cube / 6 % 6] << 8 | kLevels[cube % 6];
}

std::string CellText(const VTermScreenCell& cell) {
  std::string text;
  for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
    if (cell.chars[i] == static_cast<std::uint32_t>(-1)) break;  // right half of a wide glyph
    AppendUtf8(text, static_cast<char32_t>(cell.chars[i]));
  }
  return text.empty() ? std::string(" ") : text;
}

// The last bytes of `log` with control characters made visible.
std::string Visible(std::string_view bytes) {
  std::string text;
  for (unsigned char c : bytes) {
    if (c == 0x1b) {
      text += "\\e";
    } else if (c < 0x20 || c == 0x7f) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      text += hex;
    } else {
      text += static_cast<char>(c);
    }
  }
  return text;
}

// What the child reports through the exec pipe when it cannot start the program.
struct ChildFailure {
  int step;   // which setup step failed
  int error;  // its errno
};
const char* const kChildSteps[] = {
    "setsid", "open the terminal", "take the terminal", "redirect", "chdir", "setgid", "setuid",
    "exec"};

}  // namespace

VtermTerminal::VtermTerminal(const LaunchOptions& options)
    : rows_(options.rows), cols_(options.cols), latin1_(options.latin1) {
  vt_ = vterm_new(rows_, cols_);
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, &VtermTerminal::OnOutput, this);
  screen_ = vterm_obtain_screen(vt_);
  static const VTermScreenCallbacks callbacks = {
      .damage = nullptr,
      .moverect = nullptr,
      .movecursor = nullptr,
      .settermprop = &VtermTerminal::OnTermProp,
      .bell = nullptr,
      .resize = nullptr,
      .sb_pushline = &VtermTerminal::OnPushLine,
      .sb_popline = nullptr,
  };
  vterm_screen_set_callbacks(screen_, &callbacks, this);
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);

  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
    ADD_FAILURE() << "cannot open a pseudo-terminal: " << std::strerror(errno);
    return;
  }
  std::string slave_name = ptsname(master_);
  slave_ = open(slave_name.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave_ < 0) {
    ADD_FAILURE() << "cannot open " << slave_name << ": " << std::strerror(errno);
    return;
  }
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows_);
  size.ws_col = static_cast<unsigned short>(cols_);
  ioctl(master_, TIOCSWINSZ, &size);
  tcgetattr(slave_, &initial_termios_);
  // As a terminal emulator does, hand the terminal to the user who runs in it.
  if (options.uid) {
    if (fchown(slave_, *options.uid, static_cast<gid_t>(-1)) != 0) {
      ADD_FAILURE() << "cannot give " << slave_name << " to the user: " << std::strerror(errno);
    }
  }
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);

  // Everything the child needs is prepared here: after fork it may only make system calls.
  std::string program = ResolveProgram(options.program);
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
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return;
  }

  pid_ = fork();
  if (pid_ < 0) {
    ADD_FAILURE() << "fork: " << std::strerror(errno);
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
    ADD_FAILURE() << "cannot start " << program << ": " << kChildSteps[failure.step]
                  << " failed: " << std::strerror(failure.error);
    ReapChild(0);
  }
}

VtermTerminal::~VtermTerminal() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    ReapChild(0);
  }
  if (master_ >= 0) close(master_);
  if (slave_ >= 0) close(slave_);
  vterm_free(vt_);
}

void VtermTerminal::OnOutput(const char* bytes, std::size_t length, void* user) {
  // The emulator's answers to the program's queries go back as terminal input.
  auto* self = static_cast<VtermTerminal*>(user);
  if (self->master_ >= 0) {
    ssize_t written = write(self->master_, bytes, length);
    (void)written;
  }
}

int VtermTerminal::OnTermProp(VTermProp prop, VTermValue* value, void* user) {
  auto* self = static_cast<VtermTerminal*>(user);
  switch (prop) {
    case VTERM_PROP_CURSORVISIBLE:
      self->cursor_visible_ = value->boolean != 0;
      break;
    case VTERM_PROP_CURSORSHAPE:
      self->cursor_shape_ = value->number;
      break;
    case VTERM_PROP_CURSORBLINK:
      self->cursor_blink_ = value->boolean != 0;
      break;
    case VTERM_PROP_ALTSCREEN:
      self->alt_screen_ = value->boolean != 0;
      break;
    default:
      break;
  }
  return 1;
}

int VtermTerminal::OnPushLine(int cols, const VTermScreenCell* cells, void* user) {
  std::string line;
  for (int c = 0; c < cols; ++c) line += CellText(cells[c]);
  while (!line.empty() && line.back() == ' ') line.pop_back();
  static_cast<VtermTerminal*>(user)->scrollback_.push_back(line);
  return 1;
}

bool VtermTerminal::ReadAvailable(int timeout_ms) {
  if (master_ < 0) return false;
  pollfd fd{master_, POLLIN, 0};
  if (poll(&fd, 1, timeout_ms) <= 0 || (fd.revents & POLLIN) == 0) return false;
  char buffer[65536];
  ssize_t got = read(master_, buffer, sizeof buffer);
  if (got <= 0) return false;
  log_.append(buffer, static_cast<std::size_t>(got));
  if (!latin1_) {
    vterm_input_write(vt_, buffer, static_cast<std::size_t>(got));
    return true;
  }
  // The emulator reads UTF-8: each Latin-1 character is handed to it as such.
  std::string utf8;
  for (ssize_t i = 0; i < got; ++i) {
    const auto byte = static_cast<unsigned char>(buffer[i]);
    if (byte < 0xA0) {
      utf8 += static_cast<char>(byte);
    } else {
      AppendUtf8(utf8, byte);
    }
  }
  vterm_input_write(vt_, utf8.data(), utf8.size());
  return true;
}

void VtermTerminal::ReapChild(int options) {
  if (pid_ <= 0) return;
  int status = 0;
  pid_t got;
  do {
    got = waitpid(pid_, &status, options);
  } while (got < 0 && errno == EINTR);
  if (got != pid_) return;
  pid_ = -1;
  end_.ended = true;
  if (WIFEXITED(status)) end_.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) end_.signal = WTERMSIG(status);
}

void VtermTerminal::Send(std::string_view bytes) {
  auto deadline = Clock::now() + kWaitTimeout;
  while (!bytes.empty() && master_ >= 0) {
    ssize_t written = write(master_, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (written < 0 && errno != EAGAIN && errno != EINTR) {
      ADD_FAILURE() << "cannot type into the terminal: " << std::strerror(errno);
      return;
    } else if (Clock::now() > deadline) {
      ADD_FAILURE() << "the program does not read what is typed";
      return;
    } else {
      // The child is not reading; keep its output flowing so it cannot block on us.
      ReadAvailable(kPollSliceMs);
    }
  }
}

void VtermTerminal::SendEsc() {
  Send("\x1b");
  Pump(milliseconds{100});
}

void VtermTerminal::Pump(milliseconds length) {
  auto deadline = Clock::now() + length;
  while (ReadAvailable(0)) {
  }
  while (Clock::now() < deadline) ReadAvailable(std::min(MillisecondsUntil(deadline), 50));
}

bool VtermTerminal::WaitFor(const std::function<bool()>& ready, milliseconds timeout) {
  auto deadline = Clock::now() + timeout;
  for (;;) {
    while (ReadAvailable(0)) {
    }
    if (ready()) return true;
    if (end_.ended || Clock::now() >= deadline) return false;
    ReadAvailable(std::min(MillisecondsUntil(deadline), kPollSliceMs));
    ReapChild(WNOHANG);
  }
}

bool VtermTerminal::WaitForText(std::string_view text, milliseconds timeout) {
  return WaitFor(
      [&] {
        for (int r = 1; r <= rows_; ++r) {
          if (RowText(r).find(text) != std::string::npos) return true;
        }
        return false;
      },
      timeout);
}

bool VtermTerminal::WaitForOutput(std::string_view bytes, std::size_t from, milliseconds timeout) {
  return WaitFor([&] { return log_.find(bytes, std::min(from, log_.size())) != std::string::npos; },
                 timeout);
}

bool VtermTerminal::WaitForRow(int row, std::string_view text, milliseconds timeout) {
  return WaitFor([&] { return RowText(row).find(text) != std::string::npos; }, timeout);
}

void VtermTerminal::Settle(milliseconds quiet, milliseconds timeout) {
  auto deadline = Clock::now() + timeout;
  auto quiet_until = Clock::now() + quiet;
  while (Clock::now() < quiet_until && Clock::now() < deadline) {
    if (ReadAvailable(std::min(MillisecondsUntil(quiet_until), kPollSliceMs))) {
      quiet_until = Clock::now() + quiet;
    }
  }
}

TerminalCell VtermTerminal::Cell(int row, int col) const {
  TerminalCell result;
  if (row < 1 || row > rows_ || col < 1 || col > cols_) {
    result.glyph = "";
    return result;
  }
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &cell);
  result.glyph = CellText(cell);
  VTermColor fg = cell.fg, bg = cell.bg;
  result.fg_default = VTERM_COLOR_IS_DEFAULT_FG(&fg);
  result.bg_default = VTERM_COLOR_IS_DEFAULT_BG(&bg);
  if (VTERM_COLOR_IS_INDEXED(&fg)) result.fg_index = fg.indexed.idx;
  if (VTERM_COLOR_IS_INDEXED(&bg)) result.bg_index = bg.indexed.idx;
  vterm_screen_convert_color_to_rgb(screen_, &fg);
  vterm_screen_convert_color_to_rgb(screen_, &bg);
  result.fg = result.fg_index >= 16 ? XtermPaletteRgb(result.fg_index) : Rgb(fg);
  result.bg = result.bg_index >= 16 ? XtermPaletteRgb(result.bg_index) : Rgb(bg);
  result.bold = cell.attrs.bold != 0;
  result.blink = cell.attrs.blink != 0;
  result.reverse = cell.attrs.reverse != 0;
  result.underline = cell.attrs.underline != 0;
  return result;
}

std::string VtermTerminal::RowText(int row) const {
  std::string text;
  for (int c = 1; c <= cols_; ++c) {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, c - 1}, &cell);
    text += CellText(cell);
    if (cell.width > 1) c += cell.width - 1;
  }
  return text;
}

std::string VtermTerminal::TextAt(int row, int col, int length) const {
  std::string text;
  for (int c = col; c < col + length; ++c) text += Cell(row, c).glyph;
  return text;
}

std::string VtermTerminal::ScreenText() const {
  std::string text;
  for (int r = 1; r <= rows_; ++r) {
    std::string line = RowText(r);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    text += line + "\n";
  }
  return text;
}

std::pair<int, int> VtermTerminal::CursorPos() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return {pos.row + 1, pos.col + 1};
}

std::string VtermTerminal::Describe() const {
  std::string text = "screen (" + std::to_string(cols_) + "x" + std::to_string(rows_) +
                     (alt_screen_ ? ", alternate" : ", normal") + "):\n";
  for (int r = 1; r <= rows_; ++r) {
    std::string line = RowText(r);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    char number[16];
    std::snprintf(number, sizeof number, "%2d|", r);
    text += number + line + "\n";
  }
  auto [row, col] = CursorPos();
  text += "cursor " + std::to_string(row) + "," + std::to_string(col) +
          (cursor_visible_ ? " visible" : " hidden") + "\n";
  text += "child " + std::string(pid_ > 0 ? "running" : "ended");
  if (end_.ended) {
    text += end_.signal != 0 ? " by signal " + std::to_string(end_.signal)
                             : " with " + std::to_string(end_.exit_code);
  }
  constexpr std::size_t kTail = 400;
  std::size_t from = log_.size() > kTail ? log_.size() - kTail : 0;
  text += "\nlast output: " + Visible(std::string_view(log_).substr(from)) + "\n";
  return text;
}

void VtermTerminal::Resize(int cols, int rows) {
  // The emulator takes the new size first so that the repaint the child sends for it lands
  // on a screen of that size.
  rows_ = rows;
  cols_ = cols;
  vterm_set_size(vt_, rows, cols);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(cols);
  if (master_ >= 0) ioctl(master_, TIOCSWINSZ, &size);
}

void VtermTerminal::Kill(int signal) {
  if (pid_ > 0) kill(pid_, signal);
}

void VtermTerminal::Hangup() {
  if (master_ >= 0) close(master_);
  master_ = -1;
}

ChildEnd VtermTerminal::WaitExit(milliseconds timeout) {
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

termios VtermTerminal::Termios() const {
  termios modes{};
  if (slave_ < 0 || tcgetattr(slave_, &modes) != 0) {
    ADD_FAILURE() << "cannot read the terminal's modes: " << std::strerror(errno);
  }
  return modes;
}

std::string QuorrandBinary() {
  const char* path = std::getenv("QUORRAND_BINARY");
  if (path == nullptr) ADD_FAILURE() << "QUORRAND_BINARY is not set";
  return path != nullptr ? path : "";
}

std::string TestProgram(std::string_view name) {
  // The programs are built next to the test executables, which is where the variable points.
  std::string dir;
  if (const char* set = std::getenv("QUORRAND_TEST_BIN_DIR")) {
    dir = set;
  } else {
    std::error_code error;
    dir = std::filesystem::read_symlink("/proc/self/exe", error).parent_path().string();
  }
  return dir + "/" + std::string(name);
}

ScratchDirectory::ScratchDirectory(std::optional<uid_t> uid, std::optional<gid_t> gid) {
  char name[] = "/tmp/quorrand-e2e-XXXXXX";
  if (mkdtemp(name) == nullptr) {
    ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
    return;
  }
  path_ = name;
  if ((uid || gid) && chown(name, uid.value_or(static_cast<uid_t>(-1)),
                            gid.value_or(static_cast<gid_t>(-1))) != 0) {
    ADD_FAILURE() << "chown " << path_ << ": " << std::strerror(errno);
  }
}

ScratchDirectory::~ScratchDirectory() {
  if (path_.empty()) return;
  // Its owner may need the write permission back to empty it.
  (void)chmod(path_.c_str(), 0700);
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

PlainUser ThePlainUser() {
  constexpr uid_t kNobodyUid = 65534;
  constexpr gid_t kNobodyGid = 65534;
  if (geteuid() != 0) return {};
  return {kNobodyUid, kNobodyGid};
}

void RunAsPlainUser(LaunchOptions& options) {
  const PlainUser user = ThePlainUser();
  options.uid = user.uid;
  options.gid = user.gid;
  if (!user.IsOther()) return;

  // One directory of copies for the whole test process, readable and searchable by all.
  struct Copies {
    ScratchDirectory dir;
    std::map<std::string, std::string> of;  // program path -> its copy
  };
  static Copies copies;
  if (copies.dir.Path().empty()) return;
  const std::string program = ResolveProgram(options.program);
  auto [entry, added] = copies.of.try_emplace(program);
  if (added) {
    namespace fs = std::filesystem;
    entry->second = copies.dir.Path() + "/" + fs::path(program).filename().string();
    std::error_code error;
    fs::copy_file(program, entry->second, fs::copy_options::overwrite_existing, error);
    if (!error) {
      fs::permissions(entry->second, fs::perms(0755), error);
    }
    if (!error) {
      fs::permissions(copies.dir.Path(), fs::perms(0755), error);
    }
    if (error) {
      ADD_FAILURE() << "cannot copy " << program << " for the plain user: " << error.message();
    }
  }
  options.program = entry->second;
}

PlainUserDirectory::PlainUserDirectory(LaunchOptions& options)
    : user_(ThePlainUser()), dir_(user_.uid, user_.gid) {
  options.directory = dir_.Path();
  RunAsPlainUser(options);
}

}  // namespace quorrand::testing
