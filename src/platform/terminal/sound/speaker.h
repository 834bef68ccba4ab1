// The PC speaker on a Linux machine: a square wave through the local audio device, or the
// terminal's bell where there is no such device (or the program runs over a remote login).
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace quorrand {

class Speaker {
 public:
  // With `use_audio` the audio device `device` plays the tones: the audio library is loaded and
  // the device opened, on a thread of its own, at the first tone, and only where such a device
  // can exist. Without it, and when the device cannot be opened, each tone out of silence rings
  // `bell` once.
  Speaker(bool use_audio, std::function<void()> bell, std::string device = "default");
  ~Speaker();
  Speaker(const Speaker&) = delete;
  Speaker& operator=(const Speaker&) = delete;

  // Sounds `hertz` until the next call; 0 is silence. Never blocks.
  void Tone(unsigned hertz);

  // Where tones go now: kClosed until the first tone decides.
  enum class Output { kClosed, kOpening, kAudio, kBell };
  Output Current() const;

  static constexpr unsigned kSampleRate = 48000;  // mono, signed 16-bit samples

 private:
  class Player;
  bool untried_;                    // the audio device is to be tried at the first tone
  std::string device_;              // its name
  std::function<void()> bell_;      // rings the terminal bell
  std::unique_ptr<Player> player_;  // plays on the audio device; null without one
  unsigned hertz_ = 0;              // the tone now sounding, 0 for none
  bool unheard_ = false;            // a tone went to a device still opening
};

// True when the audio device `device` may exist: the machine's own devices ("default", "hw:",
// "plughw:", "sysdefault") need a playback node below `dev_snd`; other names (plug-ins such as
// "null") are for the audio library to find.
bool AudioDeviceMayExist(const std::string& device, const char* dev_snd = "/dev/snd");

}  // namespace quorrand
