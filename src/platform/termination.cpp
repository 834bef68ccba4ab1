#include "platform/termination.h"

#include <dlfcn.h>

#include <cstdint>
#include <string>

#include "platform/console.h"
#include "platform/dos.h"
#include "platform/program_load.h"
#include "platform/text_file.h"
#include "platform/video.h"

namespace quorrand {

namespace {

// Thrown to unwind the program to RunProgram once the exit state is set.
struct ProgramEnd {};

Devices* g_devices = nullptr;

[[noreturn]] void EndProgram(int status, FarAddress where) {
  ExitStatus = static_cast<std::int16_t>(status);
  FaultAddress = where;
  throw ProgramEnd{};
}

std::string Hex4(std::uint16_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text(4, '0');
  for (int i = 3; i >= 0; --i, value = static_cast<std::uint16_t>(value >> 4)) {
    text[static_cast<std::size_t>(i)] = kDigits[value & 0xF];
  }
  return text;
}

// The platform's own terse report, for a run-time error that no exit hook took care of.
void PrintRunTimeErrorReport() {
  ConsoleWriteText("Runtime error " + std::to_string(ExitStatus) + " at " +
                   Hex4(FaultAddress.segment) + ":" + Hex4(FaultAddress.offset) + ".\r\n");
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
  explicit RunScope(Devices& devices) { g_devices = &devices; }
  ~RunScope() {
    CloseAllFiles(ExitStatus != 0);
    detail::Platform().heap = detail::HeapState{};
    g_devices = nullptr;
  }
  RunScope(const RunScope&) = delete;
  RunScope& operator=(const RunScope&) = delete;
};

}  // namespace

void Terminate(int status) { EndProgram(status, FarAddress{}); }

void RunError(int code, FarAddress where) {
  // A run-time error always names a place, so that the report shows it.
  if (where.IsNil()) where.offset = 1;
  EndProgram(code, where);
}

void RunErrorAt(int code, const void* return_address) {
  RunError(code, FarAddressOf(return_address));
}

void OperatorBreak() { EndProgram(255, FarAddress{}); }

FarAddress FarAddressOf(const void* code) {
  Dl_info info{};
  std::uintptr_t relative = reinterpret_cast<std::uintptr_t>(code);
  if (dladdr(code, &info) != 0 && info.dli_fbase != nullptr) {
    relative -= reinterpret_cast<std::uintptr_t>(info.dli_fbase);
  }
  return FarAddress{static_cast<std::uint16_t>((relative >> 16) & 0xFFFF),
                    static_cast<std::uint16_t>(relative & 0xFFFF)};
}

Devices& CurrentDevices() { return *g_devices; }

void CheckOperatorBreak() {
  if (g_devices != nullptr && g_devices->TakeBreak()) OperatorBreak();
}

int RunProgram(Devices& devices, const std::function<void()>& body) {
  RunScope scope(devices);
  // A fresh program load. Whatever a run before left open is closed first: a descriptor or a
  // created file is not given back by forgetting it.
  CloseAllFiles(false);
  detail::Platform() = detail::ProgramLoadState(devices.Display(), devices.HeapCapacity());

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
