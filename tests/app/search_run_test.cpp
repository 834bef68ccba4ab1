#include "app/search_run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/directory_contents.h"
#include "support/program_runs.h"
#include "support/resource_limits.h"
#include "support/screen_text.h"
#include "support/test_devices.h"

namespace quorrand {
namespace {

using testing::LimitGuard;
using testing::LowestFreeDescriptor;
using testing::TestDevices;
using testing::TextAt;

using testing::ReadAll;

using testing::PassAboutPages;
using testing::RunQuorrand;

void ScriptOneSearch(HeadlessDevices& dev) {
  PassAboutPages(dev);
  dev.Type("fa\rb\r");
  dev.Type("s");
}

TEST(SearchRun, ShowsBothWindowsWhileTheWorkFileIsChurned) {
  // The search draws before the file work: what the terminal got last before the found window
  // is the two windows with the beer plea.
  struct Recorder : TestDevices {
    VideoState seen_before_found;
    void Present(const VideoState& video) override {
      TestDevices::Present(video);
      if (ScreenText().find("NOW SEARCHING") != std::string::npos &&
          ScreenText().find("I FOUND IT!!!") == std::string::npos) {
        seen_before_found = video;
      }
    }
  } dev;
  ScriptOneSearch(dev);
  dev.Type("x");
  dev.Key(kKeyEsc);
  EXPECT_EQ(RunQuorrand(dev), 0);
  EXPECT_EQ(TextAt(dev.seen_before_found, 8, 33, 13), "NOW SEARCHING");
  EXPECT_EQ(TextAt(dev.seen_before_found, 9, 33, 13), "for your file");
  EXPECT_EQ(TextAt(dev.seen_before_found, 13, 48, 17), "Plug for Beerware");
  EXPECT_EQ(TextAt(dev.seen_before_found, 19, 17, 43),
            "of our work by sending us beer.  Thank you.");
}

TEST(SearchRun, AUsersOwnFileAndALinkOfThatNameSurvive) {
  for (bool link : {false, true}) {
    TestDevices dev;
    const std::string work = dev.Directory() + "/quorrand.lbr";
    const std::string victim = dev.Directory() + "/victim.txt";
    { std::ofstream(victim) << "precious"; }
    if (link) {
      ASSERT_EQ(symlink(victim.c_str(), work.c_str()), 0);
    } else {
      std::ofstream(work) << "mine";
    }
    ScriptOneSearch(dev);
    dev.Check([](TestDevices& d) { EXPECT_EQ(TextAt(d.Shown(), 11, 33, 13), "I FOUND IT!!!"); });
    dev.Type("x");
    dev.Key(kKeyEsc);
    EXPECT_EQ(RunQuorrand(dev), 0) << link;
    EXPECT_EQ(ReadAll(victim), "precious");
    struct stat info;
    ASSERT_EQ(lstat(work.c_str(), &info), 0);
    EXPECT_EQ(S_ISLNK(info.st_mode), link);
    if (!link) {
      EXPECT_EQ(ReadAll(work), "mine");
    }
  }
}

TEST(SearchRun, ADirectoryOfThatNameSurvives) {
  TestDevices dev;
  const std::string work = dev.Directory() + "/quorrand.lbr";
  ASSERT_EQ(mkdir(work.c_str(), 0755), 0);
  ScriptOneSearch(dev);
  dev.Type("x");
  dev.Key(kKeyEsc);
  EXPECT_EQ(RunQuorrand(dev), 0);
  struct stat info;
  ASSERT_EQ(lstat(work.c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
}

// The search keeps its windows up while the disk works: the plea is readable for about two
// seconds of the clock.
TEST(SearchRun, ThePleaStaysUpWhileTheDiskWorksForAboutTwoSeconds) {
  struct Recorder : TestDevices {
    bool plea_shown = false;   // the last frame shows the plea
    bool plea_gone = false;    // a frame after it no longer does
    long waited = 0;           // microseconds waited while the plea was shown
    void Present(const VideoState& video) override {
      TestDevices::Present(video);
      const bool shown = ScreenText().find("Plug for Beerware") != std::string::npos;
      if (plea_shown && !shown) plea_gone = true;
      plea_shown = shown;
    }
    WaitEnd Sleep(std::chrono::microseconds length) override {
      if (plea_shown) waited += static_cast<long>(length.count());
      return TestDevices::Sleep(length);
    }
  } dev;
  ScriptOneSearch(dev);
  dev.Type("x");
  dev.Key(kKeyEsc);
  EXPECT_EQ(RunQuorrand(dev), 0);
  EXPECT_TRUE(dev.plea_gone);
  EXPECT_GE(dev.waited, 1500000);
  EXPECT_LE(dev.waited, 3000000);
}

TEST(SearchRun, ABreakDuringTheDiskWorkEndsTheRunAtOnceWithoutTheWorkFile) {
  struct BreakInTheSearch : TestDevices {
    int waits = 0;             // disk waits of the search so far
    bool after_break = false;  // a wait came after the break
    WaitEnd Sleep(std::chrono::microseconds length) override {
      const WaitEnd end = TestDevices::Sleep(length);
      if (ScreenText().find("Plug for Beerware") == std::string::npos) return end;
      after_break = after_break || waits == 3;
      if (++waits == 3) RequestBreak();
      return end;
    }
  } dev;
  ScriptOneSearch(dev);
  dev.Check([](TestDevices& d) {
    EXPECT_NE(d.ScreenText().find("Program Terminated by Operator !"), std::string::npos);
  });
  dev.Type("x");
  EXPECT_EQ(RunQuorrand(dev), 255);
  EXPECT_EQ(dev.waits, 3);
  EXPECT_FALSE(dev.after_break);
  EXPECT_TRUE(std::filesystem::is_empty(dev.Directory()));
}

// The reader of the work file cannot be opened once the header is written: the file has
// vanished, or no descriptor is left for the reader.
struct UnreadableWorkFile : TestDevices {
  explicit UnreadableWorkFile(bool vanishes) : vanish(vanishes) {}
  bool vanish;        // the file vanishes, else the descriptors run out
  bool done = false;  // the file went, or the descriptors ran out
  std::optional<LimitGuard> no_descriptors;
  std::vector<std::string> screens_at_long_waits;  // the screen at every wait of a second or more
  bool TakeBreak() override {
    const std::string work = Directory() + "/quorrand.lbr";
    if (!done && ReadAllIfAny(work) == "%#@%@&%@&%&$%@&@%&\r\n") {
      if (vanish) {
        done = unlink(work.c_str()) == 0;
      } else {
        no_descriptors.emplace(RLIMIT_NOFILE, LowestFreeDescriptor());
        done = true;
      }
    }
    return TestDevices::TakeBreak();
  }
  WaitEnd Sleep(std::chrono::microseconds length) override {
    if (length >= std::chrono::seconds(1)) {
      no_descriptors.reset();
      screens_at_long_waits.push_back(ScreenText());
    }
    return TestDevices::Sleep(length);
  }
  static std::string ReadAllIfAny(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0 ? ReadAll(path) : std::string();
  }
};

TEST(SearchRun, AReaderThatCannotBeOpenedIsReportedForASecondAndTheWorkFileGoes) {
  for (bool vanish : {true, false}) {
    SCOPED_TRACE(vanish ? "the work file vanished" : "no descriptor left");
    UnreadableWorkFile dev(vanish);
    ScriptOneSearch(dev);
    dev.Check([](TestDevices& d) {
      EXPECT_EQ(TextAt(d.Shown(), 11, 33, 13), "I FOUND IT!!!");
      EXPECT_EQ(d.ScreenText().find("FATAL ERROR"), std::string::npos);  // gone with the window
    });
    dev.Type("x");  // no Esc: the program ends by itself after the found window
    EXPECT_EQ(RunQuorrand(dev), 0);
    EXPECT_TRUE(dev.done);
    // The report stays for a second, and the file this run made is gone by then.
    ASSERT_EQ(dev.screens_at_long_waits.size(), 1u);
    EXPECT_NE(dev.screens_at_long_waits[0].find("FATAL ERROR"), std::string::npos);
    EXPECT_NE(dev.screens_at_long_waits[0].find("QUORRAND.LBR Bad or Missing."), std::string::npos)
        << dev.screens_at_long_waits[0];
    EXPECT_TRUE(std::filesystem::is_empty(dev.Directory()));
    EXPECT_EQ(dev.KeysLeft(), 0u);
    EXPECT_EQ(dev.Row(1).substr(0, 20), "Hey, thanks for usin");
  }
}

}  // namespace
}  // namespace quorrand
