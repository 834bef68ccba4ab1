/*
 * Runs small program bodies through RunProgram, each test with its own TestDevices, and checks
 * what the text file operations leave behind. Relative names bound in a body are found under the
 * device's Directory(), where the tests prepare files beforehand and read them back afterwards. A
 * body ends by calling Terminate or by an operation that fails, and RunProgram returns the
 * resulting status. Other results leave the body through variables captured by reference, or
 * through the global FaultAddress.
 */
#include "platform/text_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/exits.h"
#include "platform/program_runner.h"
#include "support/resource_limits.h"
#include "support/test_devices.h"

namespace quorrand {
namespace {

using testing::LimitGuard;
using testing::LowestFreeDescriptor;
using testing::TestDevices;

namespace fs = std::filesystem;

// Binary mode keeps CR LF pairs as they are on disk. A file that cannot be opened reads as an
// empty string, so a missing file has to be told from an empty one with fs::exists.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The temporary stream is destroyed at the end of the statement, so the bytes are flushed and the
// file is closed before the function returns. An existing file is truncated first.
void WriteAll(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The iterator holds a descriptor of its own while it walks the directory, and that one is counted
// too. Only the difference between two calls means something.
std::size_t OpenDescriptors() {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator("/proc/self/fd"), {}));
}

TEST(TextFile, WritesCrLfLinesAndRightAlignedNumbersAndReadsThemBack) {
  // The width is a minimum: 42 in 5 columns gets three blanks, 123456 in 3 is written whole, and a
  // width of 0 or -3 adds nothing. INT32_MIN has no positive counterpart in 32 bits, so a
  // conversion that simply negated its input would go wrong on it.
  struct Number {
    std::int32_t value;
    int width;
    const char* text;
  } numbers[] = {
      {42, 5, "   42"}, {123456, 3, "123456"},         {-7, 0, "-7"}, {-7, 4, "  -7"},
      {0, 0, "0"},      {INT32_MIN, 0, "-2147483648"}, {5, -3, "5"},
  };
  TestDevices dev;
  std::vector<std::string> lines;
  const int status = RunProgram(dev, [&] {
    TextFile out;
    FileBind(out, "out.txt");
    FileCreate(out);
    FileWrite(out, "head");
    FileWrite(out, '!');
    FileEndLine(out);
    for (const Number& n : numbers) {
      FileWrite(out, n.value, n.width);
      FileEndLine(out);
    }
    // Closed before the same name is opened again, so that the reader below meets a finished file.
    FileClose(out);

    TextFile in;
    FileBind(in, "out.txt");
    FileOpenRead(in);
    EXPECT_EQ(IOStatus(), 0);
    while (!FileAtEnd(in)) lines.push_back(FileReadLine(in));
    FileClose(in);
    Terminate(0);
  });
  EXPECT_EQ(status, 0);
  // Built in two forms from the same table: the raw bytes with CR LF for the file on disk, and the
  // bare lines for what FileReadLine returns.
  std::string expected = "head!\r\n";
  std::vector<std::string> expected_lines = {"head!"};
  for (const Number& n : numbers) {
    expected += std::string(n.text) + "\r\n";
    expected_lines.push_back(n.text);
  }
  EXPECT_EQ(ReadAll(fs::path(dev.Directory()) / "out.txt"), expected);
  EXPECT_EQ(lines, expected_lines);
}

TEST(TextFile, ReadLineKeepsItsLimitSkipsTheRestAndStopsAtCtrlZ) {
  TestDevices dev;
  // The first line's CR is the last byte of a read-ahead piece, its LF the first of the next.
  const std::string first(4095, 'x');
  // After the long line come a short line, a line over the limit of 3 that ends in a lone LF, a
  // lone CR between xy and z, and a Ctrl-Z with text behind it that must never be returned.
  const std::string data = first + "\r\nab\r\ncdefgh\nxy\rz\r\n\x1A" + "after the end\r\n";
  WriteAll(fs::path(dev.Directory()) / "in.txt", data);
  std::vector<std::string> lines;
  bool at_end_after = false;
  RunProgram(dev, [&] {
    TextFile in;
    FileBind(in, "in.txt");
    FileOpenRead(in);
    // ASSERT_EQ returns from the lambda only, so the checks after RunProgram still run.
    ASSERT_EQ(IOStatus(), 0);
    while (!FileAtEnd(in)) lines.push_back(FileReadLine(in, 3));
    lines.push_back(FileReadLine(in, 3));  // at the Ctrl-Z: nothing, and it stays there
    at_end_after = FileAtEnd(in);
    FileClose(in);
    Terminate(0);
  });
  // One entry for each line, cut to 3 characters: "cdefgh" gives "cde" and "fgh" is dropped, not
  // returned as the next line. The lone CR splits "xy" from "z". The last entry is the extra read
  // made at the Ctrl-Z.
  EXPECT_EQ(lines, (std::vector<std::string>{"xxx", "ab", "cde", "xy", "z", ""}));
  EXPECT_TRUE(at_end_after);
}

TEST(TextFile, FailuresEndTheRunWithTheirStatusAndLeaveOtherFilesAlone) {
  // Every case starts with the user's own file "mine.txt" and a link "link" to it.
  struct Case {
    const char* name;
    int status;
    // None of the bodies calls Terminate: the last call in each is the one that has to end the run
    // with `status`.
    std::function<void()> body;
    std::function<void(const fs::path&)> prepare = {};  // more in the directory before the run
  } cases[] = {
      {"create over a directory", kAccessDenied,
       [] {
         TextFile f;
         FileBind(f, "w.tmp");
         FileCreate(f);
       },
       [](const fs::path& d) { fs::create_directory(d / "w.tmp"); }},
      {"create over the user's file", kAccessDenied,
       [] {
         TextFile f;
         FileBind(f, "mine.txt");
         FileCreate(f);
       }},
      {"create over a link", kAccessDenied,
       [] {
         // The link leads to mine.txt, so a create that followed it would empty the user's file.
         TextFile f;
         FileBind(f, "link");
         FileCreate(f);
       }},
      {"create over a dangling link", kAccessDenied,
       [] {
         TextFile f;
         // The target does not exist, so a create that followed the link would make a new file
         // called "nowhere"; the loop below checks that none appeared.
         FileBind(f, "dangling");
         FileCreate(f);
       },
       [](const fs::path& d) { fs::create_symlink(d / "nowhere", d / "dangling"); }},
      {"delete the user's file", kAccessDenied,
       [] {
         TextFile f;
         FileBind(f, "mine.txt");
         FileDelete(f);
       }},
      {"delete a link", kAccessDenied,
       [] {
         TextFile f;
         FileBind(f, "link");
         FileDelete(f);
       }},
      {"delete an open file", kAccessDenied,
       [] {
         TextFile f;
         FileBind(f, "w.tmp");
         FileCreate(f);
         // The file was created in this same run, so it is refused for being open and not for
         // belonging to the user.
         FileDelete(f);
       }},
      {"delete a missing file", kFileNotFound,
       [] {
         TextFile f;
         FileBind(f, "missing.tmp");
         FileDelete(f);
       }},
      {"create below a regular file", kPathNotFound,
       [] {
         TextFile f;
         // Here a component of the path is a file, and in the next case it is missing. Both count
         // as a bad path, unlike a missing last component, which gives kFileNotFound above.
         FileBind(f, "mine.txt/w.tmp");
         FileCreate(f);
       }},
      {"create in a missing directory", kPathNotFound,
       [] {
         TextFile f;
         FileBind(f, "nodir/w.tmp");
         FileCreate(f);
       }},
      {"write to a closed file", kFileNotOpen,
       [] {
         TextFile f;
         FileBind(f, "w.tmp");
         FileWrite(f, "x");
       }},
      {"close a closed file", kFileNotOpen,
       [] {
         TextFile f;
         FileBind(f, "w.tmp");
         FileClose(f);
       }},
      {"read a closed file", kFileNotOpen,
       [] {
         TextFile f;
         // No name was bound either, and the status is still the one for a file that is not open.
         FileAtEnd(f);
       }},
      {"read a file open for output", kFileNotOpenForInput,
       [] {
         TextFile f;
         FileBind(f, "w.tmp");
         FileCreate(f);
         FileReadLine(f);
       }},
      {"write a file open for input", kFileNotOpenForOutput,
       [] {
         TextFile f;
         FileBind(f, "mine.txt");
         // Reading the user's file is allowed; it is the write after it that has to fail.
         FileOpenRead(f);
         FileEndLine(f);
       }},
  };
  for (const Case& c : cases) {
    // Each case needs a fresh directory: create_symlink throws when the name is already there, and
    // leftovers of one case would upset the checks of the next.
    TestDevices dev;
    const fs::path dir = dev.Directory();
    WriteAll(dir / "mine.txt", "keep\r\n");
    fs::create_symlink(dir / "mine.txt", dir / "link");
    if (c.prepare) c.prepare(dir);
    EXPECT_EQ(RunProgram(dev, c.body), c.status) << c.name;
    EXPECT_FALSE(FaultAddress.IsNil()) << c.name;
    EXPECT_EQ(ReadAll(dir / "mine.txt"), "keep\r\n") << c.name;
    EXPECT_TRUE(fs::is_symlink(dir / "link")) << c.name;
    EXPECT_FALSE(fs::exists(dir / "nowhere")) << c.name;
    // A file the failed run created is gone with it.
    EXPECT_FALSE(fs::is_regular_file(dir / "w.tmp")) << c.name;
  }
}

void CloseUnopenedHere() {
  TextFile f;
  FileClose(f);
}

// Fails with the same status as CloseUnopenedHere but from another calling place, which is what
// the fault address has to show. The extra FileBind also keeps the two bodies from being
// identical.
void CloseUnopenedThere() {
  TextFile f;
  FileBind(f, "never.tmp");
  FileClose(f);
}

TEST(TextFile, FaultAddressNamesTheCallerOfTheFailedOperation) {
  std::vector<FarAddress> seen;
  // The first body runs again as the third, so equal addresses show that the value depends on the
  // calling place and not on the run.
  for (auto body : {CloseUnopenedHere, CloseUnopenedThere, CloseUnopenedHere}) {
    TestDevices dev;
    EXPECT_EQ(RunProgram(dev, body), kFileNotOpen);
    // Copied after each run, because the next failing run sets FaultAddress anew.
    seen.push_back(FaultAddress);
  }
  EXPECT_FALSE(seen[0].IsNil());
  EXPECT_NE(seen[0], seen[1]);
  EXPECT_EQ(seen[0], seen[2]);
}

TEST(TextFile, OpenReadLeavesItsStatusForIOStatusAndTheRunGoesOn) {
  TestDevices dev;
  // On Linux a directory can be opened for reading without an error, so the refusal has to come
  // from looking at what was opened.
  fs::create_directory(fs::path(dev.Directory()) / "adir");
  std::vector<int> statuses;
  EXPECT_EQ(RunProgram(dev,
                       [&] {
                         TextFile f;
                         FileBind(f, "missing.txt");
                         FileOpenRead(f);
                         statuses.push_back(IOStatus());
                         // Reading the status clears it: the first call gives kFileNotFound, the
                         // second 0.
                         statuses.push_back(IOStatus());
                         // Counted after the first failed open, so a descriptor left over from
                         // opening the directory would show as one more.
                         const std::size_t descriptors = OpenDescriptors();
                         FileBind(f, "adir");
                         FileOpenRead(f);
                         statuses.push_back(IOStatus());
                         // The directory was opened to be looked at, and closed again.
                         EXPECT_EQ(OpenDescriptors(), descriptors);
                         FileBind(f, "missing.txt");
                         FileOpenRead(f);  // left for the next run to find reset
                         Terminate(0);
                       }),
            0);
  EXPECT_EQ(statuses, (std::vector<int>{kFileNotFound, 0, kAccessDenied}));
  TestDevices again;
  // The run before ended with a status nobody had read, so this must stay the next run in the
  // process to prove the reset.
  RunProgram(again, [&] { EXPECT_EQ(IOStatus(), 0); });
}

TEST(TextFile, SystemLimitsGiveTooManyOpenFilesAndDiskWriteError) {
  TestDevices dev;
  WriteAll(fs::path(dev.Directory()) / "mine.txt", "keep\r\n");
  // Keeps -1 if the run ends before the assignment, so a FileOpenRead that ended the run would
  // fail the check below.
  int open_read_status = -1;
  // The limits are lowered inside the run only: the run's own start needs descriptors.
  const int create_status = RunProgram(dev, [&] {
    TextFile f;
    FileBind(f, "mine.txt");
    {
      // The limit is one more than the highest descriptor allowed. With 0 to 6 in use the lowest
      // free one is 7, and a limit of 7 makes the next open fail while the open ones keep working.
      LimitGuard no_more_files(RLIMIT_NOFILE, LowestFreeDescriptor());
      FileOpenRead(f);
      open_read_status = IOStatus();
    }
    // The inner scope has ended, so the lowest free descriptor is looked up again under the old
    // limit.
    LimitGuard no_more_files(RLIMIT_NOFILE, LowestFreeDescriptor());
    FileBind(f, "w.tmp");
    FileCreate(f);  // ends the run; the guard gives the descriptors back on the way out
  });
  EXPECT_EQ(open_read_status, kTooManyOpenFiles);
  EXPECT_EQ(create_status, kTooManyOpenFiles);

  TestDevices big;
  {
    // The text of 3000 bytes crosses the limit of 1000, so the system may accept the first part
    // and refuse the rest. The error may come up in FileWrite or in FileClose; the test accepts
    // either.
    LimitGuard small_files(RLIMIT_FSIZE, 1000);
    EXPECT_EQ(RunProgram(big,
                         [] {
                           TextFile f;
                           FileBind(f, "big.tmp");
                           FileCreate(f);
                           FileWrite(f, std::string(3000, 'b'));
                           FileClose(f);
                         }),
              kDiskWriteError);
  }
  EXPECT_FALSE(fs::exists(fs::path(big.Directory()) / "big.tmp"));
}

TEST(TextFile, OnlyOwnFilesAreEmptiedAndDeleted) {
  TestDevices dev;
  const fs::path dir = dev.Directory();
  WriteAll(dir / "mine.txt", "keep\r\n");
  RunProgram(dev, [&] {
    TextFile user;
    FileBind(user, "mine.txt");
    // Reports the refusal by returning false, where FileCreate on the same file would end the run.
    EXPECT_FALSE(FileCreateNew(user));

    TextFile writer, reader;
    FileBind(writer, "w.tmp");
    EXPECT_TRUE(FileCreateNew(writer));
    FileWrite(writer, "first");
    FileEndLine(writer);
    FileClose(writer);
    // The reader is open when the writer empties the file: it meets the end at once.
    FileBind(reader, "w.tmp");
    FileOpenRead(reader);
    EXPECT_EQ(IOStatus(), 0);
    // Has to empty the existing file in place. Were it replaced by a new file under the same name,
    // the open reader would still see "first".
    FileCreate(writer);
    EXPECT_TRUE(FileAtEnd(reader));
    FileWrite(writer, "second");
    FileClose(reader);
    FileClose(writer);
    // No FileEndLine followed the text, so the file ends without CR LF.
    EXPECT_EQ(ReadAll(dir / "w.tmp"), "second");
    FileDelete(writer);
    EXPECT_FALSE(FileExists("w.tmp"));

    // Once deleted it is no longer ours: the user's file that takes the name stays.
    WriteAll(dir / "w.tmp", "theirs");
    FileBind(writer, "w.tmp");
    EXPECT_FALSE(FileCreateNew(writer));
    EXPECT_TRUE(FileExists("w.tmp"));
    Terminate(0);
  });
  EXPECT_EQ(ReadAll(dir / "mine.txt"), "keep\r\n");
  EXPECT_EQ(ReadAll(dir / "w.tmp"), "theirs");
}

TEST(TextFile, DiskWorkTakesTheTimeOfTheDaysDiskAndNothingElseWaits) {
  TestDevices dev;
  WriteAll(fs::path(dev.Directory()) / "mine.txt", "keep");
  TextFile writer, reader, user;
  // The steps share one run and build on each other, so their order matters: the file made by the
  // first is written, closed, read, emptied and deleted by later ones. Emptying leaves the writer
  // open, and the bind after it takes a wait just as closing the written file did.
  struct Step {
    const char* what;
    std::function<void()> run;
    int waits;  // disk waits the step takes
  } steps[] = {
      {"create a new file", [&] { EXPECT_TRUE(FileCreateNew(writer)); }, 1},
      {"write a line",
       [&] {
         FileWrite(writer, "line");
         FileEndLine(writer);
       },
       0},
      {"close the written file", [&] { FileClose(writer); }, 1},
      {"open it to read",
       [&] {
         FileOpenRead(reader);
         EXPECT_EQ(IOStatus(), 0);
       },
       0},
      {"read the line", [&] { EXPECT_EQ(FileReadLine(reader), "line"); }, 0},
      {"close the read file", [&] { FileClose(reader); }, 0},
      {"empty our file", [&] { FileCreate(writer); }, 1},
      {"bind the written file anew", [&] { FileBind(writer, "w.tmp"); }, 1},
      {"delete it", [&] { FileDelete(writer); }, 1},
      {"create it again and close it",
       [&] {
         // One wait for the create and one for the close, even though nothing was written in
         // between.
         FileCreate(writer);
         FileClose(writer);
       },
       2},
      {"delete ours quietly", [&] { EXPECT_TRUE(FileDeleteIfOurs(writer)); }, 1},
      {"delete nothing quietly", [&] { EXPECT_FALSE(FileDeleteIfOurs(writer)); }, 0},
      {"leave a user's file alone",
       [&] {
         // Both refusals come without a wait, and the file's content is checked after the run.
         EXPECT_FALSE(FileCreateNew(user));
         EXPECT_FALSE(FileDeleteIfOurs(user));
       },
       0},
      {"the console",
       [&] {
         FileCreate(ConsoleOut);
         FileWrite(ConsoleOut, 'x');
         FileClose(ConsoleOut);
       },
       0},
  };
  RunProgram(dev, [&] {
    FileBind(writer, "w.tmp");
    FileBind(reader, "w.tmp");
    FileBind(user, "mine.txt");
    for (const Step& step : steps) {
      SCOPED_TRACE(step.what);
      // Events pile up over the whole run, so each step is measured by how many it adds.
      const std::size_t before = dev.events.size();
      step.run();
      // A wrong count leaves the body at once, since the loop below and the later steps depend on
      // it.
      ASSERT_EQ(dev.events.size(), before + static_cast<std::size_t>(step.waits));
      for (std::size_t i = before; i < dev.events.size(); ++i) {
        // A few accesses of a disk that took tens of milliseconds for each.
        EXPECT_EQ(dev.events[i].kind, HeadlessDevices::Event::Kind::Pause);
        EXPECT_GE(dev.events[i].value, 50000);
        EXPECT_LE(dev.events[i].value, 250000);
      }
    }
    Terminate(0);
  });
  EXPECT_EQ(ReadAll(fs::path(dev.Directory()) / "mine.txt"), "keep");
}

TEST(TextFile, ARunEndClosesEverythingAndAnAbnormalEndDeletesOnlyOwnFiles) {
  // Taken before any device exists, as the level that each run has to return to.
  const std::size_t descriptors = OpenDescriptors();
  struct Case {
    int status;
    bool replaced;  // the user's file took the name of ours during the run
    bool kept;
    const char* content;
  } cases[] = {
      {0, false, true, "left open"},
      {7, false, false, ""},
      {7, true, true, "theirs"},
  };
  for (const Case& c : cases) {
    TestDevices dev;
    const fs::path dir = dev.Directory();
    EXPECT_EQ(RunProgram(dev,
                         [&] {
                           // Being static, it is not destroyed when the body ends, so only the end
                           // of the run can close it. The same variable is bound again in the next
                           // case.
                           static TextFile kept_open;  // a global of the program, left open
                           FileBind(kept_open, "ours.tmp");
                           FileCreate(kept_open);
                           FileWrite(kept_open, "left open");
                           TextFile reading;
                           FileBind(reading, "ours.tmp");
                           FileOpenRead(reading);
                           if (c.replaced) {
                             WriteAll(dir / "theirs.txt", "theirs");
                             // The rename puts another file under the name while the program's
                             // descriptor still refers to its own. An end of run that deleted by
                             // name alone would remove the user's file.
                             fs::rename(dir / "theirs.txt", dir / "ours.tmp");
                           }
                           Terminate(c.status);
                         }),
              c.status);
    // The device is still alive here, and its directory accounts for the one extra descriptor.
    EXPECT_EQ(OpenDescriptors(), descriptors + 1) << c.status;  // + the device's directory
    EXPECT_EQ(fs::exists(dir / "ours.tmp"), c.kept) << c.status;
    // ReadAll cannot tell a missing file from an empty one, so the content is compared only where
    // the file has to exist.
    if (c.kept) {
      EXPECT_EQ(ReadAll(dir / "ours.tmp"), c.content) << c.status;
    }
  }
}

TEST(TextFile, ConsoleOutWritesAtTheCursorAndStaysOpen) {
  TestDevices dev;
  RunProgram(dev, [] {
    ConsoleGoto(1, 1);
    FileWrite(ConsoleOut, "ab");
    FileEndLine(ConsoleOut);
    FileWrite(ConsoleOut, 12, 3);
    // Closing the console has no lasting effect: the 'c' written next lands right behind the
    // number.
    FileClose(ConsoleOut);
    FileWrite(ConsoleOut, 'c');
    Terminate(0);
  });
  // The blanks after "ab" show that the line end moved the cursor and left no characters on the
  // screen.
  EXPECT_EQ(dev.Row(1).substr(0, 4), "ab  ");
  EXPECT_EQ(dev.Row(2).substr(0, 5), " 12c ");
}

}  // namespace
}  // namespace quorrand
