// The disk that the program's files live on: the system's own, or, in the web page, which has
// none, one kept in memory for the run of the page. The calls are POSIX's, with its errors in
// errno, so that the text files and the record of created files read the same on both; only
// what those use is here. The system's are safe in a signal handler, as its calls are.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>

namespace quorrand {

// openat(directory, name, flags, mode).
int DiskOpenAt(int directory, const char* name, int flags, mode_t mode);
// fstatat(directory, name, st, AT_SYMLINK_NOFOLLOW): a link is not followed.
int DiskLinkStatusAt(int directory, const char* name, struct stat& st);
// fstat(fd, st).
int DiskStatus(int fd, struct stat& st);
// read(fd, data, size), write(fd, data, size).
ssize_t DiskRead(int fd, void* data, std::size_t size);
ssize_t DiskWrite(int fd, const void* data, std::size_t size);
// ftruncate(fd, 0).
int DiskEmpty(int fd);
// close(fd).
int DiskClose(int fd);
// unlinkat(directory, name, 0).
int DiskUnlinkAt(int directory, const char* name);

}  // namespace quorrand
