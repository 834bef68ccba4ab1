// The in-memory device set, for a run without a terminal (tests, benchmarks, fuzz targets): the
// screen kept as cells with a text dump, scripted keys, a clock the caller sets and moves,
// pauses and tones recorded instead of slept or sounded, and a temporary work directory. What
// only tests add (checks at key waits, the screens seen there, failing when the script runs
// out) lives in tests/support/test_devices.h, on the two hooks at the end of the class.
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/devices.h"
#include "platform/pc_keys.h"  // the key codes scripts are written in

namespace quorrand {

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
  // The user asks to leave at this point of the script, as at a terminal's size notice: the
  // key wait there ends with WaitEnd::kLeave.
  void LeaveKey();
  std::size_t KeysLeft() const { return script_.size(); }
  // Steps (keys and breaks) put into the script so far, and taken out of it by the program.
  std::size_t StepsScripted() const { return steps_scripted_; }
  std::size_t StepsTaken() const { return steps_scripted_ - script_.size(); }

  // --- What the program showed.
  const VideoState& Shown() const { return shown_; }
  // Row `row` (1..25) as UTF-8 text, 80 glyphs, trailing blanks kept.
  std::string Row(int row) const;
  // The 25 rows, each ended by '\n', trailing blanks removed.
  std::string ScreenText() const;
  // The attribute of the cell at (row, column), screen coordinates from 1.
  ScreenAttr AttrAt(int row, int column) const;
  std::size_t presents = 0;  // number of Present calls
  bool finished = false;     // Finish was called

  // --- The clock: read by the program, moved by the caller and by every pause.
  ClockReading clock;
  void Advance(std::chrono::milliseconds length);

  // --- Pauses and tones, in order.
  struct Event {
    enum class Kind { Pause, Tone } kind;
    long value;  // pause length in microseconds; tone frequency in Hz (0 = off)
    friend bool operator==(const Event&, const Event&) = default;
  };
  std::vector<Event> events;

  // --- Settings the caller may change before the run.
  DisplayKind display;
  std::string program_path = "/usr/local/bin/quorrand";  // code-page-437 text, as reported
  std::size_t heap_capacity = 512 * 1024;
  // A break requested from outside; the next console operation sees it.
  void RequestBreak() { break_pending_ = true; }

  // The temporary work directory (relative file names of the program land here).
  const std::string& Directory() const { return directory_; }

  // Devices
  void Present(const VideoState& video) override;
  WaitEnd WaitKey(KeyStroke& key) override;
  bool PollKey(KeyStroke& key) override;
  bool TakeBreak() override;
  ClockReading Now() override { return clock; }
  WaitEnd Sleep(std::chrono::microseconds length) override;
  void Tone(unsigned hertz) override;
  int WorkDirectory() override { return directory_fd_; }
  std::string ProgramPath() override { return program_path; }
  DisplayKind Display() override { return display; }
  std::size_t HeapCapacity() override { return heap_capacity; }
  void Finish() override { finished = true; }

 protected:
  // Called at every key wait before a key is taken, with the screen as shown then.
  virtual void KeyWait() {}
  // Called when the program waits for a key and the script has none left: true with `key` to
  // give that key. By default false: the wait ends as an operator break from outside, so that
  // a run whose script is spent ends instead of waiting for ever.
  virtual bool ScriptRanOut(KeyStroke& key);

 private:
  struct Step {
    enum class Kind { Key, Break, Leave } kind;
    KeyStroke key;
    bool ahead = false;  // typed ahead: PollKey may take it
  };
  void Add(Step step);

  std::deque<Step> script_;
  std::size_t steps_scripted_ = 0;  // steps ever added to script_
  VideoState shown_;
  bool break_pending_ = false;
  std::string directory_;
  int directory_fd_ = -1;
  long microseconds_carry_ = 0;
};

}  // namespace quorrand
