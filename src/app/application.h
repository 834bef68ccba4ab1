// The application: start-up, the main loop and shutdown, and the key prompt that the other
// windows of the program share.
#pragma once

#include <cstdint>
#include <string>

#include "windows/menu_bar.h"

namespace quorrand {

// The application's state, one instance for the whole run.
extern std::uint32_t StartStamp;  // packed date and time of start-up
extern std::string SelectedFile;  // name, full stop and extension; empty while none is chosen
extern bool QuitFlag;             // ends the main loop at the end of the pass
extern MenuBar MainMenu;          // the main menu, kept between runs of the menu bar

// Called at the start of every pass of the main loop when set (tests check the program's
// invariants there); nullptr otherwise. Not reset between runs.
extern void (*MainLoopObserver)();

// Puts the application's state back to its program-load values.
void ResetApplicationState();

// The application's own start-up, main loop and shutdown; ends the program with Terminate(0).
[[noreturn]] void RunApplication();

// Shows "Press Any Key to Continue" on rows 20 to 22, waits for one key, discards the keys
// still waiting and closes the window.
void PressAnyKey();

// Discards every keystroke waiting in the keyboard buffer, without waiting; the scan code held
// back by ConsoleWaitKey stays.
void FlushKeyboard();

}  // namespace quorrand
