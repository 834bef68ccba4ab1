// The DEC private modes that the program may change while it runs, one list for the question
// asked at start (DECRQM, terminal_query.h) and for giving the terminal back (terminal_plan.h):
// what the terminal answered for each is what it gets back.
#pragma once

#include <array>

namespace quorrand {

// The alternate screen (1049) is not among them: it is always left at the end, whatever the
// terminal had.
inline constexpr std::array<int, 7> kProgramPrivateModes = {
    1,     // cursor keys in application mode (smkx)
    7,     // automatic margins (rmam)
    12,    // the cursor's blink (cnorm, cvvis)
    25,    // the cursor shown (civis, cnorm)
    1036,  // the Meta key sends Esc
    2004,  // bracketed paste
    2026,  // synchronized output (each frame)
};

}  // namespace quorrand
