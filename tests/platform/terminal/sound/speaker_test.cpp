#include "platform/terminal/sound/speaker.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace quorrand {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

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
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  while (speaker.Current() == Speaker::Output::kOpening && Clock::now() < deadline) {
    std::this_thread::sleep_for(milliseconds(2));
  }
  return speaker.Current();
}

// A short beep: two tones, then silence.
void Beep(Speaker& speaker) {
  speaker.Tone(400);
  std::this_thread::sleep_for(milliseconds(15));
  speaker.Tone(300);
  std::this_thread::sleep_for(milliseconds(10));
  speaker.Tone(0);
}

bool AudioLibraryMapped() {
  std::ifstream maps("/proc/self/maps");
  const std::string text{std::istreambuf_iterator<char>(maps), std::istreambuf_iterator<char>()};
  return text.find("libasound") != std::string::npos;
}

// Runs before the other tests that open a device, which leave the library mapped.
TEST(Speaker, TheAudioLibraryIsLoadedAtTheFirstTone) {
  if (AudioLibraryMapped()) GTEST_SKIP() << "loaded by an earlier test in this process";
  {
    // Over a remote login the tones go to the bell and nothing is loaded, ever.
    Speaker remote(
        false, [] {}, "null");
    Beep(remote);
    EXPECT_FALSE(AudioLibraryMapped());
  }
  Speaker speaker(
      true, [] {}, "null");
  speaker.Tone(0);  // silence is not a tone
  EXPECT_EQ(speaker.Current(), Speaker::Output::kClosed);
  EXPECT_FALSE(AudioLibraryMapped());
  Beep(speaker);
  if (Settled(speaker) != Speaker::Output::kAudio) GTEST_SKIP() << "no audio library";
  EXPECT_TRUE(AudioLibraryMapped());
}

TEST(Speaker, BellOncePerBeepWithoutAnAudioDevice) {
  for (bool use_audio : {false, true}) {
    int bells = 0;
    Speaker speaker(
        use_audio, [&bells] { ++bells; }, "no-such-audio-device");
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

// Seconds of a square wave of `hertz` in `samples`: the samples in half-cycles of its length.
double SecondsOf(unsigned hertz, const std::vector<std::int16_t>& samples) {
  const double half_cycle = Speaker::kSampleRate / (2.0 * hertz);
  std::size_t count = 0;
  for (std::size_t i = 0, end; i < samples.size(); i = end) {
    for (end = i + 1; end < samples.size() && samples[end] == samples[i];) ++end;
    if (samples[i] != 0 && std::abs(static_cast<double>(end - i) - half_cycle) <= 1) {
      count += end - i;
    }
  }
  return static_cast<double>(count) / Speaker::kSampleRate;
}

TEST(Speaker, EachToneLastsAsLongAsItSoundedHoweverLateTheDeviceOpens) {
  {
    Speaker probe(
        true, [] {}, "null");
    Beep(probe);
    if (Settled(probe) != Speaker::Output::kAudio) GTEST_SKIP() << "no audio library";
  }
  // The audio library's file device writes the samples to a pipe, and cannot open until
  // something reads it.
  const std::string pipe = ::testing::TempDir() + "/quorrand_tones_" + std::to_string(getpid());
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  // What each tone should last, between the calls that began and ended it: from the end of
  // the one to the start of the other at least, from start to end at most.
  struct Sounded {
    unsigned hertz;
    Clock::duration least, most;
  };
  std::vector<Sounded> sounded;
  unsigned sounding = 0;
  Clock::time_point before, after;  // around the call that began the tone now sounding
  const auto tone = [&](Speaker& speaker, unsigned hertz) {
    const auto called = Clock::now();
    speaker.Tone(hertz);
    const auto returned = Clock::now();
    if (sounding != 0) sounded.push_back({sounding, called - after, returned - before});
    sounding = hertz;
    before = called;
    after = returned;
  };
  int bells = 0;
  std::optional<Speaker> speaker;
  speaker.emplace(
      true, [&bells] { ++bells; }, "file:FILE=" + pipe + ",FORMAT=raw");
  // Nothing here may end the test before the pipe is read: the speaker would wait for ever
  // for its device.
  tone(*speaker, 400);
  std::this_thread::sleep_for(milliseconds(150));
  tone(*speaker, 300);
  std::this_thread::sleep_for(milliseconds(100));
  tone(*speaker, 0);
  EXPECT_EQ(speaker->Current(), Speaker::Output::kOpening);
  tone(*speaker, 440);  // still sounding when the speaker goes away
  std::string bytes;
  std::thread reader([&pipe, &bytes] {
    const int fd = open(pipe.c_str(), O_RDONLY);
    char buffer[4096];
    for (ssize_t got; fd >= 0 && (got = read(fd, buffer, sizeof buffer)) > 0;) {
      bytes.append(buffer, static_cast<std::size_t>(got));
    }
    close(fd);
  });
  if (Settled(*speaker) != Speaker::Output::kAudio) {
    ADD_FAILURE() << "the file device did not open";
    close(open(pipe.c_str(), O_RDWR));  // lets the reader go
  }
  std::this_thread::sleep_for(milliseconds(500));
  const auto going = Clock::now();
  speaker.reset();
  const auto gone = Clock::now();
  reader.join();
  unlink(pipe.c_str());
  EXPECT_EQ(bells, 0);
  // The speaker going away does not wait for the tone to end (it never would).
  EXPECT_LT(gone - going, std::chrono::seconds(5));

  std::vector<std::int16_t> samples(bytes.size() / 2);
  std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  // Rendered in blocks of a few milliseconds, the boundaries of a tone move by one at most.
  const double slack = 0.010;
  const auto seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
  ASSERT_EQ(sounded.size(), 2u);
  for (const Sounded& s : sounded) {
    const double played = SecondsOf(s.hertz, samples);
    EXPECT_GE(played, seconds(s.least) - slack) << s.hertz << " Hz";
    EXPECT_LE(played, seconds(s.most) + slack) << s.hertz << " Hz";
  }
  // The last tone is played until the speaker goes away, and no further.
  EXPECT_GT(SecondsOf(440, samples), 0);
  EXPECT_LE(SecondsOf(440, samples), seconds(gone - before) + slack);
}

}  // namespace
}  // namespace quorrand
