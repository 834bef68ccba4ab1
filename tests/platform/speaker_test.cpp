#include "platform/speaker.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace quorrand
