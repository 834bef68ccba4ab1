// DOS error numbers of the file services, and the one table that turns a POSIX errno into one
// of them. A non-zero status ends the program as a run-time error with that number.
#pragma once

namespace quorrand {

// What a file operation was doing when the system refused it.
enum class FileOperation { Open, Create, Read, Write };

// The DOS error number for a POSIX errno value (0 for 0); an errno that the table does not
// name gives the operation's own default: open and create 5, read 100, write 101.
int DosErrorFromErrno(int error, FileOperation operation = FileOperation::Open);

// DOS status numbers used by the text files.
inline constexpr int kFileNotFound = 2;
inline constexpr int kPathNotFound = 3;
inline constexpr int kTooManyOpenFiles = 4;
inline constexpr int kAccessDenied = 5;
inline constexpr int kInvalidHandle = 6;
inline constexpr int kNotEnoughMemory = 8;
inline constexpr int kDiskReadError = 100;
inline constexpr int kDiskWriteError = 101;
inline constexpr int kFileNotAssigned = 102;
inline constexpr int kFileNotOpen = 103;
inline constexpr int kFileNotOpenForInput = 104;
inline constexpr int kFileNotOpenForOutput = 105;
// DOS critical errors: 150 plus the critical-error code.
inline constexpr int kDiskWriteProtected = 150;
inline constexpr int kDriveNotReady = 152;

}  // namespace quorrand
