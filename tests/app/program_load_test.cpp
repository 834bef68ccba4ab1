// Every run starts from a fresh program load: a run after another program in the same process
// shows exactly what a run in a fresh process shows, so that no module's global outlives the
// run that set it.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/application.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/exits.h"
#include "platform/text_file.h"
#include "platform/video.h"
#include "support/program_runs.h"
#include "support/test_devices.h"
#include "util/termination_screens.h"
#include "windows/screen_cells.h"
#include "windows/window_stack.h"

namespace quorrand {
namespace {

using testing::PassAboutPages;
using testing::RunBody;
using testing::RunQuorrand;
using testing::StartUp;
using testing::TestDevices;

// Devices that write down every frame presented: text, attributes, cursor and its shape.
struct FrameRecorder : TestDevices {
  std::string frames;
  void Present(const VideoState& video) override {
    TestDevices::Present(video);
    frames += ScreenText();
    for (const Cell& cell : video.cells) frames += static_cast<char>(cell.attr);
    frames += "cursor " + std::to_string(video.cursor_row) + "," +
              std::to_string(video.cursor_col) + " shape " + std::to_string(video.cursor_shape) +
              " mode " + std::to_string(video.video_mode) + "\n";
  }
};

// The run compared: a whole session through the about pages, the form, a search, the found
// window and Credits, ended with Quit. What it showed, the pauses and tones, and its status.
std::string SessionSeen() {
  FrameRecorder dev;
  PassAboutPages(dev);
  dev.Type("freadme\rtxt\rs x");
  dev.Type("c  q");
  const int status = RunQuorrand(dev);
  std::string seen = dev.frames + "status " + std::to_string(status) + "\nevents";
  for (const auto& event : dev.events) seen += " " + std::to_string(event.value);
  return seen;
}

// SessionSeen as a fresh process sees it: run in a child forked before anything else.
std::string SessionSeenInAFreshProcess() {
  int status = -1;
  const std::string seen = testing::InChildProcess(
      [](std::string& out) {
        out = SessionSeen();
        return 0;
      },
      status);
  return status == 0 ? seen : "the child failed";
}

void DoNothing() {}

// A program that leaves every kind of state behind: windows open, the console narrowed and
// recoloured with its break check off and a scan code held, the cursor reshaped, the menu in
// automatic mode, heap in use, a file created and left open, an exit hook installed, and a
// run-time error at the end.
void UntidyProgram() {
  OpenWindow(5, 10, 8, 30, 0x4E, 0x4F, 1, 0x08, 2, 0);
  ConsoleWindow(12, 7, 40, 10);
  ConsoleAttr = 0x5A;
  ConsoleBreakCheck(false);
  ConsoleWaitKey();  // an extended key: its scan code stays held
  Registers regs;
  regs.ax = 0x0100;
  regs.cx = 0x2000;
  CallInterrupt(0x10, regs);
  MenuAuto = true;
  MenuStep = 3;
  OpenDelay = 1;
  HeapAlloc(1000);
  static TextFile left_open;
  FileBind(left_open, "left.tmp");
  FileCreate(left_open);
  FileWrite(left_open, "half a line");
  SelectedFile = "other.doc";
  ExitHook = DoNothing;
  RunError(201, FarAddress{0x1234, 0x5678});
}

TEST(ProgramLoad, ARunAfterAnotherProgramSeesWhatAFreshProcessSees) {
  const std::string fresh = SessionSeenInAFreshProcess();
  ASSERT_NE(fresh.find("I FOUND IT!!!"), std::string::npos) << fresh.substr(0, 2000);

  struct Case {
    const char* name;
    std::function<void()> run;
  } cases[] = {
      {"the program broken off in its search",
       [] {
         TestDevices dev;
         PassAboutPages(dev);
         dev.Type("freadme\rtxt\rs");
         dev.BreakKey();
         dev.Type(" ");
         RunQuorrand(dev);
       }},
      {"an untidy program ended by a run-time error",
       [] {
         TestDevices dev;
         dev.Extended(kScanF1);
         dev.Type(" ");
         dev.display.colour = false;
         dev.heap_capacity = 4096;
         RunBody(dev, StartUp{.windows = true, .utilities = true}, UntidyProgram);
       }},
  };
  for (const Case& c : cases) {
    c.run();
    const std::string after = SessionSeen();
    if (after == fresh) continue;
    std::size_t diverge = 0;
    while (diverge < after.size() && diverge < fresh.size() && after[diverge] == fresh[diverge]) {
      ++diverge;
    }
    const std::size_t from = diverge < 2000 ? 0 : diverge - 2000;
    ADD_FAILURE() << "after " << c.name << ", the run differs from a fresh one at byte " << diverge
                  << ".\nfresh:\n"
                  << fresh.substr(from, 2600) << "\nafter:\n"
                  << after.substr(from, 2600);
  }
}

}  // namespace
}  // namespace quorrand
