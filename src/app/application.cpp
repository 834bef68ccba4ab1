#include "app/application.h"

#include "app/file_name_form.h"
#include "app/information_windows.h"
#include "app/search_run.h"
#include "platform/console.h"
#include "platform/termination.h"
#include "platform/text_file.h"
#include "util/elapsed_time.h"
#include "util/strings/string_module.h"
#include "windows/screen_cells.h"
#include "windows/window_stack.h"
#include "windows/window_text.h"

namespace quorrand {

std::uint32_t StartStamp = 0;
std::string SelectedFile;
bool QuitFlag = false;
MenuBar MainMenu;
void (*MainLoopObserver)() = nullptr;

namespace {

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
  FillScreen(1, 1, 25, 80, 0xB0, 0x1B);
  CursorOff();
  QuitFlag = false;
  AboutPages();
  OpenWindow(2, 4, 3, 72, 0x17, 0x17, 1, 7, 2, 1);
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

void ResetApplicationState() {
  StartStamp = 0;
  SelectedFile.clear();
  QuitFlag = false;
  MainMenu = MenuBar{};
}

void RunApplication() {
  StartUp();
  for (;;) {
    if (MainLoopObserver != nullptr) MainLoopObserver();
    DrawStatusLine();
    RunMenuBar(MainMenu);
    Dispatch();
    if (QuitFlag) break;
  }
  ShutDown();
}

void PressAnyKey() {
  OpenWindow(20, 26, 3, 28, 0x70, 0x70, 0, 7, 2, 1);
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
