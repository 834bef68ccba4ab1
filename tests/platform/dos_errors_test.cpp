#include "platform/dos_errors.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace quorrand {
namespace {

TEST(DosErrors, AnErrnoMeansWhatTheOperationMakesOfIt) {
  struct Case {
    int error;
    FileOperation operation;
    int status;
  } cases[] = {
      {0, FileOperation::Write, 0},
      // A missing name is the file itself when opening, its directory when creating.
      {ENOENT, FileOperation::Open, kFileNotFound},
      {ENOENT, FileOperation::Create, kPathNotFound},
      {EIO, FileOperation::Read, kDiskReadError},
      {EIO, FileOperation::Write, kDiskWriteError},
      {EROFS, FileOperation::Create, kDiskWriteProtected},
      // What the table does not name takes the operation's own default.
      {EXDEV, FileOperation::Open, kAccessDenied},
      {EXDEV, FileOperation::Create, kAccessDenied},
      {EXDEV, FileOperation::Read, kDiskReadError},
      {EXDEV, FileOperation::Write, kDiskWriteError},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DosErrorFromErrno(c.error, c.operation), c.status)
        << c.error << " in operation " << static_cast<int>(c.operation);
  }
}

}  // namespace
}  // namespace quorrand
