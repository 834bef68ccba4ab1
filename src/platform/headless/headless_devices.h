// The in-memory device set for tests: the screen kept as cells with a text dump, scripted
// keys (running out of them fails the test), a clock the test sets and moves, pauses and tones
// recorded instead of slept or sounded, and a temporary work directory.
#pragma once

#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/devices.h"
#include "platform/pc_keys.h"  // the key codes scripts are written in

namespace quorrand {

// Thrown out of the program run when it waits for a key and the script has none left.
struct ScriptExhausted : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class HeadlessDevices : public Devices {
 public:
  HeadlessDevices();            // makes a fresh temporary work directory
  ~HeadlessDevices() override;  // removes it with everything in it
  HeadlessDevices(const HeadlessDevices&) = delete;
  HeadlessDevices& operator=(const HeadlessDevices&) = delete;

  // --- The key script, consumed in order by the program's key waits.
  void Type(std::string_view characters);  // each byte an ordinary key
  void Key(std::uint8_t ch);               // one ordinary key (kKeyEnter, 'a', ...)
  void Extended(std::uint8_t scan);        // one extended key (0, then `scan`: kScanLeft, ...)
  // Keys typed ahead: already waiting in the keyboard buffer when the program looks without
  // waiting (keys from Type and Extended arrive only when the program waits for a key).
  void TypeAhead(std::string_view characters);
  void ExtendedAhead(std::uint8_t scan);
  void BreakKey();  // an operator break from outside arrives at this point of the script
  // Runs `check` when the program reaches this point of the script (at a key wait), with the
  // screen as shown then.
  void Check(std::function<void(HeadlessDevices&)> check);
  std::size_t KeysLeft() const { return script_.size(); }

  // --- What the program showed.
  const VideoState& Shown() const { return shown_; }
  // Row `row` (1..25) as UTF-8 text, 80 glyphs, trailing blanks kept.
  std::string Row(int row) const;
  // The 25 rows, each ended by '\n', trailing blanks removed.
  std::string ScreenText() const;
  // The attribute of the cell at (row, column), screen coordinates from 1.
  ScreenAttr AttrAt(int row, int column) const;
  // The screen text at each key wait, in order.
  std::vector<std::string> screens_at_waits;
  std::size_t presents = 0;  // number of Present calls
  bool finished = false;     // Finish was called

  // --- The clock: read by the program, moved by the test and by every pause.
  ClockReading clock;
  void Advance(std::chrono::milliseconds length);

  // --- Pauses and tones, in order.
  struct Event {
    enum class Kind { Pause, Tone } kind;
    long value;  // pause length in microseconds; tone frequency in Hz (0 = off)
    friend bool operator==(const Event&, const Event&) = default;
  };
  std::vector<Event> events;

  // --- Settings the test may change before the run.
  DisplayKind display;
  std::string program_path = "/usr/local/bin/quorrand";
  std::size_t heap_capacity = 512 * 1024;
  // A break requested from outside; the next console operation sees it.
  void RequestBreak() { break_pending_ = true; }

  // The temporary work directory (relative file names of the program land here).
  const std::string& Directory() const { return directory_; }

  // Devices
  void Present(const VideoState& video) override;
  bool WaitKey(KeyStroke& key) override;
  bool PollKey(KeyStroke& key) override;
  bool TakeBreak() override;
  ClockReading Now() override { return clock; }
  void Sleep(std::chrono::microseconds length) override;
  void Tone(unsigned hertz) override;
  int WorkDirectory() override { return directory_fd_; }
  std::string ProgramPath() override { return program_path; }
  DisplayKind Display() override { return display; }
  std::size_t HeapCapacity() override { return heap_capacity; }
  void Finish() override { finished = true; }

 private:
  struct Step {
    enum class Kind { Key, Break, Check } kind;
    KeyStroke key;
    std::function<void(HeadlessDevices&)> check;
    bool ahead = false;  // typed ahead: PollKey may take it
  };
  void RunChecks();

  std::deque<Step> script_;
  VideoState shown_;
  bool break_pending_ = false;
  std::string directory_;
  int directory_fd_ = -1;
  long microseconds_carry_ = 0;
};

}  // namespace quorrand
