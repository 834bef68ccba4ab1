#include "platform/terminal/sound/speaker.h"

#include <dirent.h>

#include <atomic>
#include <string>

#ifdef QUORRAND_HAVE_ALSA
#include <alsa/asoundlib.h>
#include <dlfcn.h>
#include <signal.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <type_traits>
#endif

namespace quorrand {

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

// The audio library's functions that the player calls.
struct Alsa {
  decltype(&snd_pcm_open) open = nullptr;
  decltype(&snd_pcm_set_params) set_params = nullptr;
  decltype(&snd_pcm_writei) writei = nullptr;
  decltype(&snd_pcm_wait) wait = nullptr;
  decltype(&snd_pcm_recover) recover = nullptr;
  decltype(&snd_pcm_close) close = nullptr;
};

// The library, loaded at the first call and kept (its configuration outlives any one device);
// null where it cannot be loaded. A program that never sounds does not map it, nor what it
// needs, at all.
const Alsa* LoadAlsa() {
  static const Alsa* const loaded = []() -> const Alsa* {
    void* library = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return nullptr;
    bool complete = true;
    const auto find = [library, &complete](auto& function, const char* name) {
      function =
          reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(library, name));
      complete = complete && function != nullptr;
    };
    static Alsa alsa;
    decltype(&snd_lib_error_set_handler) error_set_handler = nullptr;
    find(error_set_handler, "snd_lib_error_set_handler");
    find(alsa.open, "snd_pcm_open");
    find(alsa.set_params, "snd_pcm_set_params");
    find(alsa.writei, "snd_pcm_writei");
    find(alsa.wait, "snd_pcm_wait");
    find(alsa.recover, "snd_pcm_recover");
    find(alsa.close, "snd_pcm_close");
    if (!complete) return nullptr;
    error_set_handler(Silent);
    return &alsa;
  }();
  return loaded;
}

}  // namespace

// Plays the tones on a thread of its own, so that the program never waits for the audio
// device, not even while it opens. Each tone is stamped with the moment it was asked for and
// played as long as it lasted, however late the player gets to it.
class Speaker::Player {
 public:
  explicit Player(const std::string& device) : device_(device) {
    // Signals are for the main thread: the player blocks them all.
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    thread_ = std::thread([this] { Run(); });
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  }

  // Stops the sound at once, whatever is still to be played.
  ~Player() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }

  void Play(unsigned hertz) {
    {
      // Stamped under the lock: the player renders a moment only once it has come, and then
      // sees every tone asked for before it.
      std::lock_guard<std::mutex> lock(mutex_);
      changes_.push_back({hertz, Clock::now()});
    }
    changed_.notify_all();
  }

  std::atomic<Output> state{Output::kOpening};  // kAudio once open, kBell when it cannot play

 private:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kBlockTime{5};  // rendered per write
  static constexpr std::size_t kBlock = kSampleRate * kBlockTime.count() / 1000;  // its samples
  static constexpr std::chrono::microseconds kLatency{60000};  // the device's buffer
  static constexpr std::int16_t kAmplitude = 6000;             // a quarter of full scale
  // The device starts to play once its buffer is full: a buffer's worth of silence after the
  // last tone sends out a sequence shorter than the buffer too.
  static constexpr auto kTailBlocks = kLatency / kBlockTime;

  struct Change {
    unsigned hertz;        // the tone from here on, 0 for silence
    Clock::time_point at;  // when it was asked for
  };

  void Run() {
    alsa_ = LoadAlsa();
    if (alsa_ == nullptr ||
        alsa_->open(&pcm_, device_.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) {
      state = Output::kBell;
      return;
    }
    if (alsa_->set_params(pcm_, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1, kSampleRate,
                          1, static_cast<unsigned>(kLatency.count())) < 0) {
      state = Output::kBell;
    } else {
      state = Output::kAudio;
      std::unique_lock<std::mutex> lock(mutex_);
      while (PlaySequence(lock)) {
      }
    }
    alsa_->close(pcm_);
  }

  // Waits for a tone, then plays from it to the tail of silence after the last one: block k
  // renders the moment `start` + k blocks once that moment has come. False when the player is
  // to end (the speaker goes away, or the device is lost and the bell takes over).
  bool PlaySequence(std::unique_lock<std::mutex>& lock) {
    changed_.wait(lock, [this] { return stop_ || !changes_.empty(); });
    if (stop_) return false;
    const Clock::time_point start = changes_.front().at;
    unsigned hertz = 0;
    int quiet = 0;  // blocks of silence since the last tone
    for (long k = 0; quiet < kTailBlocks || !changes_.empty(); ++k) {
      const Clock::time_point moment = start + k * kBlockTime;
      if (changed_.wait_until(lock, moment, [this] { return stop_.load(); })) return false;
      for (; !changes_.empty() && changes_.front().at <= moment; changes_.pop_front()) {
        hertz = changes_.front().hertz;
      }
      quiet = hertz == 0 ? quiet + 1 : 0;
      lock.unlock();
      std::int16_t block[kBlock];
      for (std::int16_t& sample : block) {
        // The phase runs on across blocks and pitches, so that a change of pitch makes no click.
        phase_ = (phase_ + hertz) % kSampleRate;
        sample = phase_ < kSampleRate / 2 ? kAmplitude : static_cast<std::int16_t>(-kAmplitude);
        if (hertz == 0) sample = 0;
      }
      const bool written = Write(block, kBlock);
      lock.lock();
      if (!written) {
        state = Output::kBell;
        return false;
      }
    }
    return true;
  }

  // Writes `count` samples, waiting for room in the device's buffer (but not once the speaker
  // goes away); false when the device is lost.
  bool Write(const std::int16_t* samples, std::size_t count) {
    while (count > 0 && !stop_) {
      const snd_pcm_sframes_t written = alsa_->writei(pcm_, samples, count);
      if (written == -EAGAIN) {
        alsa_->wait(pcm_, 20);
      } else if (written < 0) {
        // A device that ran dry after the last sequence is prepared again here.
        if (alsa_->recover(pcm_, static_cast<int>(written), 1) < 0) return false;
      } else {
        samples += written;
        count -= static_cast<std::size_t>(written);
      }
    }
    return true;
  }

  const std::string device_;         // the audio device's name
  const Alsa* alsa_ = nullptr;       // the library, once loaded
  snd_pcm_t* pcm_ = nullptr;         // the device (the player's thread only)
  unsigned phase_ = 0;               // the wave's position in its cycle, in 1/kSampleRate
  std::mutex mutex_;                 // guards changes_ and the player's waits
  std::condition_variable changed_;  // a tone was asked for, or the speaker goes away
  std::deque<Change> changes_;       // asked for and not yet played (guarded by mutex_)
  std::atomic<bool> stop_{false};    // the speaker goes away (set under mutex_)
  std::thread thread_;
};

#else

// Without the audio library's headers every tone goes to the bell.
class Speaker::Player {
 public:
  explicit Player(const std::string&) {}
  void Play(unsigned) {}
  std::atomic<Output> state{Output::kBell};
};

#endif

Speaker::Speaker(bool use_audio, std::function<void()> bell, std::string device)
    : untried_(use_audio), device_(std::move(device)), bell_(std::move(bell)) {}

Speaker::~Speaker() = default;

Speaker::Output Speaker::Current() const {
  if (player_ != nullptr) return player_->state;
  return untried_ ? Output::kClosed : Output::kBell;
}

void Speaker::Tone(unsigned hertz) {
  const bool starts = hertz != 0 && hertz_ == 0;  // a tone out of silence
  if (starts && untried_) {
    // Loading the audio library and opening the device cost its configuration and a probe of
    // the sound cards: only a program that sounds pays for them.
    untried_ = false;
    if (AudioDeviceMayExist(device_)) player_ = std::make_unique<Player>(device_);
  }
  const Output output = Current();
  if (output == Output::kOpening || output == Output::kAudio) {
    if (hertz != hertz_) player_->Play(hertz);
    // A tone that went to a device still opening is rung for if the device then fails.
    if (starts || output == Output::kAudio) unheard_ = output == Output::kOpening;
  } else {
    if ((starts || unheard_) && bell_) bell_();
    unheard_ = false;
  }
  hertz_ = hertz;
}

}  // namespace quorrand
