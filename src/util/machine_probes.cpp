#include "util/machine_probes.h"

#include <iterator>

#include "platform/console.h"
#include "platform/dos.h"
#include "platform/pc_types.h"
#include "platform/video.h"

namespace quorrand {

std::uint8_t CurrentCursorShape = 0;
FarAddress ScreenBase;
bool ColourScreen = false;
bool EgaPresent = false;
bool VgaPresent = false;
std::string DosVersionString;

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

void ResetMachineProbeState() {
  CurrentCursorShape = 0;
  ScreenBase = FarAddress{};
  ColourScreen = false;
  EgaPresent = false;
  VgaPresent = false;
  DosVersionString.clear();
}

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
