#include "platform/terminal/speaker.h"

#include <dirent.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#ifdef QUORRAND_HAVE_ALSA
#include <alsa/asoundlib.h>
#include <dlfcn.h>

#include <type_traits>
#endif

namespace quorrand {

void SquareWave::Fill(unsigned hertz, std::int16_t* samples, std::size_t count) {
  if (hertz == 0 || sample_rate_ == 0) {
    for (std::size_t i = 0; i < count; ++i) samples[i] = 0;
    return;
  }
  const double step = static_cast<double>(hertz) / sample_rate_;
  for (std::size_t i = 0; i < count; ++i) {
    samples[i] = phase_ < 0.5 ? kAmplitude : static_cast<std::int16_t>(-kAmplitude);
    phase_ += step;
    if (phase_ >= 1) phase_ -= static_cast<double>(static_cast<long>(phase_));
  }
}

std::vector<std::int16_t> SynthesizeTone(unsigned hertz, unsigned sample_rate,
                                         std::chrono::microseconds length) {
  const auto count =
      static_cast<std::size_t>(static_cast<long long>(sample_rate) * length.count() / 1000000);
  std::vector<std::int16_t> samples(count);
  SquareWave wave(sample_rate);
  wave.Fill(hertz, samples.data(), count);
  return samples;
}

void ToneSchedule::Add(unsigned hertz, TimePoint at) {
  // Silence outside a sequence asks for nothing.
  if (hertz == 0 && !Busy()) return;
  events_.push_back({hertz, at});
}

unsigned ToneSchedule::At(TimePoint moment) {
  if (!in_sequence_) {
    while (!events_.empty() && events_.front().hertz == 0) events_.pop_front();
    if (events_.empty()) return 0;
    in_sequence_ = true;
    start_ = events_.front().at;
    playing_ = 0;
  }
  while (!events_.empty() && events_.front().at <= moment) {
    playing_ = events_.front().hertz;
    events_.pop_front();
  }
  if (playing_ == 0 && events_.empty()) in_sequence_ = false;
  return playing_;
}

bool AudioDeviceMayExist(const std::string& device, const char* dev_snd) {
  const auto starts = [&device](const char* prefix) { return device.rfind(prefix, 0) == 0; };
  const bool machine = device == "default" || device == "sysdefault" || starts("sysdefault:") ||
                       starts("hw:") || starts("plughw:");
  if (!machine) return true;
  DIR* dir = opendir(dev_snd);
  if (dir == nullptr) return false;
  bool found = false;
  while (const dirent* entry = readdir(dir)) {
    // Playback nodes are pcmC<card>D<device>p.
    const std::string name = entry->d_name;
    if (name.rfind("pcmC", 0) == 0 && name.back() == 'p') found = true;
  }
  closedir(dir);
  return found;
}

#ifdef QUORRAND_HAVE_ALSA

namespace {

// Audio libraries report trouble on the standard error, which is the program's screen.
void Silent(const char*, int, const char*, int, const char*, ...) {}

// The audio library's functions that the player calls. The library is loaded at the first
// tone, on the player's thread: a program that never sounds does not map it (nor what it
// needs) at all, and a machine without it gets the bell.
struct AlsaLibrary {
  decltype(&snd_lib_error_set_handler) error_set_handler = nullptr;
  decltype(&snd_pcm_open) pcm_open = nullptr;
  decltype(&snd_pcm_set_params) pcm_set_params = nullptr;
  decltype(&snd_pcm_writei) pcm_writei = nullptr;
  decltype(&snd_pcm_wait) pcm_wait = nullptr;
  decltype(&snd_pcm_recover) pcm_recover = nullptr;
  decltype(&snd_pcm_close) pcm_close = nullptr;
};

// The library, loaded once (and kept: its configuration outlives any one device); null when
// it cannot be loaded.
const AlsaLibrary* Alsa() {
  static const AlsaLibrary* const library = []() -> const AlsaLibrary* {
    void* handle = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return nullptr;
    static AlsaLibrary alsa;
    const auto find = [handle](auto& function, const char* name) {
      function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(handle, name));
      return function != nullptr;
    };
    const bool complete =
        find(alsa.error_set_handler, "snd_lib_error_set_handler") &&
        find(alsa.pcm_open, "snd_pcm_open") && find(alsa.pcm_set_params, "snd_pcm_set_params") &&
        find(alsa.pcm_writei, "snd_pcm_writei") && find(alsa.pcm_wait, "snd_pcm_wait") &&
        find(alsa.pcm_recover, "snd_pcm_recover") && find(alsa.pcm_close, "snd_pcm_close");
    return complete ? &alsa : nullptr;
  }();
  return library;
}

}  // namespace

// Plays the tones on a thread of its own, so that the program never waits for the audio
// device, not even while it opens.
struct Speaker::Audio {
  using Clock = std::chrono::steady_clock;
  static constexpr unsigned kRate = 48000;
  static constexpr unsigned kLatency = 60000;         // microseconds the device buffers at most
  static constexpr std::size_t kBlock = kRate / 200;  // 5 ms of samples per write
  static constexpr std::chrono::milliseconds kBlockTime{5};
  // How far the samples run ahead of the moments they render: a sequence starts this late at
  // least, so that the device never runs dry while it plays.
  static constexpr std::chrono::milliseconds kLead{20};

  enum class State { kOpening, kReady, kFailed };

  std::mutex mutex;
  std::condition_variable changed;
  ToneSchedule schedule;  // the tones asked for (guarded by mutex)
  bool stop = false;      // the player is to end (guarded by mutex)
  std::atomic<State> state{State::kOpening};
  std::string device;                 // the audio device's name
  const AlsaLibrary* alsa = nullptr;  // the library, once the player has loaded it
  snd_pcm_t* pcm = nullptr;           // the device, open while the player plays
  std::thread player;

  explicit Audio(const char* device_name) : device(device_name) {
    // Signals are for the main thread: the player blocks them all.
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    player = std::thread([this] { Run(); });
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  }

  ~Audio() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      stop = true;
    }
    changed.notify_all();
    player.join();
  }

  void Play(unsigned hertz) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      schedule.Add(hertz, Clock::now());
    }
    changed.notify_all();
  }

  // Writes `count` samples; false (the device closed) when the device is lost.
  bool Write(const std::int16_t* samples, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
      const snd_pcm_sframes_t written = alsa->pcm_writei(pcm, samples + done, count - done);
      if (written == -EAGAIN) {
        alsa->pcm_wait(pcm, 20);
      } else if (written < 0) {
        // A device that ran dry after the last sequence is prepared again here.
        if (alsa->pcm_recover(pcm, static_cast<int>(written), 1) < 0) {
          alsa->pcm_close(pcm);
          pcm = nullptr;
          return false;
        }
      } else {
        done += static_cast<std::size_t>(written);
      }
    }
    return true;
  }

  void Run() {
    alsa = Alsa();
    if (alsa == nullptr) {
      state = State::kFailed;
      return;
    }
    alsa->error_set_handler(Silent);
    if (alsa->pcm_open(&pcm, device.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) {
      state = State::kFailed;
      return;
    }
    if (alsa->pcm_set_params(pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1, kRate, 1,
                             kLatency) < 0) {
      alsa->pcm_close(pcm);
      state = State::kFailed;
      return;
    }
    state = State::kReady;
    SquareWave wave(kRate);
    std::int16_t block[kBlock];
    std::unique_lock<std::mutex> lock(mutex);
    while (Sequence(lock, wave, block)) {
    }
    lock.unlock();
    if (pcm != nullptr) alsa->pcm_close(pcm);
  }

  // Plays the next sequence: its samples run on without a gap, block k rendering the moment
  // start + k blocks once that moment has come, so each tone lasts as long as it was asked
  // for, however late the sequence starts (the first one waited for the device to open).
  // False when the player is to end.
  bool Sequence(std::unique_lock<std::mutex>& lock, SquareWave& wave, std::int16_t* block) {
    changed.wait(lock, [this] { return stop || schedule.Busy(); });
    if (stop) return false;
    const Clock::time_point start = schedule.Start();
    const auto age = Clock::now() - start;
    long lead = 0;
    if (age < kLead) {
      lead = static_cast<long>(
          std::chrono::duration_cast<std::chrono::microseconds>(kLead - age).count() * kRate /
          1000000);
    }
    lock.unlock();
    wave.Fill(0, block, kBlock);
    for (; lead > 0; lead -= static_cast<long>(kBlock)) {
      if (!Write(block, std::min<std::size_t>(kBlock, static_cast<std::size_t>(lead)))) break;
    }
    lock.lock();
    for (long k = 0; pcm != nullptr; ++k) {
      const Clock::time_point moment = start + k * kBlockTime;
      if (changed.wait_until(lock, moment, [this] { return stop; })) return false;
      const unsigned hertz = schedule.At(moment);
      if (!schedule.Busy()) return true;
      lock.unlock();
      wave.Fill(hertz, block, kBlock);
      const bool written = Write(block, kBlock);
      lock.lock();
      if (!written) break;
    }
    // The device is lost: the bell takes over from here.
    state = State::kFailed;
    return false;
  }
};

#else

struct Speaker::Audio {
  enum class State { kOpening, kReady, kFailed };
  std::atomic<State> state{State::kFailed};
  void Play(unsigned) {}
};

#endif

Speaker::Speaker(bool use_audio, std::function<void()> bell, const char* device)
    : use_audio_(use_audio), device_(device), bell_(std::move(bell)) {}

Speaker::~Speaker() = default;

Speaker::Output Speaker::Current() const {
  if (!decided_) return use_audio_ ? Output::kClosed : Output::kBell;
  if (audio_ == nullptr) return Output::kBell;
  switch (audio_->state.load()) {
    case Audio::State::kOpening:
      return Output::kOpening;
    case Audio::State::kReady:
      return Output::kAudio;
    case Audio::State::kFailed:
      break;
  }
  return Output::kBell;
}

void Speaker::Tone(unsigned hertz) {
  const bool starts = hertz != 0 && hertz_ == 0;  // a sequence begins
  if (starts && !decided_) {
    // Opening the device costs the audio library's configuration and a probe of the sound
    // cards: only a program that sounds pays for it.
    decided_ = true;
#ifdef QUORRAND_HAVE_ALSA
    if (use_audio_ && AudioDeviceMayExist(device_)) {
      audio_ = std::make_unique<Audio>(device_.c_str());
    }
#endif
  }
  const Output output = Current();
  if (output == Output::kOpening || output == Output::kAudio) {
    audio_->Play(hertz);
    if (starts || output == Output::kAudio) unheard_ = output == Output::kOpening;
  } else if (output == Output::kBell) {
    // A sequence that went to a device which then failed rings now.
    if ((starts || unheard_) && bell_) bell_();
    unheard_ = false;
  }
  hertz_ = hertz;
}

}  // namespace quorrand
