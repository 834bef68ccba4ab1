// The terminal's modes while the program runs: raw input, the program's screen modes (the
// alternate screen, keypad, ...), and giving them back. Giving back and taking again are
// async-signal-safe, so that signal handlers can use them: the byte strings are prepared in
// advance and the terminal's own modes are saved before they are changed.
#pragma once

#include <poll.h>
#include <termios.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

namespace quorrand {

// The most bytes the set-up or the restore may have: they are kept in fixed buffers that signal
// handlers can read. Longer ones are refused, never cut short.
inline constexpr std::size_t kMaxTtyBytes = 4096;

// The raw mode the program reads keys in: no echo, no line editing, no signal keys (Ctrl-C
// arrives as byte 3), no flow control, no output processing; reads return as soon as a byte is
// there.
termios RawModeOf(const termios& user_mode);

// Saves the terminal modes of `input_fd`, switches it to raw mode and sends `setup` to
// `output_fd`. Afterwards GiveBackTty sends `restore` and puts the saved modes back. Returns
// false with one line in `error` when the modes cannot be read or set, or either string is
// longer than kMaxTtyBytes.
bool TakeTty(int input_fd, int output_fd, const std::string& setup, const std::string& restore,
             std::string& error);
// The same with `user_mode`, the modes the caller has just read from `input_fd`.
bool TakeTty(int input_fd, int output_fd, const termios& user_mode, const std::string& setup,
             const std::string& restore, std::string& error);

// True while the terminal is in the program's modes (taken and not given back).
bool TtyTaken();

// Gives the terminal back: sends the restore bytes (unless `write_restore` is false, for a
// terminal that has gone away) and puts the user's modes back. Does nothing when it is not
// taken. `for_good`: it will not be taken again (RetakeTty does nothing). Async-signal-safe.
void GiveBackTty(bool write_restore, bool for_good);

// Gives the terminal back for good after a hang-up, when it may still be there or already be
// gone: the restore bytes go out as far as the terminal takes them at once, never waiting (a
// terminal that is gone, closed or not reading gets no more), and the user's modes are put
// back. Async-signal-safe.
void GiveBackTtyAtHangup();

// How long the terminal is given to take the restore bytes at an ending signal or a crash.
inline constexpr int kEndingHandBackMs = 1000;

// Gives the terminal back for good at an ending signal or a crash: the restore bytes go out as
// far as the terminal takes them within kEndingHandBackMs, never blocking in a write (a
// terminal that stopped reading gets what fits and the program still ends), and the user's
// modes are put back. Async-signal-safe.
void GiveBackTtyAtEnd();

// Makes `restore` the bytes that give the terminal back from now on (the terminal answered a
// question), and `farewell` bytes sent after them only when it is given back for good (not at
// a stop: the window's size). False with `error`, the old bytes kept, when either is longer
// than kMaxTtyBytes. Not for signal handlers.
bool ReplaceTtyRestore(const std::string& restore, const std::string& farewell, std::string& error);

// Makes `setup` the bytes that enter the program's modes from now on (also when it continues
// after a stop) and `restore` those that give the terminal back, then sends `sent_now`, the
// part of `setup` that the terminal is not in yet (all of it for a terminal taken with neither
// while it was asked what it is). False with `error`, nothing changed or sent, when either is
// longer than kMaxTtyBytes. Not for signal handlers.
bool EnterTtyModes(const std::string& setup, const std::string& sent_now,
                   const std::string& restore, std::string& error);

// Takes the terminal again after GiveBackTty (a stop and continue): raw mode and the setup
// bytes. Re-applies raw mode when the terminal is still taken (someone may have changed the
// modes while the program was stopped). Async-signal-safe.
void RetakeTty();

// Forgets the terminal entirely (after it has been given back for good).
void ReleaseTty();

}  // namespace quorrand
