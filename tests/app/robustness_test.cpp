// The whole program driven by bad input: thousands of random key streams, with the main
// loop's invariants checked at every pass, and floods of a megabyte of keys.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <deque>
#include <random>
#include <string>

#include "app/application.h"
#include "app/seams.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/headless/headless_devices.h"
#include "platform/video.h"
#include "support/program_runs.h"
#include "support/test_devices.h"
#include "windows/screen_cells.h"
#include "windows/window_stack.h"

namespace quorrand {
namespace {

using testing::PassAboutPages;
using testing::RunQuorrand;
using testing::ScriptExhausted;

constexpr const char* kFarewell = "Hey, thanks for using Kestrova...but send us beer soon, ok?";

// Keys for long and random streams. The script is played without the screen being recorded
// at every wait (which would make a megabyte of keys take minutes). Once it has run out, the
// keyboard supplies q, Esc, q, Enter over and over: from any state of the program that ends
// it within a few rounds (q and Esc leave the menu; in the form they are characters, and
// Enter completes a field). More than kSupplyLimit supplied keys fail the run.
class StreamDevices : public HeadlessDevices {
 public:
  enum class Kind { Key, Ahead, Break };
  struct Step {
    Kind kind;
    KeyStroke key;
  };
  static constexpr int kSupplyLimit = 64;

  void Add(Kind kind, KeyStroke key = {}) { script.push_back(Step{kind, key}); }
  void AddText(std::string_view text, Kind kind = Kind::Key) {
    for (char c : text) Add(kind, KeyStroke{static_cast<std::uint8_t>(c), 0});
  }

  WaitEnd WaitKey(KeyStroke& key) override {
    if (!script.empty()) {
      const Step step = script.front();
      script.pop_front();
      if (step.kind == Kind::Break) {
        break_delivered = true;
        RequestBreak();  // as a break from outside: the console sees it at once
        return WaitEnd::kBreak;
      }
      key = step.key;
      return WaitEnd::kDone;
    }
    static constexpr std::uint8_t kSupply[] = {'q', kKeyEsc, 'q', '\r'};
    if (supplied >= kSupplyLimit) {
      throw ScriptExhausted("the program does not end on the keys that end it from any state");
    }
    key = KeyStroke{kSupply[supplied++ % 4], 0};
    return WaitEnd::kDone;
  }

  bool PollKey(KeyStroke& key) override {
    if (script.empty() || script.front().kind != Kind::Ahead) return false;
    key = script.front().key;
    script.pop_front();
    return true;
  }

  std::deque<Step> script;
  bool break_delivered = false;  // the script's break reached the program
  int supplied = 0;              // keys given after the script ran out
};

bool WorkFileExists(const HeadlessDevices& dev) {
  struct stat info;
  return lstat((dev.Directory() + "/quorrand.lbr").c_str(), &info) == 0;
}

// --- Invariants at the start of every pass of the main loop.

std::string* g_violation = nullptr;  // the first broken invariant of the current run
int g_passes = 0;                    // passes of the main loop in the current run

// True when the console window is the rectangle (left, top)-(right, bottom). Looked at without
// a trace: the hardware cursor shows where the window's first cell is, ConsoleGoto ignores
// positions outside the window, and the cursor is put back afterwards.
bool ConsoleWindowIs(int left, int top, int right, int bottom) {
  const int column = ConsoleColumn(), row = ConsoleRow();
  const int width = right - left + 1, height = bottom - top + 1;
  ConsoleGoto(1, 1);
  bool same = Video().cursor_col == left && Video().cursor_row == top;
  ConsoleGoto(width, height);
  same = same && ConsoleColumn() == width && ConsoleRow() == height;
  ConsoleGoto(width + 1, 1);
  ConsoleGoto(1, height + 1);
  same = same && ConsoleColumn() == width && ConsoleRow() == height;
  ConsoleGoto(column, row);
  return same;
}

void CheckMainLoopInvariants() {
  ++g_passes;
  if (g_violation == nullptr || !g_violation->empty()) return;
  std::string& violation = *g_violation;
  const WindowRecord& top = WindowStack[WindowCount];
  if (WindowCount != 1) {
    violation = "WindowCount is " + std::to_string(WindowCount);
  } else if (top.Top != 2 || top.Left != 4 || top.Height != 3 || top.Width != 72) {
    violation = "the top window is not the menu window";
  } else if (!ConsoleWindowIs(5, 3, 74, 3)) {
    violation = "the console window is not the menu window's interior";
  } else if (ConsoleAttr != 0x17) {
    violation = "ConsoleAttr is " + std::to_string(ConsoleAttr);
  } else if (HeapInUse() != SaveAreaSize(3, 72, 2)) {
    violation = "heap in use is " + std::to_string(HeapInUse());
  }
}

// Installs the invariant check for the test's lifetime.
struct ObservedRuns {
  ObservedRuns() { Seams.main_loop_pass = &CheckMainLoopInvariants; }
  ~ObservedRuns() {
    Seams.main_loop_pass = nullptr;
    g_violation = nullptr;
  }
};

// Keys the program acts on somewhere, so that random streams reach the form, the search and
// the special windows, not only the menu.
const KeyStroke kActiveKeys[] = {
    {'f', 0},       {'s', 0},       {'c', 0},       {'q', 0},           {'F', 0},
    {'S', 0},       {'\r', 0},      {kKeyEsc, 0},   {kKeyBackspace, 0}, {' ', 0},
    {'a', 0},       {kKeyCtrlC, 0}, {0, kScanLeft}, {0, kScanRight},    {0, kScanHome},
    {0, kScanEnd},  {0, kScanDown}, {0, kScanPgDn}, {0, kScanAltP},     {0, kScanAltR},
    {0, kScanAltW},
};

// Up to 200 random steps: any character 0..255, extended keys with any scan code, keys the
// program acts on, keys typed ahead, and in some streams one operator break.
void ScriptRandomStream(StreamDevices& dev, std::mt19937& rng) {
  using Kind = StreamDevices::Kind;
  auto pick = [&](int below) { return static_cast<int>(rng() % static_cast<unsigned>(below)); };
  auto byte = [&] { return static_cast<std::uint8_t>(pick(256)); };
  const int length = pick(201);
  const int break_at = pick(12) == 0 ? pick(length + 1) : -1;
  for (int i = 0; i < length; ++i) {
    if (i == break_at) dev.Add(Kind::Break);
    const int choice = pick(100);
    // A key typed ahead at the very start could be a Ctrl-C that arrives before the program
    // switches its break check off, which would make it a break.
    const Kind kind = choice >= 92 && i > 0 ? Kind::Ahead : Kind::Key;
    if (choice < 40) {
      dev.Add(kind, KeyStroke{byte(), 0});
    } else if (choice < 60 || choice >= 96) {
      dev.Add(kind, KeyStroke{0, byte()});
    } else {
      dev.Add(kind, kActiveKeys[pick(static_cast<int>(std::size(kActiveKeys)))]);
    }
  }
  if (break_at == length) dev.Add(Kind::Break);
}

TEST(Robustness, RandomKeyStreamsKeepTheMainLoopSoundAndEndProperly) {
  constexpr int kRuns = 2000;
  constexpr unsigned kFirstSeed = 19910307;
  ObservedRuns observed;
  int breaks = 0, files_chosen = 0;
  for (int run = 0; run < kRuns; ++run) {
    const unsigned seed = kFirstSeed + static_cast<unsigned>(run);
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    StreamDevices dev;
    ScriptRandomStream(dev, rng);
    std::string violation;
    g_violation = &violation;
    g_passes = 0;
    int status = -1;
    try {
      status = RunQuorrand(dev);
    } catch (const ScriptExhausted& e) {
      ADD_FAILURE() << e.what();
    }
    g_violation = nullptr;
    EXPECT_EQ(violation, "");
    if (dev.break_delivered) {
      EXPECT_EQ(status, 255);
      ++breaks;
    } else {
      EXPECT_EQ(status, 0);
      EXPECT_EQ(dev.Row(1).substr(0, std::string(kFarewell).size()), kFarewell);
    }
    EXPECT_FALSE(WorkFileExists(dev));
    if (!SelectedFile.empty()) ++files_chosen;
    if (::testing::Test::HasFailure()) break;  // one seed's report is enough to go on
  }
  // The streams did reach the deeper parts of the program.
  EXPECT_GT(breaks, kRuns / 50);
  EXPECT_GT(files_chosen, kRuns / 20);
}

constexpr std::size_t kMegabyte = 1 << 20;

TEST(Robustness, AMegabyteTypedIntoTheFormKeepsWhatFits) {
  StreamDevices dev;
  dev.AddText("  f");
  std::string flood(kMegabyte, 'x');
  for (std::size_t i = 0; i < flood.size(); i += 7) flood[i] = static_cast<char>('a' + i % 26);
  dev.AddText(flood);
  dev.AddText("\r");
  dev.AddText(flood);
  dev.AddText("\r");
  dev.AddText(std::string(1, 27));
  EXPECT_EQ(RunQuorrand(dev), 0);
  EXPECT_EQ(dev.supplied, 0);
  EXPECT_EQ(SelectedFile, flood.substr(0, 8) + "." + flood.substr(0, 3));
}

TEST(Robustness, AMegabyteOfMenuKeysLeavesTheMenuWorking) {
  using Kind = StreamDevices::Kind;
  StreamDevices dev;
  dev.AddText("  ");
  // Keys that move the bar or do nothing, a megabyte of codes in all.
  const KeyStroke moves[] = {{0, kScanLeft}, {0, kScanRight}, {0, kScanHome}, {0, kScanEnd},
                             {'x', 0},       {'7', 0},        {0, kScanUp}};
  for (std::size_t codes = 0; codes < kMegabyte;) {
    const KeyStroke key = moves[codes % std::size(moves)];
    dev.Add(Kind::Key, key);
    codes += key.ch == 0 ? 2 : 1;
  }
  dev.AddText("f");
  dev.AddText("ok\r\r");
  dev.AddText(std::string(1, 27));
  EXPECT_EQ(RunQuorrand(dev), 0);
  EXPECT_EQ(dev.supplied, 0);
  EXPECT_EQ(SelectedFile, "ok.");
}

TEST(Robustness, AMegabytePastedAheadIsDrainedByTheKeyPrompt) {
  StreamDevices dev;
  dev.AddText("  s");  // the select-first notice
  dev.AddText("x");    // dismisses it; the paste behind it is flushed
  dev.AddText(std::string(kMegabyte, 'f'), StreamDevices::Kind::Ahead);
  dev.AddText(std::string(1, 27));
  EXPECT_EQ(RunQuorrand(dev), 0);
  EXPECT_EQ(dev.supplied, 0);
  EXPECT_TRUE(dev.script.empty());
  EXPECT_EQ(SelectedFile, "");
}

}  // namespace
}  // namespace quorrand
