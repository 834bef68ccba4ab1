#include "platform/program_runner.h"

#include <cstdint>
#include <string>

#include "platform/console.h"
#include "platform/current_devices.h"
#include "platform/dos.h"
#include "platform/exits.h"
#include "platform/text_file.h"
#include "platform/video.h"

namespace quorrand {

namespace {

using detail::ProgramEnd;

// Every module of the platform as a fresh program load on `devices` leaves it: the one list
// of the platform's state.
void ResetPlatformState(Devices& devices) {
  // Whatever a run before left open is closed first: a descriptor or a created file is not
  // given back by forgetting it. This also forgets the created files and puts ConsoleOut and
  // the file status back.
  CloseAllFiles(false);
  ResetExitState();
  const DisplayKind display = devices.Display();
  ResetVideo(display.colour);
  ResetConsole(display);  // after the video: it takes the attribute under the cursor
  ResetHeap(devices.HeapCapacity());
}

// The platform's own terse report, for a run-time error that no exit hook took care of.
void PrintRunTimeErrorReport() {
  ConsoleWriteText("Runtime error " + std::to_string(ExitStatus) + " at " +
                   HexWord(FaultAddress.segment) + ":" + HexWord(FaultAddress.offset) + ".\r\n");
}

// Runs the exit-hook chain. A hook that ends the program again (a run-time error or a break
// inside it) leaves its status in force, and the chain goes on with whatever hook is set.
void RunExitHooks() {
  while (ExitHook != nullptr) {
    ExitProc hook = ExitHook;
    ExitHook = nullptr;
    IOStatus();  // the file status starts at 0 for every hook
    try {
      hook();
    } catch (const ProgramEnd&) {
    }
  }
}

// Gives every resource of the run back, on every way out of RunProgram.
struct RunScope {
  explicit RunScope(Devices& devices) : current(devices) {}
  ~RunScope() {
    CloseAllFiles(ExitStatus != 0);
    ResetHeap(0);
  }
  RunScope(const RunScope&) = delete;
  RunScope& operator=(const RunScope&) = delete;
  CurrentDevicesScope current;
};

}  // namespace

int RunProgram(Devices& devices, const std::function<void()>& body) {
  RunScope scope(devices);
  ResetPlatformState(devices);

  try {
    body();
    ExitStatus = 0;  // falling off the end is a normal end
  } catch (const ProgramEnd&) {
  }
  RunExitHooks();
  if (!FaultAddress.IsNil()) {
    try {
      PrintRunTimeErrorReport();
    } catch (const ProgramEnd&) {
    }
  }
  devices.Present(Video());
  devices.Finish();
  return ExitStatus & 0xFF;
}

}  // namespace quorrand
