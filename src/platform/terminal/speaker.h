// The PC speaker on a Linux machine: a square wave through the local audio device, or the
// terminal's bell where there is no such device (or the program runs over a remote login).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quorrand {

// A square wave of changing pitch whose phase runs on from one block of samples to the next,
// so that a pitch change makes no click.
class SquareWave {
 public:
  explicit SquareWave(unsigned sample_rate) : sample_rate_(sample_rate) {}

  // Writes `count` mono samples at `hertz` (0: silence) into `samples`.
  void Fill(unsigned hertz, std::int16_t* samples, std::size_t count);

  static constexpr std::int16_t kAmplitude = 6000;  // a quarter of full scale: loud enough

 private:
  unsigned sample_rate_;  // samples per second
  double phase_ = 0;      // position in the current cycle, 0 <= phase_ < 1
};

// The samples of a tone of `hertz` lasting `length` at `sample_rate`.
std::vector<std::int16_t> SynthesizeTone(unsigned hertz, unsigned sample_rate,
                                         std::chrono::microseconds length);

// The tones asked for, each with the moment it was asked for, in order: a player renders a
// sequence of tones (from a tone out of silence to the silence after it) at the moments they
// were asked for, however late it starts, so that every tone keeps its length.
class ToneSchedule {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  // Asks for `hertz` (0: silence) from `at` on; moments come in order.
  void Add(unsigned hertz, TimePoint at);

  // True while a sequence is to be played: a tone was asked for and the silence after it has
  // not been reached by At.
  bool Busy() const { return in_sequence_ || !events_.empty(); }

  // The moment the sequence to be played began (when Busy).
  TimePoint Start() const { return in_sequence_ ? start_ : events_.front().at; }

  // The tone in force at `moment` of the sequence (moments in order): 0 for silence. Reaching
  // the silence that ends the sequence makes Busy false.
  unsigned At(TimePoint moment);

 private:
  struct Event {
    unsigned hertz;  // the tone, 0 for silence
    TimePoint at;    // when it was asked for
  };
  std::deque<Event> events_;  // asked for and not yet reached by At
  bool in_sequence_ = false;  // At is inside a sequence
  TimePoint start_{};         // when that sequence began
  unsigned playing_ = 0;      // the tone in force at the last moment given to At
};

class Speaker {
 public:
  // With `use_audio` the audio device `device` plays the tones; it is opened (in the background)
  // at the first tone, and only where such a device can exist. Without it, and when the device
  // cannot be opened, each tone sequence calls `bell` once.
  Speaker(bool use_audio, std::function<void()> bell, const char* device = "default");
  ~Speaker();
  Speaker(const Speaker&) = delete;
  Speaker& operator=(const Speaker&) = delete;

  // Sounds `hertz` until the next call; 0 is silence. Never blocks.
  void Tone(unsigned hertz);

  // Where tones go now: kClosed until the first tone decides.
  enum class Output { kClosed, kOpening, kAudio, kBell };
  Output Current() const;

 private:
  struct Audio;
  bool use_audio_;                // tones may go to the audio device
  std::string device_;            // its name
  std::unique_ptr<Audio> audio_;  // the audio device's player, null until the first tone
  bool decided_ = false;          // the first tone has decided whether there is a player
  bool unheard_ = false;          // a sequence went to a device still opening
  std::function<void()> bell_;    // rings the terminal bell
  unsigned hertz_ = 0;            // the tone now sounding, 0 for none
};

// True when the audio device `device` may exist: the machine's own devices ("default", "hw:",
// "plughw:", "sysdefault") need a playback node below `dev_snd`; other names (plug-ins such as
// "null") are for the audio library to find.
bool AudioDeviceMayExist(const std::string& device, const char* dev_snd = "/dev/snd");

}  // namespace quorrand
