#include "platform/program_load.h"

#include "platform/console.h"
#include "platform/termination.h"

namespace quorrand {
namespace detail {

PlatformStorage g_platform;

PlatformState ProgramLoadState(const DisplayKind& display, std::size_t heap_capacity) {
  PlatformState load;
  const std::uint8_t mode = display.colour ? 3 : 7;
  load.video.video_mode = mode;
  load.video.equipment = display.colour ? 0x20 : 0x30;
  load.console.mode = static_cast<std::uint16_t>(display.rows > kScreenRows ? mode + 256 : mode);
  // The hardware cursor stands on the console window's first cell; its attribute, without the
  // blink bit, is the console's.
  load.video.cursor_row = load.console.top;
  load.video.cursor_col = load.console.left;
  load.console.attr = static_cast<ScreenAttr>(load.video.cells[0].attr & 0x7F);
  load.heap.capacity = heap_capacity;
  return load;
}

}  // namespace detail

// The program's variables are names for fields of the record; bound at compile time, so that
// they are valid whenever anything runs.
constinit ScreenAttr& ConsoleAttr = detail::g_platform.state.console.attr;
constinit std::int16_t& ExitStatus = detail::g_platform.state.exit.status;
constinit FarAddress& FaultAddress = detail::g_platform.state.exit.fault;
constinit ExitProc& ExitHook = detail::g_platform.state.exit.hook;

}  // namespace quorrand
