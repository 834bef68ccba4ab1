#include "platform/terminal/speaker.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <thread>

namespace quorrand {
namespace {

int SignChanges(const std::vector<std::int16_t>& samples) {
  int changes = 0;
  for (std::size_t i = 1; i < samples.size(); ++i) {
    if ((samples[i] < 0) != (samples[i - 1] < 0)) ++changes;
  }
  return changes;
}

TEST(Speaker, ToneHasItsLengthAndFrequency) {
  struct Case {
    unsigned hertz, rate;
    long microseconds;
  };
  for (const Case& c : {Case{400, 48000, 150000}, Case{300, 48000, 100000},
                        Case{1000, 44100, 250000}, Case{37, 8000, 1000000}}) {
    const auto samples = SynthesizeTone(c.hertz, c.rate, std::chrono::microseconds(c.microseconds));
    const auto expected_length = static_cast<std::size_t>(c.rate * c.microseconds / 1000000);
    EXPECT_EQ(samples.size(), expected_length) << c.hertz << " Hz at " << c.rate;
    // Two zero crossings per cycle.
    const double cycles = c.hertz * static_cast<double>(c.microseconds) / 1e6;
    EXPECT_NEAR(SignChanges(samples), 2 * cycles, 2) << c.hertz << " Hz at " << c.rate;
  }
}

TEST(Speaker, SilenceAndPitchChangeWithoutAJump) {
  const auto silence = SynthesizeTone(0, 48000, std::chrono::milliseconds(10));
  ASSERT_EQ(silence.size(), 480u);
  for (auto sample : silence) ASSERT_EQ(sample, 0);

  // The phase runs on across blocks: 400 Hz made in blocks of 1 ms still has 400 cycles a second.
  SquareWave wave(48000);
  std::vector<std::int16_t> joined;
  for (int block = 0; block < 1000; ++block) {
    std::int16_t part[48];
    wave.Fill(400, part, 48);
    joined.insert(joined.end(), part, part + 48);
  }
  EXPECT_NEAR(SignChanges(joined), 800, 2);
  for (auto sample : joined) ASSERT_EQ(std::abs(sample), SquareWave::kAmplitude);
}

TEST(Speaker, ASequenceKeepsItsTimingHoweverLateItIsPlayed) {
  using std::chrono::milliseconds;
  const ToneSchedule::TimePoint t0{};
  ToneSchedule schedule;
  schedule.Add(0, t0);  // silence outside a sequence asks for nothing
  EXPECT_FALSE(schedule.Busy());
  // The beep: 400 Hz for 150 ms, 300 Hz for 100 ms.
  schedule.Add(400, t0 + milliseconds(10));
  schedule.Add(300, t0 + milliseconds(160));
  schedule.Add(0, t0 + milliseconds(260));
  ASSERT_TRUE(schedule.Busy());
  EXPECT_EQ(schedule.Start(), t0 + milliseconds(10));
  // Played back only now, moment by moment from its start: each tone still has its length.
  struct Step {
    int ms;
    unsigned hertz;
    bool busy;
  };
  for (const Step& step : {Step{10, 400, true}, Step{159, 400, true}, Step{160, 300, true},
                           Step{259, 300, true}, Step{260, 0, false}}) {
    EXPECT_EQ(schedule.At(t0 + milliseconds(step.ms)), step.hertz) << step.ms;
    EXPECT_EQ(schedule.Busy(), step.busy) << step.ms;
  }
  // The next sequence starts at its own first tone.
  schedule.Add(500, t0 + milliseconds(900));
  ASSERT_TRUE(schedule.Busy());
  EXPECT_EQ(schedule.Start(), t0 + milliseconds(900));
  EXPECT_EQ(schedule.At(t0 + milliseconds(905)), 500u);
  EXPECT_TRUE(schedule.Busy());
}

TEST(Speaker, TheMachinesDevicesNeedAPlaybackNode) {
  const std::string dir = ::testing::TempDir() + "/quorrand_dev_snd_" + std::to_string(getpid());
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  const auto touch = [&dir](const char* name) {
    const std::string path = dir + "/" + name;
    close(open(path.c_str(), O_CREAT | O_WRONLY, 0600));
  };
  EXPECT_FALSE(AudioDeviceMayExist("default", dir.c_str()));
  EXPECT_TRUE(AudioDeviceMayExist("null", dir.c_str()));  // a plug-in needs no sound card
  EXPECT_FALSE(AudioDeviceMayExist("hw:0", "/nonexistent/snd"));
  touch("controlC0");
  touch("pcmC0D0c");  // capture only
  EXPECT_FALSE(AudioDeviceMayExist("default", dir.c_str()));
  touch("pcmC0D0p");
  for (const char* device : {"default", "sysdefault", "hw:0,0", "plughw:0"}) {
    EXPECT_TRUE(AudioDeviceMayExist(device, dir.c_str())) << device;
  }
  for (const char* name : {"controlC0", "pcmC0D0c", "pcmC0D0p"}) unlink((dir + "/" + name).c_str());
  rmdir(dir.c_str());
}

// Waits until the speaker has settled on where its tones go.
Speaker::Output Settled(const Speaker& speaker) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (speaker.Current() == Speaker::Output::kOpening &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return speaker.Current();
}

// One beep: two tones, then silence.
void Beep(Speaker& speaker) {
  speaker.Tone(400);
  std::this_thread::sleep_for(std::chrono::milliseconds(15));
  speaker.Tone(300);
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  speaker.Tone(0);
}

TEST(Speaker, BellOncePerBeepWithoutAnAudioDevice) {
  for (bool use_audio : {false, true}) {
    int bells = 0;
    Speaker speaker(
        use_audio, [&bells] { ++bells; }, "no-such-audio-device");
    // Nothing is opened before the first tone.
    EXPECT_EQ(speaker.Current(), use_audio ? Speaker::Output::kClosed : Speaker::Output::kBell);
    Beep(speaker);
    // The first beep went to a device still opening: once it has failed, the next call rings.
    ASSERT_EQ(Settled(speaker), Speaker::Output::kBell);
    speaker.Tone(0);
    EXPECT_EQ(bells, 1) << use_audio;
    Beep(speaker);
    EXPECT_EQ(bells, 2) << use_audio;
  }
}

TEST(Speaker, PlaysOnAnAudioDeviceAndStopsAtOnce) {
  int bells = 0;
  const auto start = std::chrono::steady_clock::now();
  {
    // The audio library's null device takes the samples without a sound card.
    Speaker speaker(
        true, [&bells] { ++bells; }, "null");
    EXPECT_EQ(speaker.Current(), Speaker::Output::kClosed);
    Beep(speaker);  // opens the device
    if (Settled(speaker) != Speaker::Output::kAudio) GTEST_SKIP() << "built without audio";
    Beep(speaker);
    speaker.Tone(440);  // still sounding when the speaker goes away
  }
  EXPECT_EQ(bells, 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

}  // namespace
}  // namespace quorrand
