#include "util/machine_probes.h"

#include <iterator>

#include "platform/console.h"
#include "platform/dos.h"
#include "platform/pc_types.h"
#include "platform/video.h"

namespace quorrand {

namespace {

// What the probes found, each field the variable of machine_probes.h named beside it: all zero
// at program load.
struct MachineProbeState {
  std::uint8_t cursor_shape = 0;  // CurrentCursorShape
  FarAddress screen_base;         // ScreenBase
  bool colour = false;            // ColourScreen
  bool ega = false;               // EgaPresent
  bool vga = false;               // VgaPresent
  std::string dos_version;        // DosVersionString
};

MachineProbeState g_machine;

}  // namespace

constinit std::uint8_t& CurrentCursorShape = g_machine.cursor_shape;
constinit FarAddress& ScreenBase = g_machine.screen_base;
constinit bool& ColourScreen = g_machine.colour;
constinit bool& EgaPresent = g_machine.ega;
constinit bool& VgaPresent = g_machine.vga;
constinit std::string& DosVersionString = g_machine.dos_version;

namespace {

constexpr std::uint8_t kVideoBios = 0x10;

// Start line << 8 | end line of each shape; bit 5 of the start line switches the cursor off.
constexpr std::uint16_t kCursorLines[] = {0x0007, 0x0607, 0x2000, 0x0407};

}  // namespace

void SetCursorShape(std::uint8_t n) {
  if (n < std::size(kCursorLines)) {
    Registers regs;
    regs.ax = 0x0100;
    regs.cx = kCursorLines[n];
    CallInterrupt(kVideoBios, regs);
  }
  CurrentCursorShape = n;
}

bool HasVga() {
  Registers regs;
  regs.ax = 0x1A00;
  CallInterrupt(kVideoBios, regs);
  return (regs.ax & 0xFF) == 0x1A;
}

void Beep() {
  ToneOn(400);
  Pause(150);
  ToneOn(300);
  Pause(100);
  ToneOff();
}

void ResetMachineProbeState() { g_machine = MachineProbeState{}; }

namespace detail {

bool DetectScreen() {
  // Bits 4 and 5 of the equipment byte give the initial video mode.
  switch ((Video().equipment >> 4) & 0x3) {
    case 0x3:
      ScreenBase = FarAddress{0xB000, 0x0000};
      return false;
    case 0x2:
      ScreenBase = FarAddress{0xB800, 0x0000};
      return true;
    default:
      // A 40-column colour display or an adapter with a BIOS of its own: undecided.
      return true;
  }
}

bool HasEga() {
  Registers regs;
  regs.ax = 0x1200;
  regs.bx = 0x0010;
  regs.cx = 0xFFFF;
  CallInterrupt(kVideoBios, regs);
  return regs.cx != 0xFFFF;
}

void DosVersionText() {
  DosVersionString = VersionText(SystemVersion());
}

std::string VersionText(std::uint16_t version) {
  std::string text = std::to_string(version & 0xFF) + "." + std::to_string(version >> 8);
  return CutText(std::move(text), 4);
}

}  // namespace detail

}  // namespace quorrand
