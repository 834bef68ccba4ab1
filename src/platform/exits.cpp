#include "platform/exits.h"

#include <dlfcn.h>

#include <cstdint>
#include <string>

namespace quorrand {

namespace {

// How the program ends. Trivially destructible and constant-initialised: valid whenever
// anything runs, while the process starts and while it exits.
struct ExitState {
  std::int16_t status = 0;  // exit status, or the run-time error number
  FarAddress fault;         // where a run-time error happened; nil otherwise
  ExitProc hook = nullptr;  // the exit handler the platform calls next
};

constinit ExitState g_exit;

[[noreturn]] void EndProgram(int status, FarAddress where) {
  g_exit.status = static_cast<std::int16_t>(status);
  g_exit.fault = where;
  throw detail::ProgramEnd{};
}

}  // namespace

constinit std::int16_t& ExitStatus = g_exit.status;
constinit FarAddress& FaultAddress = g_exit.fault;
constinit ExitProc& ExitHook = g_exit.hook;

void ResetExitState() { g_exit = ExitState{}; }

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

std::string HexWord(std::uint16_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text(4, '0');
  for (int i = 3; i >= 0; --i, value = static_cast<std::uint16_t>(value >> 4)) {
    text[static_cast<std::size_t>(i)] = kDigits[value & 0xF];
  }
  return text;
}

}  // namespace quorrand
