#include "app/search_run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "support/directory_contents.h"
#include "support/program_runs.h"
#include "support/screen_text.h"
#include "support/test_devices.h"

namespace quorrand {
namespace {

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

// The work file vanishes right after it was first written, before the first pass reads it.
struct VanishingWorkFile : TestDevices {
  bool removed = false;
  bool TakeBreak() override {
    const std::string work = Directory() + "/quorrand.lbr";
    if (!removed && ReadAllIfAny(work) == "%#@%@&%@&%&$%@&@%&\r\n") {
      removed = unlink(work.c_str()) == 0;
    }
    return TestDevices::TakeBreak();
  }
  static std::string ReadAllIfAny(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0 ? ReadAll(path) : std::string();
  }
};

TEST(SearchRun, AReaderThatCannotBeOpenedReportsAndEndsAfterTheFoundWindow) {
  VanishingWorkFile dev;
  ScriptOneSearch(dev);
  dev.Check([](TestDevices& d) {
    EXPECT_EQ(TextAt(d.Shown(), 11, 33, 13), "I FOUND IT!!!");
    EXPECT_EQ(d.ScreenText().find("FATAL ERROR"), std::string::npos);  // gone with the window
  });
  dev.Type("x");  // no Esc: the program ends by itself after the found window
  EXPECT_EQ(RunQuorrand(dev), 0);
  EXPECT_TRUE(dev.removed);
  EXPECT_EQ(dev.KeysLeft(), 0u);
  EXPECT_EQ(dev.Row(1).substr(0, 20), "Hey, thanks for usin");
}

}  // namespace
}  // namespace quorrand
