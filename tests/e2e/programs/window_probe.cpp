// A small program for the end-to-end tests: on the user's terminal it paints the backdrop,
// opens one framed, shadowed window with a title, and then shows the code of every key it
// reads on row 25 ("KEY 0 72 27 ..."), until the key q ends it with exit status 0.
#include <cstdio>
#include <string>

#include "platform/console.h"
#include "platform/exits.h"
#include "platform/program_runner.h"
#include "platform/terminal/terminal_devices.h"
#include "windows/screen_cells.h"
#include "windows/window_stack.h"
#include "windows/window_text.h"

namespace {

// The codes read so far, newest last, as shown on the status row.
void ShowCodes(const std::string& codes) {
  using namespace quorrand;
  // Only the newest codes fit the row; older ones fall off its left end.
  std::string text = "KEY" + codes;
  constexpr std::size_t kWidth = kScreenCols;
  if (text.size() > kWidth) text = "KEY" + codes.substr(codes.size() - (kWidth - 3));
  FillScreen(25, 1, 1, kScreenCols, ' ', 0x70);
  WriteScreen(25, 1, text, 0x70);
}

void ProbeBody() {
  using namespace quorrand;
  ResetWindowsState();
  InitWindows();
  FillScreen(1, 1, kScreenRows, kScreenCols, 0xB0, 0x1B);
  OpenWindow(7, 25, 6, 28, 0x1F, 0x17, 2, 7, 2, 1);
  WriteTitle(2, 0x1E, " Probe ");
  WriteCentred(2, "Press keys; q ends.");
  std::string codes;
  ShowCodes(codes);
  bool scan_next = false;  // the previous code was 0: this one is a scan code, not a key
  for (;;) {
    std::uint8_t code = ConsoleWaitKey();
    codes += " " + std::to_string(code);
    ShowCodes(codes);
    if (code == 'q' && !scan_next) Terminate(0);
    scan_next = !scan_next && code == 0;
  }
}

}  // namespace

int main() {
  std::string error;
  auto devices = quorrand::OpenTerminalDevices(error);
  if (devices == nullptr) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  return quorrand::RunProgram(*devices, ProbeBody);
}
