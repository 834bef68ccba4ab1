#include "platform/terminal/speaker.h"

#include <signal.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#ifdef QUORRAND_HAVE_ALSA
#include <alsa/asoundlib.h>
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

#ifdef QUORRAND_HAVE_ALSA

namespace {

// Audio libraries report trouble on the standard error, which is the program's screen.
void Silent(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

// Plays the current tone on a thread of its own, so that the program never waits for the
// audio device.
struct Speaker::Audio {
  static constexpr unsigned kRate = 48000;
  static constexpr unsigned kLatency = 30000;         // microseconds of sound buffered ahead
  static constexpr std::size_t kBlock = kRate / 200;  // 5 ms of samples per write

  enum class State { kOpening, kReady, kFailed };

  std::mutex mutex;
  std::condition_variable changed;
  unsigned hertz = 0;  // the tone to play (guarded by mutex)
  bool stop = false;   // the player is to end (guarded by mutex)
  std::atomic<State> state{State::kOpening};
  std::string device;  // the audio device's name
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

  void Play(unsigned new_hertz) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      hertz = new_hertz;
    }
    changed.notify_all();
  }

  void Run() {
    snd_lib_error_set_handler(Silent);
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, device.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) {
      state = State::kFailed;
      return;
    }
    if (snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1, kRate, 1,
                           kLatency) < 0) {
      snd_pcm_close(pcm);
      state = State::kFailed;
      return;
    }
    state = State::kReady;
    SquareWave wave(kRate);
    std::int16_t block[kBlock];
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      changed.wait(lock, [this] { return stop || hertz != 0; });
      if (stop) break;
      while (!stop && hertz != 0) {
        const unsigned playing = hertz;
        lock.unlock();
        wave.Fill(playing, block, kBlock);
        std::size_t done = 0;
        while (done < kBlock) {
          const snd_pcm_sframes_t written = snd_pcm_writei(pcm, block + done, kBlock - done);
          if (written == -EAGAIN) {
            snd_pcm_wait(pcm, 20);
          } else if (written < 0) {
            if (snd_pcm_recover(pcm, static_cast<int>(written), 1) < 0) {
              // The device is lost: the bell takes over from here.
              state = State::kFailed;
              snd_pcm_close(pcm);
              return;
            }
          } else {
            done += static_cast<std::size_t>(written);
          }
        }
        lock.lock();
      }
      // Silence at once: what is buffered belongs to the tone that ended.
      snd_pcm_drop(pcm);
      snd_pcm_prepare(pcm);
    }
    lock.unlock();
    snd_pcm_close(pcm);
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
    : bell_(std::move(bell)) {
#ifdef QUORRAND_HAVE_ALSA
  if (use_audio) audio_ = std::make_unique<Audio>(device);
#else
  (void)use_audio;
  (void)device;
#endif
}

Speaker::~Speaker() = default;

Speaker::Output Speaker::Current() const {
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
  const bool audio_ready = audio_ != nullptr && audio_->state == Audio::State::kReady;
  if (audio_ready) {
    audio_->Play(hertz);
  } else if (hertz != 0 && hertz_ == 0 && bell_) {
    bell_();
  }
  hertz_ = hertz;
}

}  // namespace quorrand
