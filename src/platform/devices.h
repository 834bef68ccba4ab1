// The devices behind the platform layer: a display that presents the cell grid, a keyboard,
// a clock, the speaker, and the directory that relative file names live in. Each set is a
// library of its own below this folder: the user's terminal (terminal/terminal_devices.h), a
// web page (page/page_devices.h, built with emscripten) and an in-memory one
// (headless/headless_devices.h). The program picks one in one place at start-up (main.cpp, or
// web_main.cpp for the page); tests pick the headless one.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/pc_types.h"
#include "platform/video.h"

namespace quorrand {

// A local date and time as the DOS clock reports it.
struct ClockReading {
  int year = 1980, month = 1, day = 1;
  int day_of_week = 2;  // 0 = Sunday .. 6 = Saturday
  int hour = 0, minute = 0, second = 0, hundredths = 0;
};

// What kind of display the devices give the program.
struct DisplayKind {
  bool colour = true;    // false: run as on a monochrome display (video mode 7)
  int rows = kScreenRows;  // rows of the text mode the program is started in
};

// How a wait of the devices ended.
enum class WaitEnd {
  kDone,   // WaitKey: a keystroke arrived; Sleep: the time has passed
  kBreak,  // an operator break from outside arrived first
  // The user asked to leave where the grid cannot be shown (Esc or Ctrl-C at a terminal's
  // notice that it is too small): the program ends with the status it had, saying nothing more.
  kLeave,
};

class Devices {
 public:
  virtual ~Devices() = default;

  // Shows `video` (cells, cursor position and shape). Called whenever the program is about to
  // wait (a key, a pause) and when it ends; a device sends only what changed. While keys wait
  // a device may put the drawing off until it next waits, reading `video` then: it must live
  // until then (the platform passes its one grid).
  virtual void Present(const VideoState& video) = 0;

  // Blocks until a keystroke arrives and returns kDone with it, or returns how else the wait
  // ended (a break, the user leaving). Uses no CPU while waiting.
  virtual WaitEnd WaitKey(KeyStroke& key) = 0;

  // Returns true with the next keystroke if one is already waiting; never blocks. A request to
  // leave seen meanwhile is reported by the next wait.
  virtual bool PollKey(KeyStroke& key) = 0;

  // Appends to `keys` the keystrokes that the device has read and decoded already (the rest of
  // a paste), oldest first, without looking at anything else: the frame presented last is
  // drawn at the next wait, as it then is. A device may take none (as here), and the program
  // then presents and waits for each key.
  virtual void TakeQueuedKeys(std::vector<KeyStroke>& /*keys*/) {}

  // True once for each operator break that arrived from outside (an interrupt signal).
  virtual bool TakeBreak() = 0;

  // The local date and time now.
  virtual ClockReading Now() = 0;

  // Waits `length` and returns kDone; returns early only for an operator break or the user
  // leaving.
  virtual WaitEnd Sleep(std::chrono::microseconds length) = 0;

  // Sounds the speaker at `hertz`, or silences it for 0.
  virtual void Tone(unsigned hertz) = 0;

  // A directory descriptor that relative file names resolve against (AT_FDCWD for the
  // process's current directory).
  virtual int WorkDirectory() = 0;

  // The full path of the running program, as code-page-437 text ("?" for a character the
  // code page lacks).
  virtual std::string ProgramPath() = 0;

  // The display the program runs on.
  virtual DisplayKind Display() = 0;

  // The bytes of memory the program's heap can hand out.
  virtual std::size_t HeapCapacity() { return 512 * 1024; }

  // Called once when the program has ended, after the last Present: give the terminal back.
  virtual void Finish() {}
};

}  // namespace quorrand
