// How the program ends: Terminate, run-time errors and operator breaks set the exit state and
// leave for the program runner (program_runner.h), which runs the exit-hook chain before the
// process (or an in-process test run) ends with ExitStatus. Every module may end the program:
// this file includes nothing else of the platform.
#pragma once

#include <cstdint>
#include <string>

namespace quorrand {

// Segment and offset of a code location; nil (both 0) for none.
struct FarAddress {
  std::uint16_t segment = 0;
  std::uint16_t offset = 0;
  bool IsNil() const { return segment == 0 && offset == 0; }
  friend bool operator==(const FarAddress&, const FarAddress&) = default;
};

using ExitProc = void (*)();

// The exit state. ExitStatus: 0 for a normal end, 255 for an operator break, otherwise the
// run-time error number or the status given to Terminate. FaultAddress: where a run-time error
// happened (nil otherwise). ExitHook: the handler the platform calls next at termination.
extern std::int16_t& ExitStatus;
extern FarAddress& FaultAddress;
extern ExitProc& ExitHook;

// Puts the exit state back as at program load: status 0, no fault, no hook.
void ResetExitState();

// Ends the program with `status` through the exit hooks. The normal end is Terminate(0).
[[noreturn]] void Terminate(int status);

// Ends the program with run-time error `code`, FaultAddress naming `where`.
[[noreturn]] void RunError(int code, FarAddress where);

// Ends the program with run-time error `code`, FaultAddress naming `return_address`. Inside a
// platform operation, RunErrorAt(code, QUORRAND_CALLER_ADDRESS()) names the code that called
// the operation (taken in the operation itself, before it calls any helper).
[[noreturn]] void RunErrorAt(int code, const void* return_address);
// The return address of the function this is written in: the place that called it.
#define QUORRAND_CALLER_ADDRESS() __builtin_extract_return_addr(__builtin_return_address(0))

// Ends the program as an operator break (status 255, FaultAddress nil).
[[noreturn]] void OperatorBreak();

// The address of `code` relative to the program's load address, as two 16-bit halves.
FarAddress FarAddressOf(const void* code);

// A segment or an offset as the reports show it: exactly four upper-case hexadecimal digits,
// leading zeros included.
std::string HexWord(std::uint16_t value);

namespace detail {

// Thrown by the ends above, once the exit state is set, to unwind the program to the runner,
// which alone catches it.
struct ProgramEnd {};

}  // namespace detail
}  // namespace quorrand
