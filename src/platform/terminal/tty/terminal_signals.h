// The signals the program takes while it owns the terminal. An interrupt becomes an operator
// break; a resize or a continue asks for a repaint; a stop waits, blocked, until the devices
// give the terminal back and let it take effect (so that a continue sent at once after it can
// never come too early); the ending signals and crashes give it back and then end the process as
// the signal would have, the ending signals (and a terminal that went away) after deleting the
// files the program created. Every handler only sets a flag and wakes the devices through a pipe,
// or gives the terminal back with the async-signal-safe calls of tty_mode.h. One table in
// terminal_signals.cpp lists the signals and what is done with each.
#pragma once

#include <signal.h>

#include <string>

namespace quorrand {

// Adds the program's own signals (interrupt, resize, continue, stop and the ending signals) to
// `set`: what a handler, or the hand-back of the terminal, must not be interrupted by.
void AddProgramSignals(sigset_t& set);

// Blocks the program's own signals; `previous` gets the mask to put back (SIG_SETMASK).
void BlockProgramSignals(sigset_t& previous);

// Blocks the program's own signals but the ending ones; `previous` gets the mask to put back:
// for a hand-back that may wait on a terminal that does not read, which an ending signal must
// still be able to end.
void BlockProgramSignalsButEnds(sigset_t& previous);

// Installs the handlers and makes the wake-up pipe. A signal that was ignored when the program
// started stays ignored. Returns false with one line in `error` when the pipe cannot be made.
bool InstallTerminalSignals(std::string& error);

// Puts back the handlers that were there before ours, for each signal (and the terminate
// handler) where ours is still installed: one that someone installed since stays. Closes the
// pipe.
void RemoveTerminalSignals();

// The read end of the wake-up pipe: it becomes readable when a signal has arrived. -1 when the
// handlers are not installed.
int SignalWakeFd();

// A descriptor that is readable while a stop signal waits to be taken (TakeStop); -1 when the
// program does not take stops (they were ignored when it started).
int StopSignalFd();

// When a stop signal waits: gives the terminal back and lets the stop take effect; once the
// program continues, takes the terminal again and asks for a repaint. A continue that came
// first discarded the stop, and the program goes on at once. Does nothing when no stop waits.
void TakeStop();

// Empties the wake-up pipe (its bytes only wake; the flags say what happened). Makes no system
// call unless a handler has written to the pipe since it was last emptied.
void DrainSignalWake();

// True once after one or more interrupts (SIGINT) arrived.
bool TakeInterrupt();

// True once after the terminal was resized or the program continued after a stop: the screen
// must be drawn again in full.
bool TakeRepaint();

// True for the errors a terminal that has gone away gives to a read or a write.
bool TerminalGone(int error);

// The terminal has gone away (end of input, or an error on it): gives it back without writing
// to it, deletes the files the program created and ends the process as a hang-up would.
[[noreturn]] void EndAsHangup();

}  // namespace quorrand
