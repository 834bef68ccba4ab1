// The utility module's start-up and its exit handler: InitUtilities installs
// TerminationHandler in the exit hook and fills the module's state; at an abnormal end the
// handler replaces the platform's terse report by a framed one at the bottom of the screen
// and waits for a key.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/exits.h"
#include "platform/pc_types.h"

namespace quorrand {

// When false, TerminationHandler only restores the cursor and shows nothing.
extern bool& ShowTermination;
// The exit hook found when TerminationHandler was installed; put back when it runs.
extern ExitProc& SavedExitHandler;
// The key (its first code) that ended the wait on a termination report.
extern std::uint8_t& TerminationKey;
// When the module was initialised, packed as a DOS date and time.
extern std::uint32_t& ModuleStamp;
// A picture of the Enter key in code page 437: left-pointing triangle, line, lower-right corner.
extern std::string& EnterGlyph;

// Starts the utility module, once, as the last initialisation before the program's own first
// step: installs TerminationHandler, sets the underline cursor, probes the machine, fills the
// time and date texts, EnterGlyph and ModuleStamp.
void InitUtilities();

// The exit handler (run by the platform at termination, never called directly): restores the
// underline cursor and, for a non-zero exit status, shows the operator-break or run-time error
// report on rows 18 to 24 and waits for a key.
void TerminationHandler();

// Writes `text` (cut to 80 characters) through the console at (column, row) in `attribute`,
// placing the cursor as PlaceCursor does; ConsoleAttr is left as it was.
void WriteConsoleAt(std::int16_t column, std::int16_t row, ScreenAttr attribute,
                    std::string_view text);

// Puts the whole utility module's state back to its program-load values (all zero). Called at
// the start of each program run, before InitUtilities, by ResetModuleStates.
void ResetUtilityState();

}  // namespace quorrand
