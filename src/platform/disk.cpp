#include "platform/disk.h"

#include <fcntl.h>
#include <unistd.h>

#ifdef __EMSCRIPTEN__
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>
#endif

namespace quorrand {

#ifndef __EMSCRIPTEN__

int DiskOpenAt(int directory, const char* name, int flags, mode_t mode) {
  return openat(directory, name, flags, mode);
}

int DiskLinkStatusAt(int directory, const char* name, struct stat& st) {
  return fstatat(directory, name, &st, AT_SYMLINK_NOFOLLOW);
}

int DiskStatus(int fd, struct stat& st) {
  return fstat(fd, &st);
}

ssize_t DiskRead(int fd, void* data, std::size_t size) {
  return read(fd, data, size);
}

ssize_t DiskWrite(int fd, const void* data, std::size_t size) {
  return write(fd, data, size);
}

int DiskEmpty(int fd) {
  return ftruncate(fd, 0);
}

int DiskClose(int fd) {
  return close(fd);
}

int DiskUnlinkAt(int directory, const char* name) {
  return unlinkat(directory, name, 0);
}

#else

namespace {

// One folder of regular files; every directory given is that one. A file's inode is its place
// in `files`; a place whose file is neither named nor open is taken again.
struct MemoryFile {
  std::string name;
  bool named = false;
  int opens = 0;
  std::vector<char> data;
};

struct OpenFile {
  bool open = false;
  std::size_t file = 0;
  std::size_t offset = 0;
  bool reads = false, writes = false;
};

std::vector<MemoryFile> g_files;
std::vector<OpenFile> g_open;  // descriptor 3 + i
constexpr int kFirstDescriptor = 3;

int Fail(int error) {
  errno = error;
  return -1;
}

MemoryFile* Named(const char* name) {
  for (MemoryFile& file : g_files) {
    if (file.named && file.name == name) return &file;
  }
  return nullptr;
}

OpenFile* Opened(int fd) {
  const auto i = static_cast<std::size_t>(fd - kFirstDescriptor);
  if (fd >= kFirstDescriptor && i < g_open.size() && g_open[i].open) return &g_open[i];
  errno = EBADF;
  return nullptr;
}

void Describe(const MemoryFile& file, struct stat& st) {
  st = {};
  st.st_dev = 1;
  st.st_ino = static_cast<ino_t>(&file - g_files.data() + 1);
  st.st_mode = S_IFREG | 0666;
  st.st_nlink = file.named ? 1 : 0;
  st.st_size = static_cast<off_t>(file.data.size());
}

// A file that is neither named nor open any more gives its memory back.
void LetGo(MemoryFile& file) {
  if (file.named || file.opens > 0) return;
  file.name.clear();
  std::vector<char>().swap(file.data);
}

}  // namespace

int DiskOpenAt(int /*directory*/, const char* name, int flags, mode_t /*mode*/) {
  if (*name == '\0') return Fail(ENOENT);
  MemoryFile* file = Named(name);
  if (file == nullptr) {
    if ((flags & O_CREAT) == 0) return Fail(ENOENT);
    const auto unused = std::find_if(g_files.begin(), g_files.end(), [](const MemoryFile& f) {
      return !f.named && f.opens == 0;
    });
    file = unused != g_files.end() ? &*unused : &g_files.emplace_back();
    file->name = name;
    file->named = true;
  } else if ((flags & O_CREAT) != 0 && (flags & O_EXCL) != 0) {
    return Fail(EEXIST);
  }
  const int access = flags & O_ACCMODE;
  const OpenFile opened{true, static_cast<std::size_t>(file - g_files.data()), 0,
                        access != O_WRONLY, access != O_RDONLY};
  if ((flags & O_TRUNC) != 0 && opened.writes) file->data.clear();
  ++file->opens;
  auto slot = std::find_if(g_open.begin(), g_open.end(), [](const OpenFile& o) { return !o.open; });
  if (slot == g_open.end()) slot = g_open.insert(g_open.end(), opened);
  *slot = opened;
  return kFirstDescriptor + static_cast<int>(slot - g_open.begin());
}

int DiskLinkStatusAt(int /*directory*/, const char* name, struct stat& st) {
  const MemoryFile* file = Named(name);
  if (file == nullptr) return Fail(ENOENT);
  Describe(*file, st);
  return 0;
}

int DiskStatus(int fd, struct stat& st) {
  const OpenFile* opened = Opened(fd);
  if (opened == nullptr) return -1;
  Describe(g_files[opened->file], st);
  return 0;
}

ssize_t DiskRead(int fd, void* data, std::size_t size) {
  OpenFile* opened = Opened(fd);
  if (opened == nullptr) return -1;
  if (!opened->reads) return Fail(EBADF);
  const std::vector<char>& bytes = g_files[opened->file].data;
  const std::size_t count =
      opened->offset < bytes.size() ? std::min(size, bytes.size() - opened->offset) : 0;
  if (count > 0) std::memcpy(data, bytes.data() + opened->offset, count);
  opened->offset += count;
  return static_cast<ssize_t>(count);
}

ssize_t DiskWrite(int fd, const void* data, std::size_t size) {
  OpenFile* opened = Opened(fd);
  if (opened == nullptr) return -1;
  if (!opened->writes) return Fail(EBADF);
  std::vector<char>& bytes = g_files[opened->file].data;
  if (bytes.size() < opened->offset + size) bytes.resize(opened->offset + size);
  if (size > 0) std::memcpy(bytes.data() + opened->offset, data, size);
  opened->offset += size;
  return static_cast<ssize_t>(size);
}

int DiskEmpty(int fd) {
  OpenFile* opened = Opened(fd);
  if (opened == nullptr) return -1;
  if (!opened->writes) return Fail(EINVAL);
  g_files[opened->file].data.clear();
  return 0;
}

int DiskClose(int fd) {
  OpenFile* opened = Opened(fd);
  if (opened == nullptr) return -1;
  opened->open = false;
  MemoryFile& file = g_files[opened->file];
  --file.opens;
  LetGo(file);
  return 0;
}

int DiskUnlinkAt(int /*directory*/, const char* name) {
  MemoryFile* file = Named(name);
  if (file == nullptr) return Fail(ENOENT);
  file->named = false;
  LetGo(*file);
  return 0;
}

#endif

}  // namespace quorrand
