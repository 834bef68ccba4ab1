// The key prompt and the type-ahead drain that the application's windows share.
#pragma once

namespace quorrand {

// Shows "Press Any Key to Continue" on rows 20 to 22, waits for one key, discards the keys
// still waiting and closes the window.
void PressAnyKey();

// Discards every keystroke waiting in the keyboard buffer, without waiting; the scan code held
// back by ConsoleWaitKey stays.
void FlushKeyboard();

}  // namespace quorrand
