// Drives the console and the window stack with operations and arguments taken from the input,
// inside program runs on the headless devices. Whatever the arguments, nothing may be written
// outside the cell grid, the window stack or a save area (the sanitizers watch that), the
// cursor stays on the screen, and the heap holds exactly the save areas of the open windows.
// A run-time error that ends a run is a proper outcome; the next run takes the rest of the
// input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/console.h"
#include "platform/dos.h"
#include "platform/exits.h"
#include "platform/headless/headless_devices.h"
#include "platform/program_runner.h"
#include "platform/video.h"
#include "windows/screen_cells.h"
#include "windows/window_stack.h"
#include "windows/window_text.h"

namespace {

using namespace quorrand;

void Check(bool condition) {
  if (!condition) std::abort();
}

// Headless devices that keep nothing per pause or frame, so that a long run costs no memory.
class QuietDevices : public HeadlessDevices {
 public:
  void Present(const VideoState&) override {}
  WaitEnd Sleep(std::chrono::microseconds) override { return WaitEnd::kDone; }
  WaitEnd WaitKey(KeyStroke& key) override {
    key = KeyStroke{27, 0};
    return WaitEnd::kDone;
  }
  bool PollKey(KeyStroke&) override { return false; }
};

// Takes values from the input; past its end everything is 0.
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool Empty() const { return position_ >= size_; }
  std::uint8_t Byte() { return position_ < size_ ? data_[position_++] : 0; }
  std::uint16_t Word() {
    const std::uint16_t low = Byte();
    return static_cast<std::uint16_t>(low | Byte() << 8);
  }
  // Any int: mostly near the screen, sometimes any 16-bit or any 32-bit value.
  int Int() {
    const std::uint8_t kind = Byte();
    if (kind < 160) return static_cast<int>(Byte() % 100) - 10;
    if (kind < 240) return static_cast<std::int16_t>(Word());
    const std::uint32_t high = Word();
    return static_cast<int>(high << 16 | Word());
  }
  std::string Text() {
    std::string text(Byte() + (Byte() & 1) * 256u, '\0');
    for (char& c : text) c = static_cast<char>(Byte());
    return text;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t position_ = 0;
};

// The heap holds the save area of each open window and nothing else.
std::size_t OpenSaveAreas() {
  std::size_t bytes = 0;
  for (int i = 1; i <= WindowCount; ++i) {
    const WindowRecord& w = WindowStack[static_cast<std::size_t>(i)];
    bytes += SaveAreaSize(w.Height, w.Width, w.Shadow);
  }
  return bytes;
}

void CheckState() {
  Check(WindowCount <= kMaxWindows);
  const VideoState& video = Video();
  Check(video.cursor_row >= 1 && video.cursor_row <= kScreenRows);
  Check(video.cursor_col >= 1 && video.cursor_col <= kScreenCols);
  Check(HeapInUse() == OpenSaveAreas());
}

void OneOperation(Input& in) {
  switch (in.Byte() % 20) {
    case 0: {
      const int left = in.Int(), top = in.Int(), right = in.Int(), bottom = in.Int();
      ConsoleWindow(left, top, right, bottom);
      break;
    }
    case 1: {
      const int column = in.Int(), row = in.Int();
      ConsoleGoto(column, row);
      break;
    }
    case 2:
    case 3:
      ConsoleWriteChar(in.Byte());
      break;
    case 4:
      ConsoleWriteText(in.Text());
      break;
    case 5:
      ConsoleClear();
      break;
    case 6:
    case 7: {
      int args[10];
      for (int& arg : args) arg = in.Int();
      // Growing a window out of its centre takes a step per three columns, each drawing the
      // whole frame: keep that to windows of sizes the screen could nearly hold, so that one
      // input cannot take minutes.
      if (static_cast<std::int16_t>(args[2]) > 255 || static_cast<std::int16_t>(args[3]) > 255) {
        args[9] = 0;
      }
      OpenWindow(args[0], args[1], args[2], args[3], args[4], args[5], args[6], args[7], args[8],
                 args[9]);
      break;
    }
    case 8:
    case 9:
      CloseWindow();
      break;
    case 10: {
      const int row = in.Int(), col = in.Int();
      const std::string text = in.Text();
      WriteScreen(row, col, text, in.Int());
      break;
    }
    case 11: {
      const int row = in.Int(), col = in.Int(), rows = in.Int(), cols = in.Int(), ch = in.Int();
      FillScreen(row, col, rows, cols, ch, in.Int());
      break;
    }
    case 12: {
      const int row = in.Int(), col = in.Int(), rows = in.Int(), cols = in.Int();
      PaintAttr(row, col, rows, cols, in.Int());
      break;
    }
    case 13: {
      const int position = in.Int(), attr = in.Int();
      WriteTitle(position, attr, in.Text());
      break;
    }
    case 14: {
      const int row = in.Int(), col = in.Int();
      WriteAt(row, col, in.Text());
      break;
    }
    case 15: {
      const int row = in.Int();
      WriteCentred(row, in.Text());
      break;
    }
    case 16: {
      const int row = in.Int(), from = in.Int(), to = in.Int();
      const std::string text = in.Text();
      WriteCentredScreen(row, from, to, text, in.Int());
      break;
    }
    case 17: {
      const long cell = static_cast<long>(in.Int()) * (in.Byte() & 1 ? 1 : 4096);
      PutCell(cell, in.Int(), in.Int());
      break;
    }
    case 18:
      ConsoleAttr = in.Byte();
      break;
    default:
      if (in.Byte() & 1) {
        ConsoleForeground(in.Int());
      } else {
        ConsoleBackground(in.Int());
      }
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static QuietDevices devices;  // one work directory for the whole session
  Input in(data, size);
  while (!in.Empty()) {
    const std::uint8_t setup = in.Byte();
    devices.display.colour = (setup & 1) == 0;
    devices.display.rows = (setup & 2) != 0 ? 50 : kScreenRows;
    devices.heap_capacity = (setup & 4) != 0 ? 4096 : 512 * 1024;
    RunProgram(devices, [&] {
      ResetWindowsState();
      InitWindows();
      // A run ends by itself at a run-time error, otherwise after a few hundred operations.
      for (int i = 0; i < 400 && !in.Empty(); ++i) {
        OneOperation(in);
        CheckState();
      }
      while (WindowCount > 0) CloseWindow();
      CheckState();
      Check(HeapInUse() == 0);
      Terminate(0);
    });
  }
  return 0;
}
