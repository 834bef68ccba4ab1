#include "platform/program_runner.h"

#include <cstdint>
#include <new>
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
  ResetDosClock();
}

// The platform's own terse report, for a run-time error that no exit hook took care of.
void PrintRunTimeErrorReport() {
  ConsoleWriteText("Runtime error " + std::to_string(ExitStatus) + " at " +
                   HexWord(FaultAddress.segment) + ":" + HexWord(FaultAddress.offset) + ".\r\n");
}

// The run-time error of an exhausted heap.
constexpr int kErrorOutOfMemory = 203;

// Runs `part` of the program until it returns or ends the program. Memory that runs out
// outside the heap's blocks (for a text or a frame) ends it as the heap's exhaustion does,
// with run-time error 203.
template <typename Part>
void RunPart(const Part& part) {
  try {
    try {
      part();
    } catch (const std::bad_alloc&) {
      RunError(kErrorOutOfMemory, FarAddress{});
    }
  } catch (const ProgramEnd&) {
  }
}

// Runs the exit-hook chain. A hook that ends the program again (a run-time error or a break
// inside it) leaves its status in force, and the chain goes on with whatever hook is set.
void RunExitHooks() {
  while (ExitHook != nullptr) {
    ExitProc hook = ExitHook;
    ExitHook = nullptr;
    IOStatus();  // the file status starts at 0 for every hook
    RunPart(hook);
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

  RunPart([&] {
    body();
    ExitStatus = 0;  // falling off the end is a normal end
  });
  RunExitHooks();
  if (!FaultAddress.IsNil()) {
    const std::int16_t status = ExitStatus;
    RunPart(PrintRunTimeErrorReport);
    ExitStatus = status;  // the report's own failure does not change how the program ended
  }
  devices.Present(Video());
  devices.Finish();
  return ExitStatus & 0xFF;
}

}  // namespace quorrand
