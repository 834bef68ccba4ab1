#include "platform/video.h"

#include <algorithm>

namespace quorrand {
namespace {

// Trivially destructible and constant-initialised: valid whenever anything runs.
constinit VideoState g_video;

std::uint8_t High(std::uint16_t reg) { return static_cast<std::uint8_t>(reg >> 8); }
std::uint8_t Low(std::uint16_t reg) { return static_cast<std::uint8_t>(reg & 0xFF); }
std::uint16_t Pair(unsigned high, unsigned low) {
  return static_cast<std::uint16_t>(((high & 0xFF) << 8) | (low & 0xFF));
}

// The video BIOS, as far as the program calls it.
void VideoBios(Registers& regs) {
  const bool monochrome = g_video.video_mode == 7;
  switch (High(regs.ax)) {
    case 0x01:  // set cursor type: CH start line, CL end line
      g_video.cursor_shape = regs.cx;
      break;
    case 0x03:  // read cursor position and type of page BH
      regs.cx = g_video.cursor_shape;
      regs.dx = Pair(static_cast<unsigned>(g_video.cursor_row - 1),
                     static_cast<unsigned>(g_video.cursor_col - 1));
      break;
    case 0x12:  // alternate select; BL = 10h returns EGA information
      if (Low(regs.bx) == 0x10) {
        regs.bx = Pair(monochrome ? 1 : 0, 3);  // BH: mono/colour, BL: 256 KiB of memory
        regs.cx = 0x0009;                       // feature bits 0, switch setting 9
      }
      break;
    case 0x1A:  // display combination code; AL = 00h reads it
      if (Low(regs.ax) == 0x00) {
        regs.ax = Pair(High(regs.ax), 0x1A);
        regs.bx = Pair(0, monochrome ? 0x07 : 0x08);  // VGA with a mono or colour display
      }
      break;
    default:
      break;
  }
}

}  // namespace

VideoState& Video() { return g_video; }

void ResetVideo(bool colour) {
  g_video = VideoState{};
  g_video.video_mode = colour ? 3 : 7;
  g_video.equipment = colour ? 0x20 : 0x30;
}

Cell* ScreenCell(long index) {
  if (index < 0 || index >= kScreenCells) return nullptr;
  return &g_video.cells[static_cast<std::size_t>(index)];
}

bool VgaCursorLines(std::uint16_t shape, int& first, int& end) {
  constexpr int kCellLines = 16;
  const int start_line = (shape >> 8) & 0x1F;
  const int end_line = shape & 0x1F;
  if (CursorHidden(shape) || start_line > end_line) return false;
  if (end_line < 8) {
    first = 2 * start_line + 1;
    end = 2 * end_line + 1;
  } else {
    first = std::min(start_line, kCellLines - 1);
    end = std::min(end_line + 1, kCellLines);
  }
  return true;
}

void CallInterrupt(std::uint8_t number, Registers& regs) {
  if (number == 0x10) VideoBios(regs);
}

}  // namespace quorrand
