// The application's state, shared by the main loop and the operations it dispatches to (the form
// fills SelectedFile, the search run's failure sets QuitFlag), one instance for the whole run.
#pragma once

#include <cstdint>
#include <string>

#include "windows/menu_bar.h"

namespace quorrand {

extern std::uint32_t StartStamp;  // packed date and time of start-up
extern std::string SelectedFile;  // name, full stop and extension; empty while none is chosen
extern bool QuitFlag;             // ends the main loop at the end of the pass
extern MenuBar MainMenu;          // the main menu, kept between runs of the menu bar

// Puts the application's state back to its program-load values (called by ResetModuleStates).
void ResetApplicationState();

}  // namespace quorrand
