// Faults of the file system and of memory during a search: each ends the program on the
// run-time error report with the fault's status, and leaves the directory as it was, without
// the work file and with the user's own files untouched.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>

#include "support/directory_contents.h"
#include "support/program_runs.h"
#include "support/test_devices.h"
#include "windows/window_stack.h"

namespace quorrand {
namespace {

using testing::TestDevices;

using testing::Contents;
using testing::ReadAll;

using testing::PassAboutPages;
using testing::RunQuorrand;

// A user's file that the program must leave alone.
void PutUserFile(const std::string& dir) {
  std::ofstream(dir + "/readme.txt", std::ios::binary) << "my own notes\r\n\x1a";
}

// Dismisses the about pages, chooses a file, runs `before_search` in the menu, searches, and
// has one key for the report.
void ScriptSearch(
    TestDevices& dev, std::function<void()> before_search = [] {}) {
  PassAboutPages(dev);
  dev.Type("freadme\rtxt\r");
  dev.Check([before_search](TestDevices&) { before_search(); });
  dev.Type("s");
  dev.Type("x");
}

// The screen after the run shows the run-time error report for `code`, and nothing of a
// normal end.
void ExpectReport(const std::string& screen, int code) {
  EXPECT_NE(screen.find("Program Terminated by Run-Time Error!"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Error Code    - " + std::to_string(code) + " "), std::string::npos)
      << screen;
  EXPECT_EQ(screen.find("Hey, thanks"), std::string::npos) << screen;
}

TEST(FileFaults, AFullDiskEndsWithError101) {
  // A small file system of its own, filled up by a user's file before the search.
  const std::string folder = testing::MakeScratchFolder("quorrand-full-");
  ASSERT_FALSE(folder.empty()) << std::strerror(errno);
  const char* path = folder.c_str();
  if (mount("tmpfs", path, "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") != 0) {
    const int error = errno;
    rmdir(path);
    GTEST_SKIP() << "a full disk needs a tmpfs of its own, which only root can mount ("
                 << std::strerror(error) << ")";
  }
  struct Unmount {
    const char* path;
    ~Unmount() {
      umount2(path, MNT_DETACH);
      rmdir(path);
    }
  } unmount{path};
  {
    const int fd = open((std::string(path) + "/filler.dat").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    const std::string block(4096, 'F');
    while (write(fd, block.data(), block.size()) > 0) {
    }
    EXPECT_EQ(errno, ENOSPC);
    close(fd);
  }
  const auto before = Contents(path);

  struct DevicesOnFullDisk : TestDevices {
    int directory = -1;
    int WorkDirectory() override { return directory; }
  } dev;
  dev.directory = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(dev.directory, 0);
  ScriptSearch(dev);
  EXPECT_EQ(RunQuorrand(dev), 101);
  close(dev.directory);
  ExpectReport(dev.ScreenText(), 101);
  EXPECT_EQ(Contents(path), before);
}

// Runs the program in a child process; returns the child's exit status (-1 when it did not
// exit) and puts the last screen into `screen`.
int RunInChild(TestDevices& dev, std::string& screen) {
  int status = -1;
  screen = testing::InChildProcess(
      [&](std::string& out) {
        int run_status = 200;
        try {
          run_status = RunQuorrand(dev);
        } catch (...) {
        }
        out = dev.ScreenText();
        return run_status;
      },
      status);
  return status;
}

// Lowers the soft limit of `resource` to `value`.
void Limit(int resource, rlim_t value) {
  rlimit limit{};
  getrlimit(resource, &limit);
  limit.rlim_cur = value;
  if (setrlimit(resource, &limit) != 0) std::abort();
}

// Allows `spare` more open descriptors than are open now.
void LimitDescriptors(int spare) {
  const int lowest_free = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (lowest_free < 0) std::abort();
  close(lowest_free);
  Limit(RLIMIT_NOFILE, static_cast<rlim_t>(lowest_free + spare));
}

TEST(FileFaults, ResourceLimitsEndOnTheReport) {
  struct Case {
    const char* name;
    std::function<void()> limit;
    int code;
  } cases[] = {
      // The work file cannot be created at all.
      {"no descriptor left", [] { LimitDescriptors(0); }, 4},
      // It is created, but the writer of the first pass finds no descriptor left beside the
      // reader; the file made so far must go.
      {"one descriptor left", [] { LimitDescriptors(1); }, 4},
      // Writing stops at the file-size limit: an error of its own, not the end of the process.
      {"no file size allowed", [] { Limit(RLIMIT_FSIZE, 0); }, 101},
      {"half the header allowed", [] { Limit(RLIMIT_FSIZE, 10); }, 101},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestDevices dev;
    PutUserFile(dev.Directory());
    const auto before = Contents(dev.Directory());
    // The limit comes in the menu, so that it meets the search and nothing before it (the
    // sanitizers' first check of each type needs a descriptor of its own).
    ScriptSearch(dev, c.limit);
    std::string screen;
    EXPECT_EQ(RunInChild(dev, screen), c.code);
    ExpectReport(screen, c.code);
    EXPECT_EQ(Contents(dev.Directory()), before);
  }
}

TEST(FileFaults, AnExhaustedHeapDuringTheSearchEndsWithError203) {
  TestDevices dev;
  // Room for the menu and the "NOW SEARCHING" window, but not for the beer window.
  dev.heap_capacity = SaveAreaSize(3, 72, 2) + SaveAreaSize(4, 19, 2) + SaveAreaSize(8, 52, 2) - 1;
  PutUserFile(dev.Directory());
  const auto before = Contents(dev.Directory());
  ScriptSearch(dev);
  EXPECT_EQ(RunQuorrand(dev), 203);
  ExpectReport(dev.ScreenText(), 203);
  // The report lifted the screen by eight rows: the searching window's second line is on
  // row 1 now.
  EXPECT_NE(dev.Row(1).find("for your file"), std::string::npos) << dev.ScreenText();
  EXPECT_EQ(Contents(dev.Directory()), before);
}

}  // namespace
}  // namespace quorrand
