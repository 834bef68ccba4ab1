// The PC speaker on a Linux machine: a square wave through the local audio device, or the
// terminal's bell where there is no such device (or the program runs over a remote login).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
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

class Speaker {
 public:
  // With `use_audio` the audio device `device` is opened in the background and plays the tones
  // once it is ready; until then, and without it, each tone sequence calls `bell` once.
  Speaker(bool use_audio, std::function<void()> bell, const char* device = "default");
  ~Speaker();
  Speaker(const Speaker&) = delete;
  Speaker& operator=(const Speaker&) = delete;

  // Sounds `hertz` until the next call; 0 is silence. Never blocks.
  void Tone(unsigned hertz);

  // Where tones go now.
  enum class Output { kOpening, kAudio, kBell };
  Output Current() const;

 private:
  struct Audio;
  std::unique_ptr<Audio> audio_;  // the audio device's player, null without one
  std::function<void()> bell_;    // rings the terminal bell
  unsigned hertz_ = 0;            // the tone now sounding, 0 for none
};

}  // namespace quorrand
