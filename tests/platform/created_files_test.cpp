#include "platform/created_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/exits.h"
#include "platform/program_runner.h"
#include "platform/text_file.h"
#include "support/directory_contents.h"
#include "support/test_devices.h"

namespace quorrand {
namespace {

using testing::TestDevices;

namespace fs = std::filesystem;

void Create(const std::string& name) {
  TextFile f;
  FileBind(f, name);
  FileCreate(f);
  FileClose(f);
}

TEST(CreatedFiles, SignalSafeDeletionRemovesOnlyTheFilesWeCreated) {
  TestDevices dev;
  const fs::path ours = fs::path(dev.Directory()) / "ours.tmp";
  const fs::path replaced = fs::path(dev.Directory()) / "replaced.tmp";
  RunProgram(dev, [&] {
    Create("ours.tmp");
    Create("replaced.tmp");
    // Someone else's file now stands under the second name (ours lives on under another
    // name, so that the new file cannot reuse its inode).
    fs::create_hard_link(replaced, fs::path(dev.Directory()) / "kept.tmp");
    fs::remove(replaced);
    std::ofstream(replaced) << "theirs";
    DeleteCreatedFiles();
    Terminate(0);
  });
  EXPECT_FALSE(fs::exists(ours));
  EXPECT_EQ(testing::ReadAll(replaced), "theirs");
}

TEST(CreatedFiles, AFileTheTableCannotRecordIsNotCreated) {
  TestDevices dev;
  const fs::path dir = dev.Directory();
  const int status = RunProgram(dev, [] {
    for (std::size_t i = 0; i < kCreatedFilesCapacity; ++i) Create("f" + std::to_string(i));
    // Full: a file of ours can still be emptied, and a deleted one makes room.
    Create("f0");
    TextFile f;
    FileBind(f, "f1");
    FileDelete(f);
    Create("room.tmp");
    Create("over.tmp");
  });
  EXPECT_EQ(status, kTooManyOpenFiles);
  EXPECT_FALSE(fs::exists(dir / "over.tmp"));
  // Everything recorded went with the abnormal end.
  EXPECT_TRUE(fs::is_empty(dir));
}

TEST(CreatedFiles, ANameTooLongToRecordIsNotCreated) {
  // Names the system accepts (each part under its own limit) on both sides of the table's.
  const std::string folder(200, 'd');
  struct Case {
    std::size_t length;
    int status;
  } cases[] = {{kCreatedNameLimit, 7}, {kCreatedNameLimit + 1, kPathNotFound}};
  for (const Case& c : cases) {
    TestDevices dev;
    const fs::path dir = fs::path(dev.Directory()) / folder;
    fs::create_directory(dir);
    const std::string name = folder + "/" + std::string(c.length - folder.size() - 1, 'n');
    EXPECT_EQ(RunProgram(dev,
                         [&] {
                           Create(name);
                           EXPECT_TRUE(fs::exists(fs::path(dev.Directory()) / name));
                           Terminate(7);
                         }),
              c.status)
        << c.length;
    // Recorded in full, the created file went with the abnormal end.
    EXPECT_TRUE(fs::is_empty(dir)) << c.length;
  }
}

}  // namespace
}  // namespace quorrand
