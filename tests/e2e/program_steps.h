// Steps of a Quorrand session in the end-to-end terminal, shared by the tests of the real
// program: each waits until the screen shows that the step is done, so that no key is typed
// into a window that is not there yet.
#pragma once

#include <gtest/gtest.h>
#include <termios.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <functional>
#include <iterator>
#include <optional>
#include <string>

#include "support/vterm_terminal.h"

namespace quorrand::testing {

// Where the program puts things on the 80x25 screen.
inline constexpr int kMenuRow = 3;     // the menu bar inside the menu window
inline constexpr int kStatusRow = 25;  // "File: ..."
inline constexpr int kPromptRow = 21;  // "Press Any Key to Continue"
inline constexpr int kFoundRow = 11;   // "I FOUND IT!!!", from column 33

// The real program, in an 80x25 xterm-256color terminal with a UTF-8 locale.
// The emulator answers the program's questions itself, except for two modes it does not have:
// the terminal here has metaSendsEscape and synchronized output, both off, as most do.
inline LaunchOptions QuorrandOptions() {
  LaunchOptions options;
  options.program = QuorrandBinary();
  options.responder = AnswerTable()
                          .Answer("\x1b[?1036$p", "\x1b[?1036;2$y")
                          .Answer("\x1b[?2026$p", "\x1b[?2026;2$y")
                          .Responder();
  return options;
}

// The status row with its trailing blanks cut.
inline std::string StatusText(const VtermTerminal& term) {
  std::string row = term.RowText(kStatusRow);
  while (!row.empty() && row.back() == ' ') row.pop_back();
  return row;
}

// True once the menu bar and the status line `status` are on the screen.
inline bool MenuShown(const VtermTerminal& term, const std::string& status) {
  return term.TextAt(kMenuRow, 41, 4) == "Quit" && StatusText(term) == status;
}

// Waits for the menu with the status line `status`.
inline ::testing::AssertionResult WaitForMenu(VtermTerminal& term,
                                              const std::string& status = " File: NONE") {
  if (term.WaitFor([&] { return MenuShown(term, status); })) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "no menu with \"" << status << "\"\n" << term.Describe();
}

// Dismisses the two about pages of the start and waits for the menu.
inline ::testing::AssertionResult ReachMenu(VtermTerminal& term) {
  if (!term.WaitForText("Version 2.00")) {
    return ::testing::AssertionFailure() << "no about page\n" << term.Describe();
  }
  term.Send("x");
  if (!term.WaitForText("Concept:")) {
    return ::testing::AssertionFailure() << "no second about page\n" << term.Describe();
  }
  term.Send("x");
  return WaitForMenu(term);
}

// Chooses File and enters `name` and `extension`; waits for the menu showing the choice.
inline ::testing::AssertionResult ChooseFile(VtermTerminal& term, const std::string& name,
                                             const std::string& extension) {
  term.Send("f");
  if (!term.WaitForText("Extension: [")) {
    return ::testing::AssertionFailure() << "no file-name form\n" << term.Describe();
  }
  term.Send(name + "\r" + extension + "\r");
  std::string shown = name + "." + extension;
  for (char& c : shown) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return WaitForMenu(term, " File: " + shown);
}

// Waits until the key prompt below the found window waits for its key.
inline ::testing::AssertionResult WaitForFound(VtermTerminal& term) {
  if (term.WaitFor([&] {
        return term.TextAt(kFoundRow, 33, 13) == "I FOUND IT!!!" &&
               term.RowText(kPromptRow).find("Press Any Key to Continue") != std::string::npos;
      })) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "no found window\n" << term.Describe();
}

// Dismisses the found window with a key and waits until it is gone: only then has the prompt
// discarded the keys typed ahead, so the next key reaches the menu.
inline ::testing::AssertionResult DismissFound(VtermTerminal& term) {
  term.Send("x");
  if (term.WaitFor([&] {
        return term.RowText(kFoundRow).find("I FOUND IT!!!") == std::string::npos &&
               term.RowText(kPromptRow).find("Press Any Key") == std::string::npos;
      })) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "the found window stays\n" << term.Describe();
}

// True while the beer window's plea is on the screen.
inline bool PleaShown(const VtermTerminal& term) {
  return term.ScreenText().find("Plug for Beerware") != std::string::npos;
}

// How long something was on the screen, bracketed by what the test saw: the frames that showed
// it and that ended it were written by the program within (shortest, longest) of each other,
// however late the test read them.
struct TimeOnScreen {
  milliseconds shortest{0};  // from the first read that showed it to the last that still did
  milliseconds longest{0};   // from the last read before it showed to the first after it ended
};

// Waits until `shown()` holds and then until it no longer does, and returns how long it held,
// as TimeOnScreen brackets it. `start` is called first: what is timed must not show before it.
// Nothing when either frame did not come in time.
inline std::optional<TimeOnScreen> TimeShown(VtermTerminal& term,
                                             const std::function<void()>& start,
                                             const std::function<bool()>& shown) {
  using Clock = std::chrono::steady_clock;
  // The times of the reads on each side of the two changes: each check follows a read.
  Clock::time_point before_shown = Clock::now(), first_shown, last_shown;
  start();
  if (!term.WaitFor([&] {
        const auto now = Clock::now();
        if (!shown()) {
          before_shown = now;
          return false;
        }
        first_shown = last_shown = now;
        return true;
      })) {
    return std::nullopt;
  }
  Clock::time_point after_shown;
  if (!term.WaitFor([&] {
        const auto now = Clock::now();
        if (shown()) {
          last_shown = now;
          return false;
        }
        after_shown = now;
        return true;
      })) {
    return std::nullopt;
  }
  using std::chrono::duration_cast;
  return TimeOnScreen{duration_cast<milliseconds>(last_shown - first_shown),
                      duration_cast<milliseconds>(after_shown - before_shown)};
}

// Expects the terminal's modes to be back as they were before the program started.
inline void ExpectModesRestored(const VtermTerminal& term) {
  const termios now = term.Termios(), before = term.InitialTermios();
  EXPECT_EQ(now.c_iflag, before.c_iflag);
  EXPECT_EQ(now.c_oflag, before.c_oflag);
  EXPECT_EQ(now.c_cflag, before.c_cflag);
  EXPECT_EQ(now.c_lflag, before.c_lflag);
  EXPECT_TRUE(std::equal(std::begin(now.c_cc), std::end(now.c_cc), std::begin(before.c_cc)));
}

}  // namespace quorrand::testing
