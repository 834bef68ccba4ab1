#include "platform/dos_errors.h"

#include <cerrno>

namespace quorrand {

int DosErrorFromErrno(int error, FileOperation operation) {
  // `any` rows hold for every operation; a row for one operation comes before them.
  constexpr int kAny = -1;
  struct Row {
    int error;
    int operation;  // a FileOperation, or kAny
    int status;
  };
  static constexpr Row kTable[] = {
      // Creating a file: only its directory can be missing.
      {ENOENT, static_cast<int>(FileOperation::Create), kPathNotFound},
      {ENOENT, kAny, kFileNotFound},
      {ENOTDIR, kAny, kPathNotFound},
      {ENAMETOOLONG, kAny, kPathNotFound},
      {ELOOP, kAny, kPathNotFound},  // too many links on the way
      {EMFILE, kAny, kTooManyOpenFiles},
      {ENFILE, kAny, kTooManyOpenFiles},
      {EACCES, kAny, kAccessDenied},
      {EPERM, kAny, kAccessDenied},
      {EEXIST, kAny, kAccessDenied},
      {EISDIR, kAny, kAccessDenied},
      {ETXTBSY, kAny, kAccessDenied},
      {EBUSY, kAny, kAccessDenied},
      {EBADF, kAny, kInvalidHandle},
      {ENOMEM, kAny, kNotEnoughMemory},
      {ENOSPC, kAny, kDiskWriteError},
      {EFBIG, kAny, kDiskWriteError},
      {EDQUOT, kAny, kDiskWriteError},
      {EIO, static_cast<int>(FileOperation::Read), kDiskReadError},
      {EIO, kAny, kDiskWriteError},
      // A read-only file system is the disk with its write protection on.
      {EROFS, kAny, kDiskWriteProtected},
#ifdef ENOMEDIUM
      {ENOMEDIUM, kAny, kDriveNotReady},
#endif
  };
  if (error == 0) return 0;
  for (const Row& row : kTable) {
    if (row.error == error &&
        (row.operation == kAny || row.operation == static_cast<int>(operation))) {
      return row.status;
    }
  }
  switch (operation) {
    case FileOperation::Read:
      return kDiskReadError;
    case FileOperation::Write:
      return kDiskWriteError;
    case FileOperation::Open:
    case FileOperation::Create:
      break;
  }
  return kAccessDenied;
}

}  // namespace quorrand
