#include "app/application.h"

#include "app/file_name_form.h"
#include "app/information_windows.h"
#include "app/search_run.h"
#include "app/seams.h"
#include "platform/console.h"
#include "platform/exits.h"
#include "platform/text_file.h"
#include "util/elapsed_time.h"
#include "util/strings/string_module.h"
#include "windows/screen_cells.h"
#include "windows/window_stack.h"
#include "windows/window_text.h"

namespace quorrand {

namespace {

// The backdrop: light shade characters in light cyan on blue over the whole screen.
constexpr std::uint8_t kBackdropChar = 0xB0;
constexpr ScreenAttr kBackdropAttr = 0x1B;

// The menu window on rows 2 to 4: light grey on blue, a single frame.
constexpr WindowLayout kMenuWindow{.top = 2,
                                   .left = 4,
                                   .height = 3,
                                   .width = 72,
                                   .text_attr = 0x17,
                                   .frame_attr = 0x17,
                                   .style = kFrameSingle};

void FillMainMenu() {
  MainMenu = MenuBar{};
  MainMenu.ItemText[1] = "File";
  MainMenu.ItemText[2] = "Search";
  MainMenu.ItemText[3] = "Credits";
  MainMenu.ItemText[4] = "Quit";
  MainMenu.ItemFlags = "0000";
  MainMenu.ItemCount = 4;
  MainMenu.DefaultItem = 1;
  MainMenu.Selection = 0;
  MainMenu.BarAttr = MakeAttr(7, 3);
  MainMenu.HotAttr = MakeAttr(15, 1);
  MainMenu.ItemGap = 5;
  MainMenu.BarRow = 1;
  MainMenu.HotLetters = true;
}

void StartUp() {
  StampNow(StartStamp);
  FillMainMenu();
  SelectedFile.clear();
  ConsoleForeground(7);
  ConsoleBackground(0);
  ConsoleClear();
  ConsoleBreakCheck(false);
  FillScreen(1, 1, kScreenRows, kScreenCols, kBackdropChar, kBackdropAttr);
  CursorOff();
  QuitFlag = false;
  AboutPages();
  OpenWindow(kMenuWindow);
}

void DrawStatusLine() {
  const ScreenAttr status_attr = MakeAttr(0, 7);
  FillScreen(25, 1, 1, 80, ' ', status_attr);
  std::string shown = SelectedFile.empty() ? "none" : SelectedFile;
  if (shown.size() > 12) shown.resize(12);
  UpperCase(shown);
  WriteScreen(25, 2, "File: " + shown, status_attr);
}

void Dispatch() {
  switch (MainMenu.Selection) {
    case 1:
      FileNameForm(SelectedFile);
      break;
    case 2:
      if (!SelectedFile.empty()) {
        SearchRun();
        FoundWindow();
      } else {
        SelectFirstNotice();
      }
      break;
    case 3:
      AboutPages();
      break;
    default:  // 0 (Esc), 4 (Quit) and anything else
      QuitFlag = true;
      break;
  }
}

[[noreturn]] void ShutDown() {
  CloseWindow();
  CursorOn();
  ConsoleBackground(0);
  ConsoleForeground(14);
  ConsoleClear();
  FileWrite(ConsoleOut, "Hey, thanks for using Kestrova...but send us beer soon, ok?");
  FileEndLine(ConsoleOut);
  const std::string active = TrimSpaces(ElapsedText(StartStamp), false);
  ConsoleForeground(11);
  FileWrite(ConsoleOut, "Quorrand was active for " + active + ".");
  FileEndLine(ConsoleOut);
  ConsoleForeground(7);
  FileEndLine(ConsoleOut);
  Terminate(0);
}

}  // namespace

void RunApplication() {
  StartUp();
  for (;;) {
    if (Seams.main_loop_pass != nullptr) Seams.main_loop_pass();
    DrawStatusLine();
    RunMenuBar(MainMenu);
    Dispatch();
    if (QuitFlag) break;
  }
  ShutDown();
}

}  // namespace quorrand
