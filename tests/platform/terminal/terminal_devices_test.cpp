// The terminal devices on a pseudo-terminal inside the test process: what they refuse, the
// modes they set and give back, keys, breaks, resizes and the last words.
#include "platform/terminal/terminal_devices.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/exits.h"
#include "platform/program_runner.h"
#include "platform/terminal/knowing/terminal_kinds.h"
#include "platform/text_file.h"
#include "pty/named_terminals.h"
#include "pty/pty_output.h"
#include "support/directory_contents.h"

namespace quorrand {
namespace {

using namespace std::chrono_literals;

// Sets an environment variable for the length of a test.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, const char* value) : name_(std::move(name)) {
    if (const char* old = std::getenv(name_.c_str())) old_ = old;
    if (value != nullptr) {
      setenv(name_.c_str(), value, 1);
    } else {
      unsetenv(name_.c_str());
    }
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_.c_str(), old_->c_str(), 1);
    } else {
      unsetenv(name_.c_str());
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// A pseudo-terminal whose output is collected by a thread, so that the devices never block on
// a full buffer.
class Pty {
 public:
  Pty(int cols = 80, int rows = 25) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(cols);
    size.ws_row = static_cast<unsigned short>(rows);
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) ADD_FAILURE() << "openpty";
    tcgetattr(slave_, &initial_);
    reader_ = std::thread([this] { Read(); });
  }
  ~Pty() {
    stop_ = true;
    reader_.join();
    close(slave_);
    close(master_);
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  int Slave() const { return slave_; }
  const termios& Initial() const { return initial_; }
  termios Modes() const {
    termios modes{};
    tcgetattr(slave_, &modes);
    return modes;
  }
  void Type(const std::string& bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // Waits until the devices' side can read `count` bytes typed (the terminal passes them on
  // in the background).
  void WaitTyped(int count) {
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    int waiting = 0;
    while (ioctl(slave_, FIONREAD, &waiting) == 0 && waiting < count &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(1ms);
    }
  }
  void Resize(int cols, int rows) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(cols);
    size.ws_row = static_cast<unsigned short>(rows);
    ioctl(master_, TIOCSWINSZ, &size);
  }
  std::string Output() {
    std::lock_guard<std::mutex> lock(mutex_);
    return output_;
  }
  // Waits until the output from `mark` on contains `text` (allowing a loaded machine seconds);
  // returns that output.
  std::string WaitFor(const std::string& text, std::size_t mark = 0) {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    for (;;) {
      std::string out = Output();
      out = out.substr(std::min(mark, out.size()));
      if (out.find(text) != std::string::npos || std::chrono::steady_clock::now() > deadline) {
        return out;
      }
      std::this_thread::sleep_for(2ms);
    }
  }

 private:
  void Read() {
    char bytes[4096];
    while (!stop_) {
      pollfd in = {master_, POLLIN, 0};
      if (poll(&in, 1, 20) <= 0) continue;
      const ssize_t count = read(master_, bytes, sizeof bytes);
      if (count <= 0) continue;
      std::lock_guard<std::mutex> lock(mutex_);
      output_.append(bytes, static_cast<std::size_t>(count));
    }
  }

  int master_ = -1, slave_ = -1;
  termios initial_{};
  std::thread reader_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::string output_;
};

// The environment of a plain xterm in a UTF-8 locale, on this machine's own screen: none of the
// variables that name a kind of terminal, whatever terminal the tests run in.
class XtermEnvironment {
 public:
  XtermEnvironment() {
    for (std::string_view name : KindEnvironmentNames()) {
      kinds_.push_back(std::make_unique<ScopedEnv>(std::string(name), nullptr));
    }
  }

 private:
  ScopedEnv term_{"TERM", "xterm-256color"};
  ScopedEnv colorterm_{"COLORTERM", nullptr};
  ScopedEnv no_color_{"NO_COLOR", nullptr};
  ScopedEnv locale_{"LC_ALL", "C.UTF-8"};
  ScopedEnv ssh_{"SSH_CONNECTION", "192.0.2.1 1 192.0.2.2 22"};  // the bell, not the sound card
  std::vector<std::unique_ptr<ScopedEnv>> kinds_;
};

// Each test: a pseudo-terminal of its own and the terminal devices opened on it, in a plain
// xterm's environment (a test sets more variables before it opens them).
class TerminalDevices : public ::testing::Test {
 protected:
  // Finishes the devices on the pseudo-terminal, if any, and takes a fresh one of `cols` x
  // `rows`.
  void NewPty(int cols = 80, int rows = 25) {
    devices_.reset();
    pty_ = std::make_unique<Pty>(cols, rows);
  }
  // Opens the devices on the pseudo-terminal; false, with the reason as a failure, when they
  // refuse.
  bool Open() {
    std::string error;
    devices_ = OpenTerminalDevices(pty_->Slave(), pty_->Slave(), error);
    EXPECT_NE(devices_, nullptr) << error;
    return devices_ != nullptr;
  }

  XtermEnvironment environment_;
  std::unique_ptr<Pty> pty_ = std::make_unique<Pty>();
  std::unique_ptr<Devices> devices_;  // the last, to go before the pseudo-terminal
};

VideoState VideoWith(const std::string& row1) {
  VideoState video;
  for (std::size_t i = 0; i < row1.size(); ++i) {
    video.cells[i] = Cell{static_cast<std::uint8_t>(row1[i]), 0x1E};
  }
  return video;
}

// True when every SGR sequence in `bytes` sets only reset, bold, faint, underline, blink or
// reverse.
bool OnlyMonochromeSgr(const std::string& bytes) {
  for (std::size_t at = bytes.find("\x1b["); at != std::string::npos;
       at = bytes.find("\x1b[", at + 1)) {
    const std::size_t end = bytes.find_first_not_of("0123456789;", at + 2);
    if (end == std::string::npos || bytes[end] != 'm') continue;
    std::string parameter;
    for (std::size_t i = at + 2; i <= end; ++i) {
      if (bytes[i] != ';' && bytes[i] != 'm') {
        parameter += bytes[i];
        continue;
      }
      if (parameter != "0" && parameter != "1" && parameter != "2" && parameter != "4" &&
          parameter != "5" && parameter != "7") {
        return false;
      }
      parameter.clear();
    }
  }
  return true;
}

TEST_F(TerminalDevices, RefusesWhatIsNotAUsableTerminal) {
  Pty& pty = *pty_;
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  struct Case {
    int input, output;
    const char* term;
    const char* error;
  };
  const Case cases[] = {
      {pipe_fds[0], pty.Slave(), "xterm", "quorrand: the standard input is not a terminal"},
      {pty.Slave(), pipe_fds[1], "xterm", "quorrand: the standard output is not a terminal"},
      {pty.Slave(), pty.Slave(), nullptr, "quorrand: TERM is not set"},
      {pty.Slave(), pty.Slave(), "", "quorrand: TERM is not set"},
      {pty.Slave(), pty.Slave(), "no-such-terminal-type",
       "quorrand: the terminal type 'no-such-terminal-type' is not known to terminfo"},
      {pty.Slave(), pty.Slave(), "dumb", "quorrand: the terminal type 'dumb' cannot place"},
  };
  for (const Case& c : cases) {
    ScopedEnv term("TERM", c.term);
    std::string error;
    EXPECT_EQ(OpenTerminalDevices(c.input, c.output, error), nullptr) << c.error;
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
  }
  // Nothing was changed on the terminal that was refused, and no handler stayed installed.
  EXPECT_EQ(pty.Modes().c_lflag, pty.Initial().c_lflag);
  struct sigaction interrupt {};
  sigaction(SIGINT, nullptr, &interrupt);
  EXPECT_EQ(interrupt.sa_handler, SIG_DFL);
  close(pipe_fds[0]);
  close(pipe_fds[1]);
}

TEST_F(TerminalDevices, TakesTheTerminalDrawsAndGivesItBackWithTheLastWords) {
  ASSERT_TRUE(Open());
  EXPECT_TRUE(devices_->Display().colour);

  // Raw mode: no echo, no line editing, Ctrl-C is a byte.
  const termios raw = pty_->Modes();
  EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | ISIG), 0u);
  const std::string setup = pty_->WaitFor("\x1b[?2004h");
  EXPECT_NE(setup.find("\x1b[?1049h"), std::string::npos);  // the alternate screen
  EXPECT_NE(setup.find("\x1b[?1036h"), std::string::npos);  // Meta sends Esc

  std::size_t mark = pty_->Output().size();
  VideoState video = VideoWith("Hello");
  video.cursor_shape = 0x2000;
  devices_->Present(video);
  std::string frame = pty_->WaitFor("\x1b[?2026l", mark);
  EXPECT_NE(frame.find("\x1b[0;38;5;227;48;5;19mHello"), std::string::npos) << frame;

  // Only the change goes out the second time.
  mark = pty_->Output().size();
  video.cells[1].ch = 'a';
  devices_->Present(video);
  frame = pty_->WaitFor("\x1b[?2026l", mark);
  EXPECT_EQ(frame, "\x1b[?2026h\x1b[1;2H\x1b[38;5;227;48;5;19ma\x1b[H\x1b[?2026l");

  // The farewell stays on the user's screen, below what was there, in its colours.
  video = VideoWith("Bye");
  video.last_words_top = 1;
  video.last_words_bottom = 1;
  devices_->Present(video);
  mark = pty_->Output().size();
  devices_->Finish();
  const std::string end = pty_->WaitFor("Bye\x1b[0m\r\n", mark);
  const std::size_t leave = end.find("\x1b[?1049l");
  ASSERT_NE(leave, std::string::npos) << end;
  EXPECT_NE(end.find("\x1b[0;38;5;227;48;5;19mBye\x1b[0m\r\n", leave), std::string::npos) << end;
  EXPECT_NE(end.find("\x1b[?2004l"), std::string::npos);
  EXPECT_NE(end.find("\x1b[?25h"), std::string::npos);
  const termios back = pty_->Modes();
  EXPECT_EQ(back.c_lflag, pty_->Initial().c_lflag);
  EXPECT_EQ(back.c_iflag, pty_->Initial().c_iflag);

  // Giving back twice (Finish, then the devices going away) sends nothing more.
  mark = pty_->Output().size();
  devices_->Finish();
  devices_.reset();
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(pty_->Output().size(), mark);
}

TEST_F(TerminalDevices, KeysEscTimeoutAndBreaks) {
  ASSERT_TRUE(Open());
  devices_->Present(VideoState{});

  KeyStroke key;
  EXPECT_FALSE(devices_->PollKey(key));
  pty_->Type("a\x03");
  ASSERT_EQ(devices_->WaitKey(key), WaitEnd::kDone);
  EXPECT_EQ(key.ch, 'a');
  ASSERT_EQ(devices_->WaitKey(key), WaitEnd::kDone);
  EXPECT_EQ(key.ch, 3);  // Ctrl-C is a key; the console decides what it means

  // A lone Esc is decided by the time-out, without a further key. (The bounds here only tell
  // "ends by itself" from "waits for ever"; they leave a loaded machine seconds.)
  pty_->Type("\x1b");
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(devices_->WaitKey(key), WaitEnd::kDone);
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(key.ch, 27);
  EXPECT_LT(waited, 10s);

  // An interrupt from outside ends a key wait and a sleep early, and is reported once.
  raise(SIGINT);
  EXPECT_EQ(devices_->WaitKey(key), WaitEnd::kBreak);
  EXPECT_FALSE(devices_->TakeBreak());
  raise(SIGINT);
  const auto before_sleep = std::chrono::steady_clock::now();
  EXPECT_EQ(devices_->Sleep(120s), WaitEnd::kBreak);
  EXPECT_LT(std::chrono::steady_clock::now() - before_sleep, 60s);
  EXPECT_FALSE(devices_->TakeBreak());
  raise(SIGINT);
  EXPECT_TRUE(devices_->TakeBreak());
  EXPECT_FALSE(devices_->TakeBreak());

  // Sleep lasts its time otherwise.
  const auto sleep_start = std::chrono::steady_clock::now();
  EXPECT_EQ(devices_->Sleep(30ms), WaitEnd::kDone);
  EXPECT_GE(std::chrono::steady_clock::now() - sleep_start, 30ms);
  devices_->Finish();
}

// The terminal is asked what it is before the first frame; nobody answers here, so the wait
// runs its bound. A key typed during it is kept, and the answers arriving after it are no keys.
TEST_F(TerminalDevices, KeysTypedWhileTheTerminalIsAskedAreKeptAndLateAnswersAreNoKeys) {
  std::thread typist([&] {
    pty_->WaitFor("\x1b[c");
    pty_->Type("q");
  });
  const bool opened = Open();
  typist.join();
  ASSERT_TRUE(opened);
  const VideoState video;  // kept: a grid presented while keys wait is drawn later
  devices_->Present(video);
  // xterm's answers to all that was asked, late.
  pty_->Type(testing::AnswersTo(testing::NamedTerminalCalled("xterm"), pty_->Output()) + "w");
  KeyStroke key;
  ASSERT_EQ(devices_->WaitKey(key), WaitEnd::kDone);
  EXPECT_EQ(key.ch, 'q');
  ASSERT_EQ(devices_->WaitKey(key), WaitEnd::kDone);
  EXPECT_EQ(key.ch, 'w');
  EXPECT_FALSE(devices_->PollKey(key));
  devices_->Finish();
}

// While keys wait, a grid presented is not drawn: the next one replaces it. What was presented
// last is drawn once nothing waits, or before a pause.
TEST_F(TerminalDevices, WhileKeysWaitOnlyTheGridBeforeAWaitIsDrawn) {
  ASSERT_TRUE(Open());
  pty_->Type("abc");
  pty_->WaitTyped(3);
  const std::size_t mark = pty_->Output().size();
  const VideoState first = VideoWith("First"), second = VideoWith("Second");
  const VideoState third = VideoWith("Third"), fourth = VideoWith("Fourth");
  KeyStroke key;
  devices_->Present(first);
  ASSERT_EQ(devices_->WaitKey(key), WaitEnd::kDone);
  EXPECT_EQ(key.ch, 'a');
  devices_->Present(second);
  ASSERT_EQ(devices_->WaitKey(key), WaitEnd::kDone);
  EXPECT_EQ(key.ch, 'b');
  devices_->Present(third);
  devices_->Sleep(1ms);  // a pause shows the grid put off
  ASSERT_EQ(devices_->WaitKey(key), WaitEnd::kDone);
  EXPECT_EQ(key.ch, 'c');
  devices_->Present(fourth);  // nothing waits: drawn at once
  const std::string out = pty_->WaitFor("Fou", mark);
  EXPECT_EQ(out.find("Fir"), std::string::npos) << out;
  EXPECT_EQ(out.find("Sec"), std::string::npos) << out;
  const std::size_t third_at = out.find("Third");
  ASSERT_NE(third_at, std::string::npos) << out;
  EXPECT_NE(out.find("\x1b[?2026h\x1b[H\x1b[38;5;227;48;5;19mFou", third_at), std::string::npos)
      << out;
  devices_->Finish();
}

TEST_F(TerminalDevices, ResizeBelowTheGridShowsTheNoticeThenRepaints) {
  ASSERT_TRUE(Open());
  devices_->Present(VideoWith("Grid"));
  pty_->WaitFor("Grid");

  std::size_t mark = pty_->Output().size();
  pty_->Resize(70, 20);
  raise(SIGWINCH);  // the kernel sends it only to the terminal's own processes
  devices_->Present(VideoWith("Grid"));
  EXPECT_NE(pty_->WaitFor("70x20.", mark).find("70x20."), std::string::npos);

  mark = pty_->Output().size();
  pty_->Resize(100, 30);
  raise(SIGWINCH);
  devices_->Present(VideoWith("Grid"));
  const std::string repaint = pty_->WaitFor("Grid", mark);
  EXPECT_NE(repaint.find("\x1b[H\x1b[2J"), std::string::npos) << repaint;
  EXPECT_NE(repaint.find("Grid"), std::string::npos) << repaint;
  devices_->Finish();
}

// At the size notice nobody sees the grid: keys typed there are dropped, and Esc or Ctrl-C ask
// to leave, which the next wait reports; the devices never end the program themselves.
TEST_F(TerminalDevices, AtTheSizeNoticeKeysAreDroppedAndEscOrCtrlCAskToLeave) {
  enum class Wait { kKey, kSleep, kPollThenKey };
  struct Case {
    const char* name;
    Wait wait;
    std::string typed;
  };
  const Case cases[] = {
      {"a key wait, Esc after letters", Wait::kKey, "ab\x1b"},
      {"a pause, Ctrl-C", Wait::kSleep, "x\x03"},
      {"a look without waiting, then a key wait", Wait::kPollThenKey, "\x03"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewPty(70, 20);
    ASSERT_TRUE(Open());
    devices_->Present(VideoWith("Grid"));
    ASSERT_NE(pty_->WaitFor("70x20.").find("70x20."), std::string::npos);
    pty_->Type(c.typed);
    pty_->WaitTyped(static_cast<int>(c.typed.size()));
    KeyStroke key;
    switch (c.wait) {
      case Wait::kKey:
        EXPECT_EQ(devices_->WaitKey(key), WaitEnd::kLeave);
        break;
      case Wait::kSleep:
        EXPECT_EQ(devices_->Sleep(120s), WaitEnd::kLeave);
        break;
      case Wait::kPollThenKey:
        EXPECT_FALSE(devices_->PollKey(key));
        EXPECT_EQ(devices_->WaitKey(key), WaitEnd::kLeave);
        break;
    }
    // Asked once: the devices go on, and the typed keys never arrive.
    EXPECT_FALSE(devices_->PollKey(key)) << key.ch;
    EXPECT_EQ(devices_->Sleep(1ms), WaitEnd::kDone);
    devices_->Finish();
  }
}

// Fills what the terminal on `fd` holds, as one that stopped reading: the kernel moves bytes on
// in the background, so full is when a pause makes no room, not even for one byte.
void FillTerminal(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  const std::string junk(512, '.');
  for (bool room = true; room;) {
    while (write(fd, junk.data(), junk.size()) > 0) {
    }
    while (write(fd, ".", 1) > 0) {
    }
    std::this_thread::sleep_for(50ms);
    room = write(fd, ".", 1) > 0;
  }
  fcntl(fd, F_SETFL, flags);
}

TEST_F(TerminalDevices, AFrameTheTerminalDidNotTakeIsDrawnWholeNextTime) {
  int master = -1, slave = -1;
  winsize size{};
  size.ws_col = 80;
  size.ws_row = 25;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
  // A terminal that stops reading: its writes give up instead of blocking.
  fcntl(slave, F_SETFL, fcntl(slave, F_GETFL) | O_NONBLOCK);
  auto drain = [&] { return testing::ReadUntilQuiet(master); };
  {
    std::string error;
    auto devices = OpenTerminalDevices(slave, slave, error);
    ASSERT_NE(devices, nullptr) << error;
    devices->Present(VideoWith("First"));
    EXPECT_NE(drain().find("First"), std::string::npos);

    // Fill what the terminal holds, then present a frame it cannot take.
    FillTerminal(slave);
    devices->Present(VideoWith("Second"));
    drain();

    // Whatever of "Second" arrived, the next frame redraws everything.
    devices->Present(VideoWith("Third"));
    const std::string third = drain();
    EXPECT_NE(third.find("\x1b[H\x1b[2J"), std::string::npos) << third;
    EXPECT_NE(third.find("Third"), std::string::npos) << third;
    devices->Finish();
    drain();
  }
  close(slave);
  close(master);
}

TEST_F(TerminalDevices, MonochromeAndBellOncePerToneSequence) {
  ScopedEnv no_color("NO_COLOR", "1");
  ASSERT_TRUE(Open());
  EXPECT_FALSE(devices_->Display().colour);

  VideoState video;
  video.cells[0] = Cell{'R', 0x70};
  devices_->Present(video);
  const std::string frame = pty_->WaitFor("R");
  EXPECT_NE(frame.find("\x1b[0;7mR"), std::string::npos);
  EXPECT_TRUE(OnlyMonochromeSgr(frame)) << frame;

  const std::size_t mark = pty_->Output().size();
  devices_->Tone(400);
  devices_->Tone(300);
  devices_->Tone(0);
  devices_->Tone(400);
  devices_->Tone(0);
  devices_->Present(VideoState{});
  const std::string bells = pty_->WaitFor("\x1b[?2026l", mark);
  EXPECT_EQ(std::count(bells.begin(), bells.end(), '\a'), 2) << bells;
  devices_->Finish();
}

TEST_F(TerminalDevices, GlyphsFollowTheLocaleAndTheTerminal) {
  struct Case {
    const char* locale;
    const char* term;
    const char* corner;  // how the top-left corner of a double frame is sent
  };
  const Case cases[] = {
      {"C.UTF-8", "xterm-256color", "\u2554"},
      {"xx_YY.UTF-8", "xterm-256color", "\u2554"},  // named but not installed: still UTF-8
      {"C", "xterm-256color", "\x1b(0l"},           // the terminal's line-drawing set
      {"C", "linux", "\x0el"},
  };
  for (const Case& c : cases) {
    ScopedEnv locale("LC_ALL", c.locale);
    ScopedEnv term("TERM", c.term);
    NewPty();
    ASSERT_TRUE(Open());
    VideoState video;
    video.cells[0] = Cell{0xC9, 0x1F};
    devices_->Present(video);
    EXPECT_NE(pty_->WaitFor(c.corner).find(c.corner), std::string::npos)
        << c.locale << " " << c.term;
    devices_->Finish();
  }
}

TEST_F(TerminalDevices, WithoutAnAlternateScreenTheLastWordsComeOnAClearedScreen) {
  ScopedEnv term("TERM", "linux");
  ASSERT_TRUE(Open());
  VideoState video = VideoWith("Bye");
  video.last_words_top = video.last_words_bottom = 1;
  devices_->Present(video);
  pty_->WaitFor("Bye");
  const std::size_t mark = pty_->Output().size();
  devices_->Finish();
  const std::string end = pty_->WaitFor("Bye", mark);
  const std::size_t clear = end.find("\x1b[H\x1b[J");
  ASSERT_NE(clear, std::string::npos) << end;
  EXPECT_NE(end.find("\x1b[0;1;33;44mBye\x1b[0m\r\n", clear), std::string::npos) << end;
  EXPECT_EQ(end.find("\x1b[?1049"), std::string::npos);
}

// Where the program is, and what its terminal does, when an ending signal comes.
enum class Stall {
  kNone,     // the terminal reads: the program raises the signal itself
  kFull,     // the terminal holds all it can (nobody reads it): the program raises the signal
  kInFrame,  // the same, and the program waits in the write of a frame: the signal is sent
  kAtEnd,    // the same, and the program waits in the hand-back of its normal end
};

// Runs a program on the terminal devices in a child process, on a fresh pseudo-terminal in
// directory `directory`, that creates "scratch.tmp" and then gets `signo` as `stall` says (and,
// when `second` is not 0, that signal a moment later). Returns the child's wait status, or -1
// when it did not end within seconds; `output` gets what it wrote, `modes` the terminal's modes
// after it, `took` the time from the signal to the child's end.
int RunUntilSignal(int signo, Stall stall, int second, const std::string& directory,
                   std::string& output, termios& initial, termios& modes,
                   std::chrono::milliseconds& took) {
  int master = -1, slave = -1;
  winsize size{};
  size.ws_col = 80;
  size.ws_row = 25;
  if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) return -1;
  tcgetattr(slave, &initial);
  int stalled[2];  // the child says on it that it is about to wait on the full terminal
  if (pipe(stalled) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    if (chdir(directory.c_str()) != 0) _exit(90);
    std::string error;
    auto devices = OpenTerminalDevices(slave, slave, error);
    if (devices == nullptr) _exit(91);
    RunProgram(*devices, [&] {
      TextFile file;
      FileBind(file, "scratch.tmp");
      FileCreate(file);
      if (stall != Stall::kNone) FillTerminal(slave);
      if (stall == Stall::kInFrame || stall == Stall::kAtEnd) {
        (void)!write(stalled[1], "", 1);
        if (stall == Stall::kInFrame) devices->Present(VideoWith("Stalled"));
        Terminate(0);
      }
      if (signo == SIGABRT) std::abort();
      raise(signo);
      Terminate(0);
    });
    _exit(92);
  }
  close(stalled[1]);
  using Clock = std::chrono::steady_clock;
  if (stall == Stall::kInFrame || stall == Stall::kAtEnd) {
    char byte;
    if (read(stalled[0], &byte, 1) == 1) {
      std::this_thread::sleep_for(200ms);  // into the write that waits
      kill(child, signo);
      if (second != 0) {
        std::this_thread::sleep_for(100ms);  // into the hand-back
        kill(child, second);
      }
    }
  }
  close(stalled[0]);
  const auto signalled = Clock::now();
  int status = -1;
  const auto deadline = signalled + 20s;
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (Clock::now() > deadline) {
      kill(child, SIGKILL);
      waitpid(child, nullptr, 0);
      status = -1;
      break;
    }
    std::this_thread::sleep_for(10ms);
  }
  took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - signalled);
  tcgetattr(slave, &modes);
  fcntl(master, F_SETFL, O_NONBLOCK);
  char bytes[4096];
  ssize_t count;
  while ((count = read(master, bytes, sizeof bytes)) > 0) {
    output.append(bytes, static_cast<std::size_t>(count));
  }
  close(slave);
  close(master);
  return status;
}

// An ending signal or a crash, and where it finds the program.
struct EndingSignal {
  const char* name;
  int signo;
  Stall stall = Stall::kNone;
  int second = 0;  // sent during the hand-back of the first
};

void PrintTo(const EndingSignal& ending, std::ostream* out) {
  *out << ending.name;
}

// A hang-up with the terminal still there gives it back too. A terminal that no longer reads
// (a stalled link, a suspended window) holds no end up: the bytes it does not take are dropped,
// its modes still come back, and the program ends within a bound, also when it waited in a
// write of its own, and when a second signal comes during the hand-back.
const EndingSignal kEndingSignals[] = {
    {"SIGTERM", SIGTERM},
    {"SIGQUIT", SIGQUIT},
    {"SIGHUP", SIGHUP},
    {"SIGHUP, the terminal full", SIGHUP, Stall::kFull},
    {"SIGPWR", SIGPWR},
    {"SIGRTMIN+1", SIGRTMIN + 1},
    {"SIGABRT", SIGABRT},
    {"SIGTERM, waiting in a frame", SIGTERM, Stall::kInFrame},
    {"SIGQUIT, waiting in a frame", SIGQUIT, Stall::kInFrame},
    {"SIGABRT, waiting in a frame", SIGABRT, Stall::kInFrame},
    {"SIGHUP, waiting in a frame", SIGHUP, Stall::kInFrame},
    {"SIGTERM, waiting at the normal end", SIGTERM, Stall::kAtEnd},
    {"SIGTERM then SIGHUP, waiting in a frame", SIGTERM, Stall::kInFrame, SIGHUP},
};

// Each a test of its own (they run side by side): its name as letters, digits and underscores.
std::string EndingSignalName(const ::testing::TestParamInfo<EndingSignal>& ending) {
  std::string name = ending.param.name;
  for (char& ch : name) {
    if (std::isalnum(static_cast<unsigned char>(ch)) == 0) ch = '_';
  }
  return name;
}

class EndingSignals : public ::testing::TestWithParam<EndingSignal> {};

TEST_P(EndingSignals, GiveTheTerminalBack) {
  XtermEnvironment environment;
  const EndingSignal& c = GetParam();
  // Generous: the hand-back gives the terminal a second.
  constexpr std::chrono::milliseconds kBound{5000};
  const std::string directory = testing::MakeScratchFolder("quorrand-signal-");
  ASSERT_FALSE(directory.empty()) << std::strerror(errno);
  std::string output;
  termios initial{}, modes{};
  std::chrono::milliseconds took{};
  const int status =
      RunUntilSignal(c.signo, c.stall, c.second, directory, output, initial, modes, took);
  EXPECT_TRUE(WIFSIGNALED(status) &&
              (WTERMSIG(status) == c.signo || (c.second != 0 && WTERMSIG(status) == c.second)))
      << "status " << status;
  EXPECT_LT(took, kBound);
  EXPECT_EQ(modes.c_lflag, initial.c_lflag);
  EXPECT_TRUE(c.stall != Stall::kNone || output.find("\x1b[?1049l") != std::string::npos)
      << output;
  // Every abnormal end leaves no scratch file.
  const std::string scratch = directory + "/scratch.tmp";
  EXPECT_NE(access(scratch.c_str(), F_OK), 0);
  unlink(scratch.c_str());
  rmdir(directory.c_str());
}

INSTANTIATE_TEST_SUITE_P(TerminalDevices, EndingSignals, ::testing::ValuesIn(kEndingSignals),
                         EndingSignalName);

TEST_F(TerminalDevices, BlinksCellsItselfWhereTheTerminalDoesNot) {
  ScopedEnv kitty("KITTY_WINDOW_ID", "1");
  ASSERT_TRUE(Open());
  VideoState video;
  video.cursor_shape = 0x2000;
  video.cells[0] = Cell{'I', 0x8E};  // blinking yellow
  video.cells[1] = Cell{'!', 0x0E};
  devices_->Present(video);
  const std::string first = pty_->WaitFor("\x1b[?2026l");
  EXPECT_NE(first.find("I"), std::string::npos);
  EXPECT_EQ(first.find("\x1b[0;5;"), std::string::npos) << "no SGR 5 for this terminal";

  // While the program waits for a key, the blinking cell goes off and on again, and the
  // steady one is left alone. The key comes once both phases were seen, however long the
  // machine took to show them.
  const std::string off = "\x1b[H \x1b[H\x1b[?2026l";
  const std::string on = "\x1b[HI\x1b[H\x1b[?2026l";
  const std::size_t mark = pty_->Output().size();
  std::string blinks;
  std::thread typist([&] {
    const std::string until_off = pty_->WaitFor(off, mark);
    const std::size_t off_at = until_off.find(off);
    if (off_at != std::string::npos) pty_->WaitFor(on, mark + off_at + off.size());
    blinks = pty_->Output().substr(mark);
    pty_->Type("x");
  });
  KeyStroke key;
  ASSERT_EQ(devices_->WaitKey(key), WaitEnd::kDone);
  typist.join();
  EXPECT_EQ(key.ch, 'x');
  const std::size_t off_at = blinks.find(off);
  ASSERT_NE(off_at, std::string::npos) << blinks;
  EXPECT_NE(blinks.find(on, off_at), std::string::npos) << blinks;
  EXPECT_EQ(blinks.find('!'), std::string::npos);
  devices_->Finish();
}

TEST_F(TerminalDevices, TerminalsThatBlinkGetSgr5) {
  ASSERT_TRUE(Open());
  VideoState video;
  video.cells[0] = Cell{'I', 0x8E};
  devices_->Present(video);
  EXPECT_NE(pty_->WaitFor("I").find("\x1b[0;5;38;5;227;48;5;16mI"), std::string::npos);
  devices_->Finish();
}

}  // namespace
}  // namespace quorrand
