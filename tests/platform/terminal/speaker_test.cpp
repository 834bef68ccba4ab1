#include "platform/terminal/speaker.h"

#include <gtest/gtest.h>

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
    ASSERT_EQ(Settled(speaker), Speaker::Output::kBell);
    Beep(speaker);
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
    if (Settled(speaker) != Speaker::Output::kAudio) GTEST_SKIP() << "built without audio";
    Beep(speaker);
    speaker.Tone(440);  // still sounding when the speaker goes away
  }
  EXPECT_EQ(bells, 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

}  // namespace
}  // namespace quorrand
