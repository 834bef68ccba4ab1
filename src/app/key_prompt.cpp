#include "app/key_prompt.h"

#include <cstdint>

#include "platform/console.h"
#include "windows/window_stack.h"
#include "windows/window_text.h"

namespace quorrand {
namespace {

// Black on light grey, without a frame, on rows 20 to 22.
constexpr WindowLayout kPromptWindow{.top = 20,
                                     .left = 26,
                                     .height = 3,
                                     .width = 28,
                                     .text_attr = 0x70,
                                     .frame_attr = 0x70,
                                     .style = kFrameBlanks};

}  // namespace

void PressAnyKey() {
  OpenWindow(kPromptWindow);
  WriteCentred(1, "Press Any Key to Continue");
  ConsoleWaitKey();
  FlushKeyboard();
  CloseWindow();
}

void FlushKeyboard() {
  std::uint8_t discarded;
  while (ConsoleReadNoWait(discarded)) {
  }
}

}  // namespace quorrand
